#pragma once
// The colours of the collection tiles on the Documents page: the colour a tile is drawn in,
// the colour menu (the window's swatch menu, else a plain menu with swatch pictures where the
// window shows icons), the colour dialog and a typed colour code. The colour lives in the
// collection's record of the profile, so the part holds nothing of its own; every choice finds
// its collection again by id when it is stored. It runs on the UI thread; the tile itself is
// drawn by the collections list, and the plain menu's swatch pictures are 44 x 44 pixels.

#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace pelidor {

class TDocsPage;

class TDocsTileColors {
public:
    explicit TDocsTileColors(TDocsPage& page) : FPage(page) {}
    TDocsTileColors(const TDocsTileColors&) = delete;
    TDocsTileColors& operator=(const TDocsTileColors&) = delete;

    // The colour chosen for the collection's tile (the automatic one when none was chosen).
    quint32 TileColor(qint32 coll) const;
    // The colour menu of the collection at a global point.
    void ShowCollColorMenu(const QString& collId, const QPoint& at);
    // A menu action that stores the colour code of the collection (found again by id).
    std::function<void()> CollColorAction(const QString& collId, qint32 code);
    // The colour dialog, and the ask bar for a typed colour code, for the collection's tile.
    void PickOwnCollColor(const QString& collId);
    void TypeCollColor(const QString& collId);

private:
    TDocsPage& FPage;
};

}  // namespace pelidor
