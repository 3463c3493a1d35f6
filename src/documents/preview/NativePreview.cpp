#include "documents/preview/NativePreview.h"

#include <QFileInfo>
#include <QWidget>

namespace pelidor {

TNativePreview::TNativePreview(QWidget* body) : QObject(body), FBody(body) {}

TNativePreview::~TNativePreview() = default;

bool TNativePreview::Start(const QString& path, QString& why)
{
    why = QStringLiteral("Pelidorion found no preview program for %1 files on this computer.")
              .arg(QLatin1Char('.') + QFileInfo(path).suffix().toLower());
    return false;
}

void TNativePreview::Stop()
{
    FShown = false;
}

void TNativePreview::Place() {}

}  // namespace pelidor
