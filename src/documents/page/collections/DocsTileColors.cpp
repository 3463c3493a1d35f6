// The colours of the collection tiles on the Documents page: the tile's colour, the colour
// menu (the window's swatch menu, else a plain menu with swatch pictures where the window
// shows icons), the colour dialog and a typed colour code. Every choice finds its collection
// again by id when it is stored; a collection deleted meanwhile is left alone.

#include "app/shell/Desktop.h"
#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/collections/DocsTileColorRules.h"
#include "documents/page/collections/DocsTileColors.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollList.h"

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

quint32 TDocsTileColors::TileColor(qint32 coll) const
{
    // An index outside the list, such as the -1 of a collection that is gone, gives the first
    // swatch's colour, so a caller always has a colour to draw.
    if (coll < 0 || coll >= FPage.FProfile->Collections.size())
        return AccentSwatchColor(0);
    const TDocCollection& c = FPage.FProfile->Collections[coll];
    return TileColorOf(c.Color, c.Name);
}

// Returns the one way a colour is stored. Menu rows keep the action for later, while the colour
// dialog and the typed code build it and call it at once. It captures the id, and looks the index
// up when it runs.
std::function<void()> TDocsTileColors::CollColorAction(const QString& collId, qint32 code)
{
    return [this, collId, code] {
        const qint32 coll = FPage.FProfile->CollectionIndex(collId);
        if (coll >= 0) {
            TDocCollection record = FPage.FProfile->Collections[coll];
            record.Color = code;
            FPage.FProfile->Collections[coll] = record;
            FPage.SaveProfile();
            FPage.CollList().FillCollections();
        }
        // The focus goes back to the search box even when the collection is gone and nothing was
        // stored.
        FPage.FocusSearch();
    };
}

// Shows the menu in the richest form the window offers: swatches, then icons, then text. With none
// of the three callbacks set, nothing opens.
void TDocsTileColors::ShowCollColorMenu(const QString& collId, const QPoint& at)
{
    const qint32 coll = FPage.FProfile->CollectionIndex(collId);
    // For a collection that is gone, -1 counts as the automatic colour, so no swatch is marked as
    // current.
    const qint32 current = coll >= 0 ? FPage.FProfile->Collections[coll].Color : -1;
    // The form must match the callback used below: the swatch form keeps its swatches apart from
    // the entries, and the other two menus would not show them.
    const TCollColorMenu menu = CollColorMenuOf(current, bool(FPage.FHost.SwatchMenu));
    QStringList captions;
    TPageActions actions;
    for (const TColorEntry& entry : menu.Entries) {
        captions << entry.Caption;
        switch (entry.Do) {
        // The heading has a null action, which keeps captions and actions in step index by index.
        case TColorDo::Heading: actions << nullptr; break;
        case TColorDo::Swatch:
        case TColorDo::Automatic: actions << CollColorAction(collId, entry.Code); break;
        case TColorDo::Own: actions << [this, collId] { PickOwnCollColor(collId); }; break;
        case TColorDo::Type: actions << [this, collId] { TypeCollColor(collId); }; break;
        }
    }
    const QPointF point(FPage.window()->mapFromGlobal(at));
    if (FPage.FHost.SwatchMenu) {
        QList<TMenuSwatch> swatches;
        for (const TColorEntry& entry : menu.Swatches)
            swatches << TMenuSwatch{AccentSwatchColor(entry.Code), entry.Caption, entry.Current,
                                    CollColorAction(collId, entry.Code)};
        FPage.FHost.SwatchMenu(menu.Heading, swatches, captions, actions, point);
    } else if (FPage.FHost.Menu) {
        // The pictures live until the window has taken them.
        std::vector<QPixmap> pictures;
        // The icons point into this vector. Reserving room for every entry keeps push_back from
        // moving the pictures, which would leave the earlier pointers dangling.
        pictures.reserve(menu.Entries.size());
        QList<TMenuIcon> icons;
        for (const TColorEntry& entry : menu.Entries) {
            if (entry.Do != TColorDo::Swatch) {
                // Rows without a swatch still get an icon entry, so that icons stay in step with
                // the captions.
                icons << TMenuIcon::OfGlyph(0);
                continue;
            }
            pictures.push_back(SwatchPicture(AccentSwatchColor(entry.Code)));
            icons << TMenuIcon::OfPicture(&pictures.back());
        }
        FPage.FHost.Menu(captions, actions, point, icons);
    } else if (FPage.FHost.TextMenu) {
        FPage.FHost.TextMenu(captions, actions, point);
    }
}

void TDocsTileColors::PickOwnCollColor(const QString& collId)
{
    const qint32 coll = FPage.FProfile->CollectionIndex(collId);
    if (coll < 0)
        return;
    // The dialog starts from the colour the tile has now, automatic or chosen, and the choice is
    // read back from the same variable.
    quint32 color = TileColor(coll);
    // The window is told that a dialog is open, and told again when it has closed. Catching the
    // exception below makes sure a std::exception does not skip the second call.
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(true);
    bool chosen = false;
    try {
        // If this throws, chosen stays false, so a failed dialog ends like a cancelled one and
        // stores nothing.
        chosen = ShowColorDialog(FPage.window(), color);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: the colour dialog failed: ") + QString::fromUtf8(e.what()));
    }
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(false);
    // The stored colour goes through the id and not through coll, because the profile may have
    // changed while the dialog was open.
    if (chosen)
        CollColorAction(collId, CustomColorCode(color))();
    else
        FPage.FocusSearch();
}

void TDocsTileColors::TypeCollColor(const QString& collId)
{
    const qint32 coll = FPage.FProfile->CollectionIndex(collId);
    if (coll < 0)
        return;
    // The question is prefilled with the tile's present colour as a hex text, also when that
    // colour is the automatic one. The answer looks the collection up again through
    // CollColorAction.
    FPage.AskBar().ShowAsk(kTypeColorQuestion, ColorToHex(TileColor(coll)), [this, collId](const QString& answer) {
        qint32 code = -1;
        if (TypedColorCode(answer, code))
            CollColorAction(collId, code)();
        else
            FPage.ShowStatus(NotAColorText(answer.trimmed()), true);
    });
}

}  // namespace pelidor
