#include "documents/preview/FilePreview.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace pelidor {

TFilePreview::TFilePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPane"));
    auto* layout = new QVBoxLayout(this);
    FNote = new QLabel(this);
    FNote->setWordWrap(true);
    layout->addWidget(FNote, 1);
}

TFilePreview::~TFilePreview() = default;

void TFilePreview::ShowFile(const QString& path)
{
    FPath = path;
    FNote->setText(QFileInfo(path).fileName());
}

void TFilePreview::ShowNote(const QString& title, const QString& text)
{
    FPath.clear();
    FNote->setText(title + QLatin1Char('\n') + text);
}

void TFilePreview::Clear()
{
    FPath.clear();
    FNote->clear();
}

void TFilePreview::ReleaseFile(const QString& path)
{
    if (path.compare(FPath, Qt::CaseInsensitive) == 0)
        Unload();
}

void TFilePreview::Unload()
{
    FPath.clear();
}

}  // namespace pelidor
