// Where Pelidorion works: the head of the Settings page (Standalone or Server, and the
// ask row that confirms a switch) and the fields of tab 0.

#include "app/settings/SettingsPage.h"

#include "app/MainForm.h"
#include "app/update/Update.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace pelidor {

namespace {

// Keeps the buttons of a row together at its left: the stretch takes the spare width, so it must
// be added after the last button. A row with another kind of layout, or with none, is left as it
// is, because the cast then gives null.
void EndRow(QWidget* row)
{
    if (auto* layout = qobject_cast<QHBoxLayout*>(row->layout()))
        layout->addStretch(1);
}

// The values StandaloneData can take from the data buttons. The position counts: BuildModeSection
// pairs each key with the caption and hint of the same index. ModeAskText, SettingsTabsShown and
// DataButtonClick compare with "demo" and "syncro" as literals, so a renamed key has to change
// there too.
const char* const kDataKeys[3] = {"none", "demo", "syncro"};

}  // namespace

QWidget* SettingsButtonRow(QWidget* parent, int height, int bottomMargin, int gap)
{
    auto [row, layout] = NewFixedRow(parent, height, gap);
    SetStackMargins(row, 0, 0, 0, bottomMargin);
    return row;
}

// Room beyond the 30 of a button goes into the bottom margin. The connect row asks for 36 and 0,
// which gives a margin of 6; the mode row asks for 30 and 12 and gets 12. A height below 30 takes
// nothing away from the margin.
QWidget* SettingsWrapRow(QWidget* parent, int height, int bottomMargin, int gap)
{
    auto* row = new TFlowRow(parent, gap, 8);
    SetStackMargins(row, 0, 0, 0, bottomMargin + std::max(0, height - 30));
    return row;
}

