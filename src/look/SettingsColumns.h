#pragma once
// The two-column layout of a settings page. A page lives in a vertical scroll area; its
// content is a stack: controls one under the other from the top, each with its own outer
// margins, in the order they were made. TSettingsColumns puts an optional full-width head
// above two such stacks, side by side with a splitter between them from 654 units wide
// (two columns of at least 320 and the 14-unit splitter), else one under the other with a
// gap of 12. It measures what word-wrapped labels, check boxes and flow rows need at the
// width they get, so the scroll area scrolls exactly over the content, and it keeps the
// left column's share per page on this computer: [Settings] "Split" + the page's key in
// this-computer.ini, written with one decimal when the user lets go of the splitter.
//
// All measuring works in pixels at the zoom now shown; the fixed sizes above are units.

#include <QMargins>
#include <QObject>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollArea;
class QSplitter;

namespace pelidor {

// Outer margins of a control in a stack (units; default none).
void SetStackMargins(QWidget* widget, int left, int top, int right, int bottom);
QMargins StackMargins(const QWidget* widget);  // in pixels at the zoom shown

// A row of controls that wraps onto further rows where the width runs out (the settings'
// rows of choice buttons). Gaps in units.
class TFlowRow : public QWidget {
public:
    explicit TFlowRow(QWidget* parent, int hGap = 2, int vGap = 2);
    // The height the visible children need at a width (pixels); 0 with none visible.
    int FlowHeight(int width) const;
    // Places the children in rows at the present width.
    void Arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int FHGap;
    int FVGap;
};

// A plain stack of controls, placed from the top in the order they were made. A stack
// inside a stack is measured like a column.
class TStackBox : public QWidget {
public:
    explicit TStackBox(QWidget* parent);
    // Fits every visible child to the width, places them top to bottom and answers the
    // height they take (margins included). The fill control gets fillHeight (margins
    // included), and is left alone when that is 0.
    int Arrange(int width, const QWidget* fill = nullptr, int fillHeight = 0);
    // From now on the stack places its children itself whenever it changes size.
    void SetAutoArrange(bool on) { FAutoArrange = on; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool FAutoArrange = false;
};

// Makes the check box's caption wrap onto further lines at its width, from 30 units in;
// such a box carries the property "pelidor-wraps".
void MakeWrappingCheckBox(QCheckBox* box);

// The height of a word-wrapped text at a width (the larger of it and 40) in a font,
// rounded up, plus 4; 0 for an empty text.
int SettingsTextHeight(const QString& text, int width, const QFont& font);
// The height of a flow row's visible children at a width.
int SettingsFlowHeight(const TFlowRow* row, int width);
// The height a stack's children need at a width; each child is fitted to the width
// first (labels with word wrap, check boxes, flow rows and nested stacks).
int SettingsColumnMeasure(QWidget* container, int width, const QWidget* skip = nullptr);

// A stack inside a bare scroll area (no columns): it takes the area's width and its own
// height from its content whenever the area changes size. Call Relayout after changes.
class TScrollStack : public TStackBox {
public:
    explicit TScrollStack(QScrollArea* scroll);
    void Relayout();
    void RelayoutSoon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* FScroll;
    bool FBusy = false;
    bool FQueued = false;
};

class TSettingsColumns : public QObject {
public:
    static constexpr int MinColumn = 320;
    static constexpr int SplitterWidth = 14;
    static constexpr int WideFrom = 2 * MinColumn + SplitterWidth;  // 654
    static constexpr int StackGap = 12;

    // Lives in the scroll area, whose content it becomes; the split comes from
    // this-computer.ini when it holds a number from 10 to 90, else the default.
    static TSettingsColumns* CreateIn(QObject* owner, QScrollArea* scroll, const QString& key, double percent);

    QWidget* Box() const { return FBox; }
    TStackBox* Head() const { return FHead; }
    TStackBox* Left() const { return FLeft; }
    TStackBox* Right() const { return FRight; }
    QWidget* Splitter() const { return FSplit; }
    QWidget* Fill() const { return FFill; }
    void SetFill(QWidget* fill) { FFill = fill; }
    int FillMin() const { return FFillMin; }
    void SetFillMin(int units) { FFillMin = units; }
    double Percent() const { return FPercent; }
    bool Wide() const { return FWide; }
    QString Key() const { return FKey; }

    void Relayout();
    void RelayoutSoon();
    // The splitter was dragged to this left width (pixels): the share follows.
    void DragTo(int leftWidth);
    // The splitter was let go: the share is written to this-computer.ini.
    void SaveSplit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSettingsColumns(QObject* owner, QScrollArea* scroll, const QString& key, double percent);
    void SizeCheck();
    int ColumnsWidth() const;

    QScrollArea* FScroll;
    QString FKey;
    QWidget* FBox = nullptr;
    TStackBox* FHead = nullptr;
    QWidget* FCols = nullptr;
    TStackBox* FLeft = nullptr;
    TStackBox* FRight = nullptr;
    QWidget* FSplit = nullptr;
    QWidget* FFill = nullptr;
    int FFillMin = 200;
    double FPercent = 50;
    bool FWide = true;
    bool FBusy = false;
    bool FQueued = false;
    bool FDragging = false;
    int FDragStartX = 0;
    int FDragStartLeft = 0;
    int FLastW = -1;
    int FLastH = -1;
};

// The stored split of a page key as this-computer.ini holds it, or the default.
double ReadSettingsSplit(const QString& key, double percent);

}  // namespace pelidor
