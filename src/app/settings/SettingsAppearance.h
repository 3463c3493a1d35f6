#pragma once
// The Appearance tab of the Settings page: a wrap of preview cards, one per look entry,
// where a click chooses the colour theme; the zoom of the window and of the bottom line
// with the large zoom controls; the glossy and Windows 11 switches, each with a live
// preview painted by the gloss painters whatever the look in use; and "Restart now" with
// a note saying which look is in use and what changes after a restart.
//
// The look in use is fixed for the life of the process: this tab changes only the stored
// choice ([View] Theme, Glossy, Fluent), the card marks and the note. Glossy and Windows 11
// are never both on after a change here. The rules (the wrap's height, the note) are plain
// functions; TLookSection builds the controls and handles their events.
//
// The Settings page builds tab 3 with BuildLookSettings and tab 8 with BuildFontSettings.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace pelidor {

class TMainForm;

// The height (units) of the card wrap at a width (units) for a number of cards: columns
// ⌊(W + 8) / 168⌋, at least 1; rows × 84 − 8.
int ThemeFlowHeight(double width, int cards);

// What the note reads: the look in use since the start and the stored choice.
struct TLookNoteInput {
    QString Theme;  // the stored choice
    bool Glossy = false;
    bool Fluent = false;
    QString CurrentKey;
    QString CurrentCaption;
    QString Problem;  // why the chosen look is not in use; empty when it is
    bool GlossInUse = false;
    bool FluentInUse = false;
};
QString LookNoteText(const TLookNoteInput& input);
// The note is in the bad colour: a look problem while the chosen theme is the one in use.
bool LookNoteIsBad(const TLookNoteInput& input);
// The input from the window's settings and the look in use.
TLookNoteInput CurrentLookNoteInput(TMainForm& form);

class TLookSection : public QObject {
public:
    // Builds the tab's controls into the stack, from the top.
    static TLookSection* BuildIn(TMainForm& form, QWidget* stack);

    void FitThemeFlow();
    void MarkThemeCards();
    void UpdateLookNote();
    void ThemeCardClick(int entry);
    void GlossBoxChange(bool checked);
    void FluentBoxChange(bool checked);
    void RestartNowClick();

    QWidget* FThemeFlow = nullptr;
    QList<QWidget*> FThemeCards;
    QLabel* FLookNote = nullptr;
    QCheckBox* FGlossBox = nullptr;
    QCheckBox* FFluentBox = nullptr;
    QPushButton* FRestartBtn = nullptr;
    QWidget* FGlossPreview = nullptr;
    QWidget* FFluentPreview = nullptr;

private:
    TLookSection(TMainForm& form, QWidget* stack);
    void Build();
    QWidget* MakeThemeCard(int entry, QWidget* parent);
    QWidget* MakeZoomRow(const QString& caption, const QString& hint, bool statusZoom, const QString& note, int top);
    QWidget* MakeGlossPreview();
    QWidget* MakeFluentPreview();
    void SaveLook();

    TMainForm& FForm;
    QWidget* FStack;
};

// The window's section, once the Settings page built it.
TLookSection* LookSectionOf(TMainForm& form);

// Tab 3 (the Appearance section) and tab 8 (Text and fonts) of the window's Settings page.
void BuildLookSettings(TMainForm& form, QWidget* parent);
void BuildFontSettings(TMainForm& form, QWidget* parent);

}  // namespace pelidor