// Builds the head (mode buttons, hidden ask row, note) and the fields of tab 0, with the fields of
// both modes created at once. RefreshModeSection then shows one set and hides the other, so it has
// to come last, when all the controls it touches exist.
void TSettingsPage::BuildModeSection(QWidget* head, QWidget* tab)
{
    QLabel* title = AddHeading(head, QStringLiteral("Where Pelidorion works"));
    SetStackMargins(title, 0, 5, 0, 6);
    // A widget that lets the mouse through gets no tooltip, so each label here that has one turns
    // that off.
    title->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    title->setToolTip(QStringLiteral("Standalone (no server) or Server; the tabs below show what applies"));

    FModeRow = SettingsWrapRow(head, 30, 12, 2);
    FModeRow->setObjectName(QStringLiteral("ModeRow"));
    const QString modeHints[2] = {
        QStringLiteral("No server: Documents, Apps and Appearance work. Your settings are kept in a file that can "
                       "travel in Dropbox, OneDrive or on a USB stick. No sharing."),
        QStringLiteral("Connected to the company's Pelidorion server: computers, alerts and BitLocker keys, your "
                       "settings follow you to every computer you sign in on, and you can share collections and apps "
                       "with everybody. Which pages you see depends on the access your administrator gave you (MSP "
                       "work, office work or both).")};
    const QString modeCaptions[2] = {QStringLiteral("Standalone"), QStringLiteral("Server")};
    for (int tag = 0; tag < 2; ++tag) {
        QPushButton* button = AddButton(FModeRow, modeCaptions[tag], 120, modeHints[tag]);
        // A checkable button flips by itself when clicked. In Server mode a click on Standalone
        // only asks, so RefreshModeSection sets both buttons again from the fields on show, which
        // undoes the flip until the switch is made.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, tag] { ModeButtonClick(tag); });
        FModeBtns[tag] = button;
    }
    EndRow(FModeRow);

    FModeAskRow = new QWidget(head);
    FModeAskRow->setObjectName(QStringLiteral("ModeAskRow"));
    FModeAskRow->setFixedHeight(130);
    SetStackMargins(FModeAskRow, 0, 0, 0, 12);
    auto* askLayout = new QVBoxLayout(FModeAskRow);
    askLayout->setContentsMargins(0, 0, 0, 0);
    askLayout->setSpacing(0);
    FModeAskLabel = NewLabel(FModeAskRow, QString(), 13, ThemeTextColor(), false);
    FModeAskLabel->setObjectName(QStringLiteral("ModeAskText"));
    FModeAskLabel->setWordWrap(true);
    // The label may take whatever height its wrapped lines need; the height of the row around it
    // is what FitHead controls.
    FModeAskLabel->setMinimumHeight(0);
    FModeAskLabel->setMaximumHeight(QWIDGETSIZE_MAX);
    FModeAskLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // FitHead reckons with this 120 at the right, this 6 at the bottom and the 30 of the button
    // row below. A change here needs the same change there, or the question's last lines are cut.
    FModeAskLabel->setContentsMargins(0, 0, 120, 6);
    FModeAskLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FModeAskLabel->setToolTip(
        QStringLiteral("What changes when you switch; nothing changes until you press the first button"));
    askLayout->addWidget(FModeAskLabel, 1);
    QWidget* askButtons = SettingsButtonRow(FModeAskRow, 30, 0, 2);
    askButtons->layout()->setSpacing(8);
    // The caption and tooltip are only a start: ShowModeAsk sets both, and the width, for the
    // direction of the switch.
    FModeAskYesBtn = AddButton(askButtons, QStringLiteral("Switch"), 170, QString());
    FModeAskYesBtn->setObjectName(QStringLiteral("ModeAskSwitch"));
    connect(FModeAskYesBtn, &QPushButton::clicked, this, [this] { ModeAskSwitchClick(); });
    QPushButton* cancel = AddButton(askButtons, QStringLiteral("Cancel"),
                                    int(MeasureTextWidth(QStringLiteral("Cancel"), 28, 100, false)),
                                    QStringLiteral("Keeps Pelidorion as it is"));
    cancel->setObjectName(QStringLiteral("ModeAskCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { ModeAskCancelClick(); });
    EndRow(askButtons);
    askLayout->addWidget(askButtons);
    FModeAskRow->hide();

    FModeNote = NewLabel(head, QString(), 12, ThemeMutedTextColor(), false);
    FModeNote->setObjectName(QStringLiteral("ModeNote"));
    FModeNote->setWordWrap(true);
    FModeNote->setMinimumHeight(0);
    FModeNote->setMaximumHeight(QWIDGETSIZE_MAX);
    FModeNote->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    FModeNote->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FModeNote->setToolTip(QStringLiteral("What works in the mode picked above"));
    SetStackMargins(FModeNote, 0, 0, 300, 0);
    // The height of the wrapped texts depends on the width, so eventFilter refits the head each
    // time it is resized.
    head->installEventFilter(this);

    // Tab 0: the server fields.
    const TAppSettings& settings = FForm.Settings();
    FUrlEdit = AddSettingEdit(tab, QStringLiteral("Server address (for example https://pelidorion.example.com)"),
                              settings.ServerUrl);
    FUrlEdit->setObjectName(QStringLiteral("ServerUrl"));
    FUrlEdit->setToolTip(QStringLiteral("The address of the company's Pelidorion server"));
    // AddSettingEdit leaves the caption it made in FLastSettingLabel, and the next call replaces
    // it. The label must therefore be put in the list before another box is added, or it would not
    // be shown and hidden with its box.
    FServerCtrls << FLastSettingLabel << FUrlEdit;
    // The box starts empty even when a key is saved; the placeholder set by RefreshModeSection
    // tells that there is one, and ConnectInput falls back on it.
    FTokenEdit = AddSettingEdit(
        tab, QStringLiteral("Your personal key for the server (whoever runs the server makes it for you)"), QString());
    FTokenEdit->setObjectName(QStringLiteral("ServerKey"));
    FTokenEdit->setEchoMode(QLineEdit::Password);
    FTokenEdit->setToolTip(QStringLiteral("Your own sign-in key. It is saved encrypted for this user account only."));
    FServerCtrls << FLastSettingLabel << FTokenEdit;
    QWidget* connectRow = SettingsWrapRow(tab, 36, 0, 8);
    QPushButton* connectButton =
        AddButton(connectRow, QStringLiteral("Connect"), 120,
                  QStringLiteral("Checks the address and key with the server, then switches to Server mode"));
    connect(connectButton, &QPushButton::clicked, this, [this] { ConnectClick(); });
    const QString uploadCaption = QStringLiteral("Upload this computer's settings");
    QPushButton* upload = AddButton(connectRow, uploadCaption, int(MeasureTextWidth(uploadCaption, 28, 240, false)),
                                    QStringLiteral("Replaces your Documents and Apps settings on the server with the "
                                                   "ones kept on this computer in Standalone mode"));
    connect(upload, &QPushButton::clicked, this, [this, upload] { FForm.UploadLocalClick(upload); });
    EndRow(connectRow);
    // Whatever is put on this tab for one mode only has to join FServerCtrls or FStandaloneCtrls,
    // since RefreshModeSection shows and hides nothing else here.
    FServerCtrls << connectRow;

    QLabel* dataCaption = NewLabel(tab, QStringLiteral("Today, Computers and Alerts show"), 13, ThemeTextColor(), false);
    dataCaption->setFixedHeight(24);
    QWidget* dataRow = SettingsWrapRow(tab, 30, 0, 2);
    const QString dataCaptions[3] = {QStringLiteral("Nothing"), QStringLiteral("Sample data"),
                                     QStringLiteral("Syncro test")};
    const QString dataHints[3] = {
        QStringLiteral("Today, Computers and Alerts show a \"Connect to a server\" page"),
        QStringLiteral("Today, Computers and Alerts show made-up sample computers, to look around"),
        QStringLiteral("TEMPORARY: Today, Computers and Alerts read Syncro straight from this computer, with the "
                       "Syncro token on the Syncro test tab")};
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = AddButton(dataRow, dataCaptions[i], 120, dataHints[i]);
        button->setCheckable(true);
        // RefreshModeSection reads this property to find the button that matches the saved choice.
        button->setProperty("dataKey", QString::fromLatin1(kDataKeys[i]));
        const QString key = QString::fromLatin1(kDataKeys[i]);
        connect(button, &QPushButton::clicked, this, [this, key] { DataButtonClick(key); });
        FDataBtns[i] = button;
    }
    EndRow(dataRow);
    FStandaloneCtrls << dataCaption << dataRow;

    // Must come before the refresh, which asks the form which fields to show.
    FForm.SetShowServerFields(settings.IsServer());
    RefreshModeSection();
}

// Watches the head for a new size and returns false, so the head still handles the event itself.
bool TSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FSetHead && event->type() == QEvent::Resize)
        FitHead();
    return false;
}

