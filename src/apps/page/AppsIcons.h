#pragma once
// The pictures of the Apps page's programs: the icon each program's desktop entry names
// (TAppScanData::Icons, or the entry itself for a desktop entry), looked up in the
// desktop's icon theme and read at the size the tile draws it (AppIcons.h). The reads run
// on a thread of their own, one batch at a time; until a picture has come the page draws
// the app's letter square, and `arrived` (on the UI thread, while the reader lives) lets
// it draw again. A name that has no picture is asked for once.

#include "core/Async.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

namespace pelidor {

class TIconLookup;
struct TIconThemes;

class TAppIconReader {
public:
    explicit TAppIconReader(std::function<void()> arrived);
    ~TAppIconReader();
    TAppIconReader(const TAppIconReader&) = delete;
    TAppIconReader& operator=(const TAppIconReader&) = delete;

    // The picture of the icon (a theme name, an absolute file, or a desktop entry's file
    // whose Icon counts) at edge pixels; null while it is being read or when there is none.
    QPixmap Picture(const QString& icon, int edge);
    // Forgets every picture (a new scan, another theme).
    void Clear();

private:
    struct TJob {
        QString Key;
        QString Icon;
        int Edge = 0;
    };
    void StartBatch();

    std::function<void()> FArrived;
    IAlivePtr FAlive;
    QHash<QString, QPixmap> FPictures;  // key -> picture (null: none there)
    QList<TJob> FWaiting;
    bool FRunning = false;
    std::shared_ptr<TIconLookup> FLookup;  // used by the one running batch at a time
};

}  // namespace pelidor
