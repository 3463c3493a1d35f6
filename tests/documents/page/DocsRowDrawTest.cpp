// The rows as the delegate draws them: a delegate that drew the rows before draws them as
// one that never drew any.

#include "documents/page/DocsRowModel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace pelidor;

namespace {

QImage Drawn(const TDocRowDelegate& delegate, const TDocRowModel& model, int width, int pixels)
{
    QImage image(width, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 60);
    option.font.setPixelSize(pixels);
    delegate.paint(&painter, option, model.index(0));
    return image;
}

}  // namespace

// Texts cut to their width are kept between paints: the same row in another width or
// font is cut anew, not drawn as it was cut before.
TEST(DocsRowDrawTest, ARowDrawnAgainInAnotherWidthOrFontIsCutForIt)
{
    TDocRowModel model;
    TDocRow row;  // its title and place line are both cut in a narrow row
    row.Title = QStringLiteral("A long title of a contract that does not fit a narrow row at all.pdf");
    row.Detail = QStringLiteral("Office \u00BB Kunden \u00BB 2024 \u00BB the customers of the south");
    row.Ext = QStringLiteral(".pdf");
    row.File = true;
    model.SetRows({row}, dvDetails, 48);
    const struct {
        int Width;
        int Pixels;
    } forms[] = {{220, 12}, {900, 12}, {220, 12}, {900, 16}, {400, 12}};
    TDocRowDelegate used(&model, {});
    for (const auto& form : forms) {
        const TDocRowDelegate fresh(&model, {});
        EXPECT_TRUE(Drawn(used, model, form.Width, form.Pixels) == Drawn(fresh, model, form.Width, form.Pixels))
            << form.Width << " px wide, font " << form.Pixels << " px";
    }
}