// Sets the head's height from its width in three steps: the note's margin, the ask row's height if
// it is on show, then the head itself. Widths and measured text are in pixels and the sizes set
// are in units, hence the divisions by the zoom scale.
void TSettingsPage::FitHead()
{
    if (!FSetHead || FFittingHead)
        return;
    // Setting the head's size below can send another resize, which comes back here through
    // eventFilter; the flag ends that second call at once. Every way out after this line has to
    // clear it, or the head is never fitted again.
    FFittingHead = true;
    const int width = FSetHead->width();
    // The note keeps 300 free at its right, less where the page is narrow.
    SetStackMargins(FModeNote, 0, 0, std::min(300, int(width / ContentZoomScale()) / 4), 0);
    if (FModeAskRow->isVisibleTo(FSetHead)) {
        // The question keeps 120 free at its right; the row grows where its lines need more.
        const int text = SettingsTextHeight(FModeAskLabel->text(), width - ToPixels(120), FModeAskLabel->font());
        // Text and margins are rounded up to whole units, never below 130. At scale 1, a text 110
        // high needs 110 + 36 = 146, while one 60 high would need 96 and gets 130.
        const int units = std::max(130, int(std::ceil((text + ToPixels(6 + 30)) / ContentZoomScale())));
        SetSizeUnits(FModeAskRow, 0, units, QWIDGETSIZE_MAX, units);
    }
    // isVisibleTo tells whether the row would show if the head did, so the sum is also right while
    // the page itself is hidden. With an ask row of 130 the base is 122 + 130 + 12 = 264, without
    // it 122.
    const int base = 122 + (FModeAskRow->isVisibleTo(FSetHead) ? FModeAskRow->maximumHeight() / ContentZoomScale() + 12 : 0);
    const int content = int(std::ceil(SettingsColumnMeasure(FSetHead, width) / ContentZoomScale()));
    const int units = std::max(base, content);
    SetSizeUnits(FSetHead, 0, units, QWIDGETSIZE_MAX, units);
    // The children are placed again for the same width, now that the margins and heights have
    // changed.
    FSetHead->Arrange(width);
    FFittingHead = false;
}

