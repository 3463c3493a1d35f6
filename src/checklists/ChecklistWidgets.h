#pragma once
// The small widgets of the checklist view: plain-text labels that may take a click, the
// rounded boxes of cards and scripts, and text measuring. Sizes are units (see
// ChecklistView.h); every part of a card carries the tags a right click reads: an integer
// ("tag") and a text ("part").

#include "look/Palette.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <functional>

class QPushButton;

namespace pelidor::checklist {

inline const char* const kTagProperty = "tag";
inline const char* const kPartProperty = "part";

void SetTags(QWidget* widget, qint32 tag, const QString& part = QString());
qint32 TagOf(const QObject* widget);
QString PartOf(const QObject* widget);

// A plain-text label of its own font size and colour, one line trimmed with an ellipsis
// unless word wrap is turned on, taking no mouse until it gets a click or a hint.
class TCheckLabel final : public QLabel {
public:
    TCheckLabel(QWidget* parent, const QString& text, double size, TAlphaColor color, bool bold);
    void SetWrap(bool wrap);
    void SetItalic(bool italic);
    void SetUnderline(bool underline);
    void SetStrikeOut(bool strike);
    void SetFamily(const QString& family);
    void SetColor(TAlphaColor color);
    // Takes the mouse again, with a hand cursor.
    void OnClick(std::function<void()> click);
    // Takes the mouse for its hint only.
    void SetHint(const QString& hint);
    void SetFullText(const QString& text);
    QString FullText() const { return FText; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    QString FText;
    bool FWrap = false;
    std::function<void()> FClick;
};

// A rounded box: fill and border inside its edge, and a band of the top corners' radius
// across its top when a band colour is given.
class TCardBox final : public QWidget {
public:
    TCardBox(QWidget* parent, double radius, TAlphaColor fill, TAlphaColor border, TAlphaColor band = 0);
    void OnClick(std::function<void()> click);
    TAlphaColor Fill() const { return FFill; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double FRadius;
    TAlphaColor FFill, FBorder, FBand;
    std::function<void()> FClick;
};

// The height of the text wrapped at max(width, 40) units in that font: the layout's height
// raised to a whole number, plus 4; 0 for an empty text. An empty family: the default.
double MeasureTextHeight(const QString& text, double width, double size, bool bold, bool italic,
                         const QString& family = QString());
// The system's fixed-width family.
QString FixedFamily();

// The width in units a button made in code needs: its caption at 12 plus the padding, at
// least the minimum, and never less than its own font with the look's padding and frame
// need at the zoom shown; with room for the icon the look puts at the left of its caption
// when icon is true and the look has not put it there yet.
double ButtonUnits(QPushButton* button, double padding, double minimum, bool icon);

// A button of a row that wraps, and its width in units.
struct TFlowButton {
    QPushButton* Button;
    double Width;
};
// Places the buttons (height h) from left to right at y, each gap after the one before; one
// that would pass right starts a new line below. Returns the y of the last line.
double FlowButtons(const QList<TFlowButton>& buttons, double left, double right, double y, double h, double gap,
                   double scale);

}  // namespace pelidor::checklist
