// The Updates section of the Settings page's "Install and updates" tab: which version the
// server hands out, Check for updates now and Update now, the publishing box (Publish.cpp),
// and outside Server mode a note and the row that leads to the website's download page.

#include "app/MainForm.h"
#include "app/settings/SettingsPage.h"
#include "app/update/Update.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace pelidor {

// Builds the update part of a settings tab and keeps it in step with the shared update state.
// BuildUpdatesSection creates the widgets, has the publishing controls added and ends with the
// first refresh. RefreshUpdatesSection then switches between the server section and the standalone
// note with its website row, sets texts and buttons, and lays the rows and columns out again. The
// buttons only pass clicks on to the update logic, which works on the same state.
void BuildPublishControls(TMainForm& form, QWidget* section);
void SetWrappedHeight(QLabel* label);

// A word-wrapped label as high as its text at the column's width (the column measures it);
// it shows its hint.
void SetWrappedHeight(QLabel* label)
{
    label->setWordWrap(true);
    // Lifting both limits undoes any fixed height set before, which would cut off a text that
    // wraps to more lines.
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}
void RefreshPublishControls(TMainForm& form);

namespace {

int ButtonWidth(const QString& caption, int minimum)
{
    // Rounded up, since cutting off a fraction of a pixel could clip the caption.
    return int(std::ceil(MeasureTextWidth(caption, 28, minimum, false)));
}


// Lays the tab's columns out again so that what follows the section moves with it.
void RelayoutColumns(TMainForm& form, QWidget* inside)
{
    // Searches all child objects of the form for the columns whose box contains the widget and
    // stops at the first match. If the widget is in no such box, nothing happens.
    for (QObject* object : form.findChildren<QObject*>())
        if (auto* columns = dynamic_cast<TSettingsColumns*>(object); columns && columns->Box()->isAncestorOf(inside)) {
            columns->Relayout();
            return;
        }
}

}  // namespace

void BuildUpdatesSection(TMainForm& form, QWidget* parent)
{
    TUpdateState& state = UpdateState(form);
    auto* section = new TStackBox(parent);
    section->setObjectName(QStringLiteral("UpdSection"));
    // Starts hidden; the refresh at the end of this method shows it in Server mode.
    section->hide();
    state.Section = section;

    // The note and the website row are children of the parent, not of the section: they must be
    // able to show while the section is hidden. The false passed here is provisional, as the
    // closing refresh sets the text again with the form's real value.
    state.StandaloneNote = NewLabel(parent, StandaloneNoteText(state, false), 12, ThemeMutedTextColor(), false);
    state.StandaloneNote->setObjectName(QStringLiteral("UpdStandaloneNote"));
    SetWrappedHeight(state.StandaloneNote);
    SetStackMargins(state.StandaloneNote, 0, 8, 0, 0);
    state.StandaloneNote->setToolTip(QStringLiteral("Updates need Server mode (Where Pelidorion works, at the top)"));

    state.WebRow = SettingsWrapRow(parent, 30, 12, 8);
    state.WebRow->setObjectName(QStringLiteral("UpdWebRow"));
    state.WebRow->hide();
    state.WebBtn = SettingsButton(state.WebRow, QStringLiteral("Download the new version"),
                                  ButtonWidth(QStringLiteral("Download the new version"), 190),
                                  QStringLiteral("Opens the Pelidorion website (") + WebsiteAddress() +
                                      QStringLiteral("). Start the downloaded pelidor program file once: it "
                                                     "replaces this one and keeps your settings."));
    QPushButton* again = SettingsButton(state.WebRow, QStringLiteral("Check again"),
                                        ButtonWidth(QStringLiteral("Check again"), 100),
                                        QStringLiteral("Asks the Pelidorion website again for the newest version"));
    // The section is the context of these connections although the buttons sit outside it, so they
    // end when the section is destroyed. The form is held by reference and must outlive the
    // section.
    QObject::connect(state.WebBtn, &QPushButton::clicked, section, [&form] { DownloadPageClick(form); });
    QObject::connect(again, &QPushButton::clicked, section, [&form] { CheckNowClick(form); });

    QLabel* heading = NewLabel(section, QStringLiteral("Updates"), 18, ThemeTextColor(), true);
    heading->setFixedHeight(36);
    heading->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    SetStackMargins(heading, 0, 8, 0, 0);
    heading->setToolTip(QStringLiteral("New versions of Pelidorion from the Pelidorion server"));

    state.Info = NewLabel(section, QString(), 13, ThemeTextColor(), false);
    state.Info->setObjectName(QStringLiteral("UpdInfo"));
    // Plain text keeps Qt from reading anything in the text as markup.
    state.Info->setTextFormat(Qt::PlainText);
    SetWrappedHeight(state.Info);
    SetStackMargins(state.Info, 0, 0, 0, 6);
    state.Info->setToolTip(QStringLiteral("Which version the server hands out. Pelidorion checks at the start and about "
                                          "once a day, and always asks before it updates."));

    QWidget* row = SettingsWrapRow(section, 30, 12, 8);
    row->setObjectName(QStringLiteral("UpdCheckRow"));
    QPushButton* check = SettingsButton(row, QStringLiteral("Check for updates now"),
                                        ButtonWidth(QStringLiteral("Check for updates now"), 170),
                                        QStringLiteral("Asks the server now whether there is a newer version"));
    state.SettingsNowBtn = SettingsButton(row, QStringLiteral("Update now"), ButtonWidth(QStringLiteral("Update now"), 110),
                                          QStringLiteral("Downloads the new version, checks it, closes Pelidorion and "
                                                         "starts the new version"));
    state.SettingsNowBtn->setObjectName(QStringLiteral("UpdSettingsNow"));
    state.SettingsNowBtn->hide();
    QObject::connect(check, &QPushButton::clicked, section, [&form] { CheckNowClick(form); });
    QObject::connect(state.SettingsNowBtn, &QPushButton::clicked, section, [&form] { UpdateNowClick(form); });

    // Must come before the refresh below, which also calls RefreshPublishControls.
    BuildPublishControls(form, section);
    RefreshUpdatesSection(form);
}

