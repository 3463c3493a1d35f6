#include "look/TextFit.h"

#include "look/Zoom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <cmath>

namespace pelidor {

namespace {

// Refits a word-wrapped label whenever its width, font or style may have changed.
class TWrapFitter : public QObject {
public:
    TWrapFitter(QLabel* label, int minimum) : QObject(label), Minimum(minimum)
    {
        setObjectName(QStringLiteral("WrapFitter"));
        label->installEventFilter(this);
    }
    void Fit()
    {
        auto* label = static_cast<QLabel*>(parent());
        // The text is measured again only when something it depends on changed (the label
        // hears many polish and style events while its window is built and shown).
        const TMeasure now{label->width(), Minimum, label->text(), label->font(), label->contentsMargins(),
                           label->margin() + label->frameWidth(), int(label->alignment()), label->wordWrap()};
        if (!(now == FMeasured)) {
            FHeight = WrappedTextHeight(label, now.Width, Minimum);
            FMeasured = now;
        }
        if (label->minimumHeight() != FHeight || label->maximumHeight() != FHeight)
            label->setFixedHeight(FHeight);
    }

    int Minimum;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange: Fit(); break;
        default: break;
        }
        return false;
    }

private:
    struct TMeasure {
        int Width = -1, Minimum = 0;
        QString Text;
        QFont Font;
        QMargins Margins;
        int Around = 0, Alignment = 0;
        bool Wrap = false;
        bool operator==(const TMeasure&) const = default;
    };
    TMeasure FMeasured;
    int FHeight = 0;
};

// Paints a one-line label cut with "..." and keeps the hint that shows it whole.
class TElidePainter : public QObject {
public:
    explicit TElidePainter(QLabel* label) : QObject(label)
    {
        setObjectName(QStringLiteral("ElidePainter"));
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* label = static_cast<QLabel*>(watched);
        const QRect area = label->contentsRect();
        const QString text = label->text();
        const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, area.width());
        // A hint of the label's own stays; the whole text is the hint only while it is cut.
        const bool ownHint = !label->toolTip().isEmpty() && label->toolTip() != FHint;
        if (!ownHint) {
            FHint = shown != text ? text : QString();
            if (label->toolTip() != FHint)
                label->setToolTip(FHint);
        }
        QPainter painter(label);
        painter.setPen(label->palette().color(label->foregroundRole()));
        painter.drawText(area, int(label->alignment()) | Qt::TextSingleLine, shown);
        return true;
    }

private:
    QString FHint;
};

// The part of the button's width that its caption may use, at the button's size.
int CaptionRoom(QAbstractButton* button, int width)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect.setWidth(width);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    return button->style()->subElementRect(element, &option, button).width();
}

}  // namespace

int WrappedTextHeight(const QLabel* label, int width, int minimum)
{
    // Measured here: the label's own answer never goes below the height it was given.
    const QMargins margins = label->contentsMargins();
    const int around = 2 * (label->margin() + label->frameWidth());
    const int textWidth = std::max(1, width - margins.left() - margins.right() - around);
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QRect box = label->fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), flags, label->text());
    return std::max(box.height() + margins.top() + margins.bottom() + around, minimum);
}

void FitWrappedHeight(QLabel* label, int minimum)
{
    if (!label)
        return;
    auto* fitter = label->findChild<TWrapFitter*>(QStringLiteral("WrapFitter"), Qt::FindDirectChildrenOnly);
    if (fitter)
        fitter->Minimum = minimum;
    else
        fitter = new TWrapFitter(label, minimum);
    fitter->Fit();
}

int PlaceholderTextWidth(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins text = edit->textMargins();
    // The box draws its text 2 in from each side of that room.
    const int room = contents.width() - text.left() - text.right() - 4;
    return edit->width() - room + int(std::ceil(QFontMetricsF(edit->font()).horizontalAdvance(edit->placeholderText())));
}

int ButtonCaptionWidth(QAbstractButton* button)
{
    button->ensurePolished();
    const QFontMetricsF metrics(button->font());
    double caption = metrics.size(Qt::TextShowMnemonic, button->text()).width();
    if (!button->icon().isNull() && qobject_cast<QPushButton*>(button))
        caption += button->iconSize().width() + 4;
    return int(std::ceil(caption));
}

int ButtonTextPadding(QAbstractButton* button)
{
    button->ensurePolished();
    // What the style keeps for frame and padding does not depend on the width.
    const int width = std::max(button->width(), 200);
    return width - CaptionRoom(button, width);
}

int ButtonTextWidth(QAbstractButton* button)
{
    return ButtonCaptionWidth(button) + ButtonTextPadding(button);
}

int FitButtonWidths(QWidget* root)
{
    if (!root)
        return 0;
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* self = qobject_cast<QAbstractButton*>(root))
        buttons.prepend(self);
    int grown = 0;
    for (QAbstractButton* button : buttons) {
        const int fixed = button->maximumWidth();
        const bool kind = qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button) ||
                          qobject_cast<QRadioButton*>(button);
        if (!kind || button->text().isEmpty() || button->minimumWidth() != fixed)
            continue;
        if (FitButtonWidthUnits(button, ButtonTextWidth(button), true))
            ++grown;
    }
    return grown;
}

bool FitButtonWidthUnits(QAbstractButton* button, int needed, bool fixed)
{
    static const char kOwnUnits[] = "pelidor-own-width-units";
    static const char kFitUnits[] = "pelidor-fit-width-units";
    static const char kFitChanges[] = "pelidor-fit-size-changes";  // the size changes after the write here
    const double scale = FontZoomScale(button);  // needed is measured in the button's font
    const QSize min = MinimumSizeUnits(button);
    const int current = min.width();
    // The width its code gave it, unless the width now is the one written here and no code
    // has given it a size since (code may give it the very width written here as its own).
    const QVariant fitted = button->property(kFitUnits);
    const bool ours = fitted.isValid() && fitted.toInt() == current &&
                      button->property(kFitChanges).toInt() == SizeUnitsChanges(button);
    const int own = ours ? button->property(kOwnUnits).toInt() : current;
    // The fewest units that the zoom shown makes at least the pixels needed: a width that
    // already holds the caption is never raised by a rounding.
    int least = std::max(0, int(std::floor((needed - 1) / scale)));
    while (std::lround(least * scale) < needed)
        ++least;
    const int width = std::max(own, least);
    // A width its code set since the last zoom step is still in units: it is scaled here
    // where the caption needs it.
    if (width == current && button->minimumWidth() >= needed &&
        (!fixed || button->maximumWidth() == button->minimumWidth()))
        return false;
    SetSizeUnits(button, width, min.height(), fixed ? width : QWIDGETSIZE_MAX, MaximumSizeUnits(button).height());
    button->setProperty(kOwnUnits, own);
    button->setProperty(kFitUnits, width);
    button->setProperty(kFitChanges, SizeUnitsChanges(button));
    return true;
}

void ElideLabel(QLabel* label)
{
    if (label && !label->findChild<TElidePainter*>(QStringLiteral("ElidePainter"), Qt::FindDirectChildrenOnly))
        new TElidePainter(label);
}

}  // namespace pelidor