// Brings the whole section in line with the settings and with the fields on show. These two can
// differ: after a click on Server the server fields show while the settings are still Standalone.
// It changes no setting, so it can be called after any change.
void TSettingsPage::RefreshModeSection()
{
    // Comes before the test below because the connection label is also updated while the page is
    // not built.
    FForm.ShowConnState();
    if (!FSetHead || !FModeNote)
        return;
    const TAppSettings& s = FForm.Settings();
    const bool serverFields = FForm.ShowServerFields();
    FModeBtns[0]->setChecked(!serverFields);
    FModeBtns[1]->setChecked(serverFields);
    for (QWidget* control : FServerCtrls)
        control->setVisible(serverFields);
    for (QWidget* control : FStandaloneCtrls)
        control->setVisible(!serverFields);
    for (QPushButton* button : FDataBtns)
        button->setChecked(SameTextAscii(s.StandaloneData, button->property("dataKey").toString()));
    FTokenEdit->setPlaceholderText(ServerKeyPrompt(!s.ServerToken.isEmpty()));
    FModeNote->setText(ModeNoteText(s, serverFields, GetSignedInName()));
    // Has to follow the new note text and the showing and hiding of the ask row, as both decide
    // the height.
    FitHead();
    if (SettingsParts().Updates) {
        RefreshUpdatesSection(FForm);
        RefreshUpdateBar(FForm);
    }
    // Which tabs show depends on the same state (SettingsTabsShown), so the tab row follows each
    // refresh.
    ApplySettingsTabs();
}

// Only hides the row and drops the key; FModeAskToServer keeps its value, which ModeAskCancelClick
// reads afterwards. The head gets its smaller height from a RefreshModeSection after this call.
void TSettingsPage::HideModeAsk()
{
    FModeAskRow->hide();
    // A key typed for a switch that is not made does not stay in memory.
    FModeAskToken.clear();
}

// Tag 0 is Standalone, 1 is Server. Neither click changes the mode: Server only brings up the
// address and key fields, and the switch starts with Connect; Standalone asks first when the app
// is in Server mode.
void TSettingsPage::ModeButtonClick(int tag)
{
    const TAppSettings& s = FForm.Settings();
    if (tag == 1) {
        FForm.SetShowServerFields(true);
        HideModeAsk();
        RefreshModeSection();
        SelectSettingsTab(stMode);
        // The focus goes to the address only when there is still something to connect and the box
        // is really on screen.
        if (!s.IsServer() && FUrlEdit->isVisible())
            FUrlEdit->setFocus();
        return;
    }
    if (s.IsServer()) {
        ShowModeAsk(false);
        return;
    }
    // Already Standalone, so only the view goes back from the server fields; there is nothing to
    // confirm or save.
    HideModeAsk();
    FForm.SetShowServerFields(false);
    RefreshModeSection();
}

// Checks the two boxes, then either connects again (already in Server mode) or asks before the
// switch. After an error both boxes keep their text, so it can be corrected.
void TSettingsPage::ConnectClick()
{
    const TAppSettings& s = FForm.Settings();
    const TConnectInput input = ConnectInput(FUrlEdit->text(), FTokenEdit->text(), s.ServerToken);
    if (!input.Error.isEmpty()) {
        FForm.ShowStatus(input.Error, true);
        return;
    }
    // The key is already in input, so the box need not hold it any longer.
    FTokenEdit->clear();
    if (s.IsServer()) {
        HideModeAsk();
        FForm.ConnectToServer(input.Address, input.Key);
        return;
    }
    // The order matters: ShowModeAsk clears FModeAskToken, so the address and key are stored after
    // it. The other way round the switch would go out with an empty key.
    ShowModeAsk(true);
    FModeAskUrl = input.Address;
    FModeAskToken = input.Key;
}

