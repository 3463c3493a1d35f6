#pragma once
// Small widgets and helpers that the files of the Documents page share: its section of
// the per-computer settings, labels that show as much of their text as fits, buttons of
// a measured width and the row lists. Sizes are units: the zoom keeper scales them.

#include "core/ComputerSettings.h"
#include "documents/page/DocsRowModel.h"
#include "look/Palette.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <cmath>
#include <functional>

namespace pelidor::docs {

inline const QString kSection = QStringLiteral("Documents");

inline QString Stored(const QString& key)
{
    return ReadComputerValue(kSection, key);
}

// A label that shows as much of its text as fits, with an ellipsis, and the whole text as
// its hint when it is cut; or, set to wrap, all of it on as many lines as it needs.
class TFitLabel final : public QLabel {
public:
    TFitLabel(const QString& text, QWidget* parent) : QLabel(parent) { SetFullText(text); }
    void SetFullText(const QString& text)
    {
        const bool changed = text != FText;
        FText = text;
        Fit();
        if (changed && OnChanged)
            OnChanged();
    }
    QString FullText() const { return FText; }
    // The width the whole text needs (pixels), with the label's margins.
    int FullWidth() const
    {
        const QMargins margins = contentsMargins();
        return fontMetrics().horizontalAdvance(FText) + margins.left() + margins.right();
    }
    // Wraps the text onto as many lines as it needs instead of cutting it (its layout gives
    // it the height of its lines), or shows it on one line again.
    void SetWraps(bool wraps)
    {
        if (wraps == wordWrap())
            return;
        setWordWrap(wraps);
        Fit();
        updateGeometry();
    }
    // Called after a new text was set (a row that holds the label may fit it again).
    std::function<void()> OnChanged;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Fit();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            Fit();
    }

private:
    void Fit()
    {
        if (wordWrap()) {
            setText(FText);
            setToolTip(QString());
            return;
        }
        const QString shown = fontMetrics().elidedText(FText, Qt::ElideRight, std::max(0, contentsRect().width()));
        setText(shown);
        setToolTip(shown == FText ? QString() : FText);
    }
    QString FText;
};

// The row of the page's columns. Its least width is what its columns need once those that
// fold have folded, not the sum of their least widths, so that the window need not grow.
class TColumnRow final : public QSplitter {
public:
    TColumnRow(QWidget* parent, std::function<int()> leastWidth)
        : QSplitter(Qt::Horizontal, parent), FLeastWidth(std::move(leastWidth))
    {
    }
    QSize minimumSizeHint() const override
    {
        QSize least = QSplitter::minimumSizeHint();
        least.setWidth(FLeastWidth());
        return least;
    }

private:
    std::function<int()> FLeastWidth;
};

inline QLabel* MakeLabel(QWidget* parent, const QString& text, double points, TAlphaColor color, bool bold)
{
    auto* label = new TFitLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(std::max(1, int(std::lround(points))));  // units: the zoom keeper scales them
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ColorToHex(color)));
    label->setWordWrap(false);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setFixedHeight(std::max(1, int(std::lround(points * 2))));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

inline QPushButton* MakeButton(QWidget* parent, const QString& caption, const QString& hint, double padding, double minimum)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    if (caption.startsWith(QLatin1Char('+')) || caption == QStringLiteral("\u2212"))
        button->setProperty("tagText", QStringLiteral("no-icon"));  // the caption is its own sign
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(int(MeasureTextWidth(caption, padding, minimum, false)));
    return button;
}

inline QListView* MakeList(QWidget* parent, TDocRowModel* model, TDocRowDelegate* delegate)
{
    auto* list = new QListView(parent);
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMouseTracking(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

}  // namespace pelidor::docs