void RefreshUpdatesSection(TMainForm& form)
{
    TUpdateState& state = UpdateState(form);
    // Section stands for all the widgets used below. BuildUpdatesSection sets it first and fills
    // in the others afterwards, so nothing may refresh until that method has reached its own
    // refresh.
    if (!state.Section)
        return;
    const bool server = form.Settings().IsServer();
    // Exactly one of the two shows: the section in Server mode, the note otherwise.
    state.Section->setVisible(server);
    state.StandaloneNote->setVisible(!server);

    const QString note = StandaloneNoteText(state, form.ShowServerFields());
    state.StandaloneNote->setText(note);
    // The note gets the normal text colour only when it has news: outside Server mode, with a
    // newer website version and the server fields not shown. In every other case it stays muted.
    SetLabelColor(state.StandaloneNote, !server && state.WebNewer && !form.ShowServerFields() ? ThemeTextColor()
                                                                                           : ThemeMutedTextColor());
    // WebNewer alone is not enough: in Server mode the row stays hidden even if the website has a
    // newer version.
    state.WebRow->setVisible(!server && state.WebNewer);

    const QString info = UpdateInfoText(state);
    state.Info->setText(info);
    // The mode is not tested here because the button lies inside the section, which is hidden
    // outside Server mode. During an update the button stays visible but cannot be pressed.
    state.SettingsNowBtn->setVisible(state.Known && IsNewerVersion(state.Version));
    state.SettingsNowBtn->setEnabled(!state.Busy);
    RefreshPublishControls(form);
    // The button rows place their buttons again for the ones shown or hidden.
    for (QWidget* row : {state.SettingsNowBtn->parentWidget(), state.WebRow})
        if (auto* flow = dynamic_cast<TFlowRow*>(row))
            flow->Arrange();
    // Comes last, because the new texts and the rows arranged above can change the heights that
    // the columns are placed by.
    RelayoutColumns(form, state.Section);
}

void CheckNowClick(TMainForm& form)
{
    // Both "Check for updates now" and the website row's "Check again" end here, so the log line
    // is the same for either.
    form.LogLine(QStringLiteral("Check for updates now pressed in Settings."));
    form.ShowStatus(QStringLiteral("Asking the server for a new version..."), false);
    form.LoadServerUser();
    // True marks the check as one the user asked for.
    CheckForUpdate(form, true);
}

}  // namespace pelidor