// Puts the question and its button into the ask row and shows it. With toServer the caller has to
// store the address and key afterwards, as ConnectClick does.
void TSettingsPage::ShowModeAsk(bool toServer)
{
    // A new question: a key waiting for the last one goes.
    FModeAskToken.clear();
    FModeAskToServer = toServer;
    const TAppSettings& s = FForm.Settings();
    QString pending;
    // Only a switch away from the server can leave changes that were not uploaded. If the check is
    // not set or throws, the question still appears, just without the sentence about them.
    if (!toServer) {
        try {
            pending = NotUploaded ? NotUploaded() : QString();
        } catch (const std::exception& e) {
            FForm.ReportError(QStringLiteral("Checking for settings not yet on the server"), e);
            pending.clear();
        }
    }
    FModeAskLabel->setText(ModeAskText(toServer, s.StandaloneData, pending));
    if (toServer) {
        FModeAskYesBtn->setText(QStringLiteral("Switch to Server"));
        FModeAskYesBtn->setToolTip(QStringLiteral("Checks the address and key with the server, then switches"));
    } else {
        FModeAskYesBtn->setText(QStringLiteral("Switch to Standalone"));
        FModeAskYesBtn->setToolTip(QStringLiteral("Pelidorion works without the server from now on"));
    }
    // The two captions differ in length, so the width is measured again for the one just set.
    const int width = int(MeasureTextWidth(FModeAskYesBtn->text(), 28, 170, false));
    SetFixedSizeUnits(FModeAskYesBtn, width, 30);
    // Shown before the refresh, because FitHead adds room only for a row that is visible.
    FModeAskRow->show();
    RefreshModeSection();
}

// Carries out the answer to the question that was last shown. To Server it hands the kept address
// and key to the form; to Standalone it changes the settings here.
void TSettingsPage::ModeAskSwitchClick()
{
    // Hidden directly and not through HideModeAsk, which would clear the key before it is copied
    // below.
    FModeAskRow->hide();
    TAppSettings& s = FForm.Settings();
    if (FModeAskToServer) {
        RefreshModeSection();
        // Local copies let the member be emptied before the connection starts, so the key does not
        // wait in the page any longer.
        const QString url = FModeAskUrl;
        const QString key = FModeAskToken;
        FModeAskToken.clear();
        FForm.ConnectToServer(url, key);
        return;
    }
    FForm.SetShowServerFields(false);
    s.Mode = QStringLiteral("standalone");
    // The mode must be set before ApplyMode, and both before the save. If saving fails, the error
    // is reported and the switch still goes on for this run.
    s.ApplyMode();
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving settings"), e);
    }
    SetSignedInName(QString());
    FForm.AfterModeChange(QStringLiteral("Standalone mode: your Documents and Apps settings come from this computer "
                                         "again (the copy on the server stays there)."));
}

// The status line speaks only when a switch to Server was called off. After a cancelled switch to
// Standalone the app simply stays in Server mode, without a message.
void TSettingsPage::ModeAskCancelClick()
{
    HideModeAsk();
    if (FModeAskToServer && !FForm.Settings().IsServer())
        FForm.ShowStatus(QStringLiteral("Still Standalone. Nothing was changed."), false);
    RefreshModeSection();
}

// Takes over one of kDataKeys as what the computer pages show, saves it and redraws. ApplyMode
// follows the change directly, so the save, the server link and the pages below work with the
// applied values.
void TSettingsPage::DataButtonClick(const QString& key)
{
    TAppSettings& s = FForm.Settings();
    s.StandaloneData = key;
    s.ApplyMode();
    SaveReported(QStringLiteral("Saving settings"));
    SetServerLink(s.IsServer(), s.ServerUrl, s.ServerToken);
    if (SameTextAscii(key, u"syncro") && s.SyncroToken.isEmpty())
        FForm.ShowStatus(
            QStringLiteral("Syncro test: paste a Syncro API token on the Syncro test tab and press Sync now."), false);
    else
        FForm.ShowStatus(QString(), false);
    // The Syncro test tab is shown only for the "syncro" choice, so the refresh also makes it
    // appear or go.
    RefreshModeSection();
    FForm.UpdateConnectCovers();
    // The computer pages are read again only when the new choice gives them data; otherwise the
    // covers updated above are all that changes.
    if (s.HasComputerData()) {
        FForm.RefreshComputers();
        FForm.RefreshToday();
    }
}

}  // namespace pelidor
