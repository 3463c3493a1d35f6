#pragma once
// The "Text and fonts" tab of the Settings page: one row per part of the interface (see
// look/InterfaceFonts) where the technician picks the family, size, bold, italic and
// colour, with a live sample and a "Default" button, under a "Default for all" strip.
//
// The section changes fonts only through SetUiFont, ResetUiFont and ResetAllUiFonts, so a
// change is saved at once and shown in every window; it refreshes itself on every
// UiFontsChangedMessage, whoever made the change. It draws no menus of its own: the family
// and colour menus go through two callbacks (the window's popup menus); without a callback
// that menu does not open. A row's index sits in the "tag" property of each of its buttons
// and of its colour box; a click from anything without a valid index does nothing.

#include "app/menus/PopupMenu.h"
#include "look/InterfaceFonts.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace pelidor {

// Shows a popup menu at a point of the window; a caption without an action is a heading.
using TFontMenuProc = std::function<void(const QStringList& captions, const TMenuActions& actions, const QPointF& at)>;
// Shows a colour menu: a title, a block of swatches, then further captions.
using TFontSwatchProc = std::function<void(const QString& title, const QList<TMenuSwatch>& swatches,
                                           const QStringList& captions, const TMenuActions& actions, const QPointF& at)>;

// The controls of one part's row; the style controls are null for a part with NoStyle,
// the colour box for a part with NoStyle or NoColor.
struct TFontRow {
    TUiPart Part = upAll;
    QWidget* Row = nullptr;
    QPushButton* FamilyBtn = nullptr;
    QLabel* SizeLbl = nullptr;
    QPushButton* SmallerBtn = nullptr;
    QPushButton* BiggerBtn = nullptr;
    QPushButton* BoldBtn = nullptr;
    QPushButton* ItalicBtn = nullptr;
    QWidget* ColorBox = nullptr;
    QPushButton* ResetBtn = nullptr;
    QLabel* Sample = nullptr;
};

// A size in points as the section shows it: at most one decimal, the user's separator.
QString FontSizeText(double size);
// One "−" or "+" step: the size plus the direction, rounded (halves to the even number).
float SteppedFontSize(float size, int direction);

class TFontSettings : public QObject {
public:
    // Builds the section into the stack (controls stacked from the top), listens to the
    // fonts' changes and shows the current fonts. The section belongs to owner.
    static TFontSettings* CreateIn(QObject* owner, QWidget* stack, TFontMenuProc menu, TFontSwatchProc swatch);

    void Refresh();

    // The procedures behind the menus' items.
    static std::function<void()> PickFamily(TUiPart part, const QString& family);
    static std::function<void()> PickColor(TUiPart part, quint32 color);
    static std::function<void()> ShowAllFonts(const TFontMenuProc& menu, TUiPart part, const QPointF& at);

    // The handlers; sender is the clicked button or colour box.
    void FamilyClick(QObject* sender);
    void SizeClick(QObject* sender, int direction);
    void BoldClick(QObject* sender);
    void ItalicClick(QObject* sender);
    void ColorClick(QObject* sender);
    void ResetClick(QObject* sender);

    const QList<TFontRow>& Rows() const { return FRows; }
    QPushButton* ResetAll() const { return FResetAll; }
    bool Busy() const { return FBusy; }

private:
    TFontSettings(QObject* owner, QWidget* stack, TFontMenuProc menu, TFontSwatchProc swatch);
    void Build();
    void AddRow(TUiPart part);
    // The row of a sender's tag; null without a valid one.
    const TFontRow* RowOf(QObject* sender) const;
    void FlipStyle(QObject* sender, bool italic);

    QWidget* FScroll;
    TFontMenuProc FMenu;
    TFontSwatchProc FSwatch;
    QList<TFontRow> FRows;
    QPushButton* FResetAll = nullptr;
    bool FBusy = false;
};

// The window's section, once the Settings page built it.
TFontSettings* FontSettingsOf(QObject* owner);

}  // namespace pelidor
