// The colours of the collection tiles on the Documents page: the tile's colour, the colour
// menu (the window's swatch menu, else a plain menu with swatch pictures where the window
// shows icons), the colour dialog and a typed colour code. Every choice finds its collection
// again by id when it is stored; a collection deleted meanwhile is left alone.

#include "app/shell/Desktop.h"
#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/collections/DocsTileColorRules.h"

#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace pelidor {

namespace {

// A 44 x 44 picture of a swatch for the icon menu: a rounded square from 4 to 40.
QPixmap SwatchPicture(TAlphaColor color)
{
    QPixmap picture(44, 44);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(4, 4, 36, 36), 6, 6);
    painter.fillPath(square, QColor::fromRgb(color | 0xFF000000u));
    return picture;
}

}  // namespace

quint32 TDocsPage::TileColor(qint32 coll) const
{
    if (coll < 0 || coll >= FProfile->Collections.size())
        return AccentSwatchColor(0);
    const TDocCollection& c = FProfile->Collections[coll];
    return TileColorOf(c.Color, c.Name);
}

std::function<void()> TDocsPage::CollColorAction(const QString& collId, qint32 code)
{
    return [this, collId, code] {
        const qint32 coll = FProfile->CollectionIndex(collId);
        if (coll >= 0) {
            TDocCollection record = FProfile->Collections[coll];
            record.Color = code;
            FProfile->Collections[coll] = record;
            SaveProfile();
            FillCollections();
        }
        FocusSearch();
    };
}

void TDocsPage::ShowCollColorMenu(const QString& collId, const QPoint& at)
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    const qint32 current = coll >= 0 ? FProfile->Collections[coll].Color : -1;
    const TCollColorMenu menu = CollColorMenuOf(current, bool(FHost.SwatchMenu));
    QStringList captions;
    TPageActions actions;
    for (const TColorEntry& entry : menu.Entries) {
        captions << entry.Caption;
        switch (entry.Do) {
        case TColorDo::Heading: actions << nullptr; break;
        case TColorDo::Swatch:
        case TColorDo::Automatic: actions << CollColorAction(collId, entry.Code); break;
        case TColorDo::Own: actions << [this, collId] { PickOwnCollColor(collId); }; break;
        case TColorDo::Type: actions << [this, collId] { TypeCollColor(collId); }; break;
        }
    }
    const QPointF point(window()->mapFromGlobal(at));
    if (FHost.SwatchMenu) {
        QList<TMenuSwatch> swatches;
        for (const TColorEntry& entry : menu.Swatches)
            swatches << TMenuSwatch{AccentSwatchColor(entry.Code), entry.Caption, entry.Current,
                                    CollColorAction(collId, entry.Code)};
        FHost.SwatchMenu(menu.Heading, swatches, captions, actions, point);
    } else if (FHost.Menu) {
        // The pictures live until the window has taken them.
        std::vector<QPixmap> pictures;
        pictures.reserve(menu.Entries.size());
        QList<TMenuIcon> icons;
        for (const TColorEntry& entry : menu.Entries) {
            if (entry.Do != TColorDo::Swatch) {
                icons << TMenuIcon::OfGlyph(0);
                continue;
            }
            pictures.push_back(SwatchPicture(AccentSwatchColor(entry.Code)));
            icons << TMenuIcon::OfPicture(&pictures.back());
        }
        FHost.Menu(captions, actions, point, icons);
    } else if (FHost.TextMenu) {
        FHost.TextMenu(captions, actions, point);
    }
}

void TDocsPage::PickOwnCollColor(const QString& collId)
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    if (coll < 0)
        return;
    quint32 color = TileColor(coll);
    if (FHost.Dialog)
        FHost.Dialog(true);
    bool chosen = false;
    try {
        chosen = ShowColorDialog(window(), color);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: the colour dialog failed: ") + QString::fromUtf8(e.what()));
    }
    if (FHost.Dialog)
        FHost.Dialog(false);
    if (chosen)
        CollColorAction(collId, CustomColorCode(color))();
    else
        FocusSearch();
}

void TDocsPage::TypeCollColor(const QString& collId)
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    if (coll < 0)
        return;
    ShowAsk(kTypeColorQuestion, ColorToHex(TileColor(coll)), [this, collId](const QString& answer) {
        qint32 code = -1;
        if (TypedColorCode(answer, code))
            CollColorAction(collId, code)();
        else
            ShowStatus(NotAColorText(answer.trimmed()), true);
    });
}

}  // namespace pelidor
