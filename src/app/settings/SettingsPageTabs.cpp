// The Settings page's Start and window, Computers and Syncro test tabs, and the RMM
// download they start: testing the token, the download with its progress in the status
// row, what happens when it ends, and forgetting the token.

#include "app/settings/SettingsPage.h"

#include "app/LookPass.h"
#include "app/MainForm.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/MainFormShell.h"
#include "app/shell/TabKeys.h"
#include "app/shell/TopBar.h"
#include "app/shell/WinShell.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "core/Settings.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "sources/MainHooks.h"
#include "sources/SyncroCache.h"
#include "sources/SyncroClient.h"
#include "sources/SyncroDownload.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace pelidor {

namespace {

// Used for the two groups of choice buttons on the start tab, the Tab key and the start page, so
// both get the same margins.
TFlowRow* ChoiceRow(QWidget* parent)
{
    auto* row = new TFlowRow(parent, 2, 2);
    row->setMinimumHeight(0);
    SetStackMargins(row, 0, 0, 0, 12);
    return row;
}

// Lifting the height limits lets a long caption wrap onto further lines in a narrow column instead
// of being cut. The hint is optional: with an empty one the mouse attribute stays as NewLabel left
// it.
QLabel* CaptionLabel(QWidget* parent, const QString& text, const QString& hint)
{
    QLabel* label = NewLabel(parent, text, 13, ThemeTextColor(), false);
    label->setWordWrap(true);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    if (!hint.isEmpty()) {
        // Qt sends no mouse events to a widget with this attribute, so a tooltip set while it is
        // on would not appear.
        label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        label->setToolTip(hint);
    }
    return label;
}

// Unlike CaptionLabel, this takes mouse events even when the hint is empty. The settings paths on
// the start tab depend on that, because their text is selected with the mouse.
QLabel* NoteLabel(QWidget* parent, const QString& text, const QString& hint)
{
    QLabel* label = NewLabel(parent, text, 12, ThemeMutedTextColor(), false);
    label->setWordWrap(true);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    label->setToolTip(hint);
    return label;
}

// The pages of the start-page buttons in the order of the left menu.
int StartPageAt(int position)
{
    return PageAtMenuPosition(position);
}

}  // namespace

// Builds a check box that hands its new state to the change function. The handler hangs on
// toggled, which Qt also sends when code calls setChecked with a different value, so setting such
// a box from code later runs its save as well.
QCheckBox* TSettingsPage::AddCheck(QWidget* parent, const QString& caption, bool checked, const QString& hint,
                                   std::function<void(bool)> change)
{
    auto* box = new QCheckBox(caption, parent);
    // The starting state goes in before the connect below. In the other order, building the page
    // with a setting that is on would already run the change function and save the settings.
    box->setChecked(checked);
    box->setToolTip(hint);
    box->setMinimumHeight(0);
    MakeWrappingCheckBox(box);
    SetStackMargins(box, 0, 0, 0, 12);
    // The function is moved into the handler, which keeps it for as long as the connection lives.
    // The callers' lambdas must therefore not hold references to locals of the Build methods.
    connect(box, &QCheckBox::toggled, this, [change = std::move(change)](bool on) { change(on); });
    return box;
}

QLabel* TSettingsPage::AddHeading(QWidget* parent, const QString& text)
{
    // One line takes the 36 units of a heading; a column too narrow for the text (a long
    // heading at a high zoom) gets further lines rather than a cut.
    QLabel* heading = NewLabel(parent, text, 18, ThemeTextColor(), true);
    heading->setWordWrap(true);
    heading->setMinimumHeight(0);
    heading->setMaximumHeight(QWIDGETSIZE_MAX);
    SetStackMargins(heading, 0, 8 + 5, 0, 6);
    return heading;
}

// ---- tab 2: Start and window -----------------------------------------------------------

void TSettingsPage::BuildStartTab(TSettingsColumns* columns)
{
    // This reference supplies only the starting values of the boxes. The handlers fetch the
    // settings again through FForm, since they run long after this method has returned.
    TAppSettings& s = FForm.Settings();
    QWidget* left = columns->Left();
    FHotkeyEdit = AddSettingEdit(
        left, QStringLiteral("Hotkey that brings the window up from anywhere (for example Ctrl+Alt+S; leave empty for none)"),
        s.Hotkey);
    FHotkeyEdit->setObjectName(QStringLiteral("Hotkey"));
    AddCheck(left, QStringLiteral("Hide from the taskbar when minimized (the tray icon brings it back)"),
             s.HideOnMinimize, QString(), [this](bool on) { FForm.SaveHideOnMinimize(on); });
    AddCheck(left, QStringLiteral("Use the desktop's title bar (instead of Pelidorion's own top bar)"), s.WindowsTitleBar,
             QStringLiteral("Off: the page reaches the top of the window, with Pelidorion's own Minimize, Maximize and "
                            "Close buttons. On: the desktop's usual title bar comes back, in case the own top bar gives "
                            "trouble on this computer. Changes at once."),
             [this](bool on) {
                 // ApplyTopBar is given the form and no value, so the new choice has to be in the
                 // settings before it is called.
                 FForm.Settings().WindowsTitleBar = on;
                 SaveReported(QStringLiteral("Saving settings"));
                 ApplyTopBar(FForm);
             });
    AddCheck(left, QStringLiteral("Favourite apps in the top bar: use a second row when the window gets narrow"),
             s.QuickAppsTwoRows,
             QStringLiteral("On: when the window gets narrow, the favourite apps that no longer fit in the top row (on "
                            "both sides of the dotted handle) move to a second row under it, running under the handle. "
                            "Off: one row, the rest are in the arrow's list. Either way the arrow lists the ones that do "
                            "not fit. Changes at once."),
             [this](bool on) {
                 FForm.Settings().QuickAppsTwoRows = on;
                 SaveReported(QStringLiteral("Saving settings"));
                 PlaceTopBar(FForm);
                 // The pop-out windows have top bars of their own and need placing too. The
                 // QPointer is null for a window that has been destroyed, and the cast gives null
                 // for that and for a window that is not a TMainForm; both are skipped.
                 for (const QPointer<QWidget>& window : PopOutWindows())
                     if (auto* popOut = dynamic_cast<TMainForm*>(window.data()))
                         PlaceTopBar(*popOut);
             });
    AddCheck(left, QStringLiteral("Restart automatically when the window gets out of sync (parts of it ignore clicks)"),
             s.AutoRestartOutOfSync, QString(), [this](bool on) {
                 FForm.Settings().AutoRestartOutOfSync = on;
                 SaveReported(QStringLiteral("Saving settings"));
             });
    AddCheck(left, QStringLiteral("Activate text boxes and open lists when the mouse rests on them"), s.HoverActivate,
             QStringLiteral("A text box gets the cursor as soon as the mouse is over it, and filter boxes, Search in, "
                            "Pick and Variables open their list. A list opened this way closes again when the mouse "
                            "moves away, unless you clicked or typed in it. Never while you are typing somewhere else."),
             [this](bool on) {
                 FForm.Settings().HoverActivate = on;
                 SaveReported(QStringLiteral("Saving settings"));
             });

    CaptionLabel(left, QStringLiteral("Tab key in boxes with more lines (notes, scripts, descriptions) types"),
                 QStringLiteral("In a box with more lines, Tab types into the box instead of moving to the next box. "
                                "Shift+Tab still moves on to the box before. One-line boxes keep Tab = next box."));
    TFlowRow* tabRow = ChoiceRow(left);
    // Zero stands for a real tab character, the other tags for the number of spaces between stops.
    // The same number is the button's tag property and the value offered to TabKeySpaces.
    const int tabTags[4] = {0, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        const int tag = tabTags[i];
        // For example, tag 4 gives the caption "4 spaces" and a hint that speaks of a stop every 4
        // letters, while tag 0 takes the separate texts about a real tab.
        const QString caption = tag == 0 ? QStringLiteral("A tab") : QStringLiteral("%1 spaces").arg(tag);
        const QString hint =
            tag == 0 ? QStringLiteral("Tab types a real tab character, as in Notepad. Pasted text keeps its tabs, and "
                                      "Copy gives them back exactly.")
                     : QStringLiteral("Tab types spaces up to the next stop every %1 letters. Tabs in pasted text "
                                      "(Ctrl+V) become spaces to the same stops, so columns stay lined up.")
                           .arg(tag);
        QPushButton* button = AddButton(tabRow, caption, 90, hint);
        button->setCheckable(true);
        button->setProperty("tag", tag);
        // A stored width other than 0, 2, 4 or 8 matches no tag and would leave all four buttons
        // unchecked.
        button->setChecked(tag == s.TabKeySpaces);
        // Connected to clicked and not to toggled: TabKeyClick calls setChecked on these same
        // buttons, which sends toggled but not clicked, so the handler does not call itself. The
        // tag is captured by value because the loop variable is gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, tag] { TabKeyClick(tag); });
        FTabKeyButtons[i] = button;
    }

    CaptionLabel(left, QStringLiteral("Page to show when Pelidorion starts"), QString());
    TFlowRow* startRow = ChoiceRow(left);
    // The loop runs over menu positions, but the tag, the stored setting and the array index are
    // all page numbers. If position 1 held page 4, its button would stand second in the row and be
    // kept in FStartPageButtons[4].
    for (int position = 0; position < piPageCount; ++position) {
        const int page = StartPageAt(position);
        QPushButton* button = AddButton(startRow, PageTitle(page), 90, QString());
        SetButtonIcon(button, PageIconGlyph(page));  // each page with the icon of its menu button
        button->setCheckable(true);
        button->setProperty("tag", page);
        button->setChecked(page == s.StartPage);
        connect(button, &QPushButton::clicked, this, [this, page] { StartPageClick(page); });
        FStartPageButtons[page] = button;
    }
    AddCheck(left, QStringLiteral("Start where I left off (the page open when Pelidorion was closed)"),
             s.StartFollowLast,
             QStringLiteral("On: Pelidorion opens on the page you used last. Off: it always opens on the page picked "
                            "above."),
             [this](bool on) {
                 FForm.Settings().StartFollowLast = on;
                 SaveReported(QStringLiteral("Saving settings"));
             });

    QWidget* right = columns->Right();
    AddHeading(right, QStringLiteral("Files and troubleshooting"));
    QWidget* row = SettingsWrapRow(right, 36, 6, 8);
    QPushButton* diagnostics =
        AddButton(row, QStringLiteral("Diagnostics"), 120,
                  QStringLiteral("Writes what lies under the mouse and every window of the app to pelidor.log. Quicker: "
                                 "point at the spot that does not react and press Ctrl+Shift+F12."));
    connect(diagnostics, &QPushButton::clicked, this, [this] {
        DiagnosticsClick(FForm);
    });
    const QString file = QDir::toNativeSeparators(TAppSettings::FileName());
    // The log path shown is the settings file's folder plus pelidor.log. It is put together here
    // for display and not asked from the code that writes the log, so the two have to be kept in
    // step.
    const QString log = QDir::toNativeSeparators(QFileInfo(TAppSettings::FileName()).absolutePath() +
                                                 QStringLiteral("/pelidor.log"));
    QLabel* paths = NoteLabel(right,
                              QStringLiteral("Settings file: ") + file + QStringLiteral("\r\nError log: ") + log +
                                  QStringLiteral("\r\nLink formats for each tool can be changed in the [Remote] part "
                                                 "of the settings file."),
                              QStringLiteral("Where Pelidorion keeps its settings and its log on this computer"));
    paths->setObjectName(QStringLiteral("SettingsPaths"));
    // Lets the user mark and copy the paths. This replaces the label's default interaction flags,
    // and it works because NoteLabel has switched mouse events on.
    paths->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetStackMargins(paths, 0, 8, 0, 0);
    // Has to come after the loop that fills FStartPageButtons, since it passes over entries
    // without a button and would hide nothing if called earlier.
    ShowStartPageButtons();
}

// Stores the width as ValidTabWidth returns it, puts it into use with SetTabWidth, marks the
// matching button and then saves. The later steps use the stored value and not the tag, so the
// buttons show what is really in force.
void TSettingsPage::TabKeyClick(int tag)
{
    TAppSettings& s = FForm.Settings();
    s.TabKeySpaces = ValidTabWidth(tag);
    SetTabWidth(s.TabKeySpaces);
    // A checkable button flips when clicked, so clicking the one already chosen would uncheck it.
    // Setting all four again restores it and clears the previous choice.
    for (QPushButton* button : FTabKeyButtons)
        button->setChecked(button->property("tag").toInt() == s.TabKeySpaces);
    SaveReported(QStringLiteral("Saving the Tab key setting"));
}

// The tag is a page number, not a place in the menu. The loop uses the array entries without a
// null check, so it relies on BuildStartTab having made a button for each page number.
void TSettingsPage::StartPageClick(int tag)
{
    FForm.Settings().StartPage = tag;
    for (QPushButton* button : FStartPageButtons)
        button->setChecked(button->property("tag").toInt() == tag);
    SaveReported(QStringLiteral("Saving the start page"));
}

// Only visibility changes here: a page that is hidden stays the stored start page and its button
// stays checked. Call it again when the allowed pages change.
void TSettingsPage::ShowStartPageButtons()
{
    for (int page = 0; page < piPageCount; ++page)
        if (QPushButton* button = FStartPageButtons[page])
            button->setVisible(!FForm.Tabs() || FForm.Tabs()->count() <= page || FForm.PageAllowed(page));
    // Hiding or showing buttons can change how many lines the row needs, so the columns are laid
    // out again. The pointer is tested because this can run with no columns set for the tab.
    if (FSetCols[stStart])
        FSetCols[stStart]->RelayoutSoon();
}

// ---- tab 5: Computers --------------------------------------------------------------------

void TSettingsPage::BuildComputersTab(TSettingsColumns* columns)
{
    TAppSettings& s = FForm.Settings();
    QWidget* left = columns->Left();
    AddHeading(left, QStringLiteral("Colours for possible problems"));
    FHealthBox = AddCheck(
        left, QStringLiteral("Colour possible problems in the table (amber = worth a look, red = needs attention)"),
        s.HealthColors,
        QStringLiteral("Low disk space, little memory, long offline, no BitLocker key and old Windows versions get a "
                       "soft colour in the table and a line in the details."),
        [this](bool on) {
            // The setting is stored and saved before the signal goes out, so a listener that reads
            // the settings finds the same value as the one it is handed.
            FForm.Settings().HealthColors = on;
            SaveReported(QStringLiteral("Saving settings"));
            Q_EMIT FForm.Events()->HealthColorsChanged(on);
        });
    FHealthBox->setObjectName(QStringLiteral("HealthColors"));
    // Adds a number box to the left column, so the order of the calls below is the order on the
    // page. It captures by reference, which is fine only because it is not kept after this method
    // ends.
    auto number = [&](const QString& caption, int value) {
        return AddSettingEdit(left, caption, QString::number(value));
    };
    FDiskPctEdit = number(QStringLiteral("Low disk space: less than this percent free (red at half; only while less "
                                         "than 100 GB is free)"),
                          s.HealthDiskPercent);
    FDiskGbEdit = number(QStringLiteral("Low disk space: less than this many GB free (red at half)"), s.HealthDiskGB);
    FOfflineDaysEdit = number(
        QStringLiteral("Long offline: more than this many days (red at three times as long; 0 = no colour)"),
        s.HealthOfflineDays);
    FRamWinEdit = number(QStringLiteral("Memory for Windows 10 and 11: at least this many GB (red below half)"),
                         s.HealthRamWindowsGB);
    FRamServerEdit = number(QStringLiteral("Memory for Windows Server: at least this many GB"), s.HealthRamServerGB);
    FRamOldEdit = number(QStringLiteral("Memory for older Windows (7, 8): at least this many GB"), s.HealthRamOldGB);

    QWidget* right = columns->Right();
    AddHeading(right, QStringLiteral("Remote tools"));
    FSubdomainEdit = AddSettingEdit(
        right, QStringLiteral("Syncro subdomain (the part of your Syncro address before .syncromsp.com)"),
        s.SyncroSubdomain);
    FSubdomainEdit->setObjectName(QStringLiteral("SyncroSubdomain"));
    FScreenConnectEdit = AddSettingEdit(
        right,
        QStringLiteral("ScreenConnect Cloud instance (the name before .screenconnect.com, or the full address)"),
        s.ScreenConnectServer);
    FScreenConnectEdit->setObjectName(QStringLiteral("ScreenConnectServer"));
    // Qt sends editingFinished on Enter or when the box loses focus, not at each letter, so
    // RemoteEditExit does not run on half-typed names.
    for (QLineEdit* edit : {FSubdomainEdit, FScreenConnectEdit}) {
        connect(edit, &QLineEdit::editingFinished, this, [this] { RemoteEditExit(); });
    }
    // The box is created empty even when a secret is stored, so the stored one is not put on the
    // screen. An empty box therefore does not mean that there is no secret.
    FScSecretEdit = AddSettingEdit(right,
                                   QStringLiteral("ScreenConnect RESTful API secret (the RESTfulAuthenticationSecret of "
                                                  "the RESTful API Manager extension), to read the ScreenConnect "
                                                  "machines live"),
                                   QString());
    FScSecretEdit->setObjectName(QStringLiteral("ScreenConnectSecret"));
    FScSecretEdit->setEchoMode(QLineEdit::Password);
    // Since the box starts empty, its prompt has to be set as part of building it.
    UpdateScSecretPrompt();
    QWidget* scRow = SettingsWrapRow(right, 36, 8, 8);
    QPushButton* readNow = AddButton(scRow, QStringLiteral("Read ScreenConnect now"), 190,
                                     QStringLiteral("Saves the settings, then reads the ScreenConnect machines and "
                                                    "their names now (also done every hour by itself)"));
    connect(readNow, &QPushButton::clicked, this, [this] {
        // The reading is done through a hook that may be unset; the click then does nothing.
        // Unlike the Show Syncro fields button, this handler does not call ApplySettingsPage
        // itself.
        if (SettingsHooks().ReadScreenConnectNow)
            SettingsHooks().ReadScreenConnectNow(FForm);
    });
    QPushButton* forget = AddButton(scRow, QStringLiteral("Forget secret"), 120,
                                    QStringLiteral("Removes the saved ScreenConnect secret from this computer"));
    connect(forget, &QPushButton::clicked, this, [this] {
        if (SettingsHooks().ForgetScSecret)
            SettingsHooks().ForgetScSecret(FForm);
    });
    FFieldScEdit =
        AddSettingEdit(right, QStringLiteral("Syncro custom field with the ScreenConnect GUID"), s.FieldScreenConnect);
    FFieldStEdit = AddSettingEdit(right, QStringLiteral("Syncro custom field with the Splashtop UUID"), s.FieldSplashtop);
    FFieldRdConnectEdit = AddSettingEdit(right, QStringLiteral("Syncro custom field with the RustDesk connect link"),
                                         s.FieldRustDeskConnect);
    FFieldRdIdEdit = AddSettingEdit(right, QStringLiteral("Syncro custom field with the RustDesk ID"), s.FieldRustDeskId);
    FFieldRdPasswordEdit = AddSettingEdit(right, QStringLiteral("Syncro custom field with the RustDesk password"),
                                          s.FieldRustDeskPassword);
    FFieldBitLockerEdit = AddSettingEdit(right,
                                         QStringLiteral("Syncro custom field for the BitLocker key, used only when "
                                                        "Syncro's own BitLocker data has none"),
                                         s.FieldBitLocker);
    QWidget* saveRow = SettingsWrapRow(right, 36, 0, 8);
    QPushButton* save = AddButton(saveRow, QStringLiteral("Save and test"), 140,
                                  QStringLiteral("Saves the settings above and tries the backend address"));
    connect(save, &QPushButton::clicked, this, [this] { SaveSettingsClick(); });
}

// ---- tab 6: Syncro test ----------------------------------------------------------------------

void TSettingsPage::BuildSyncroTab(QWidget* stack)
{
    // This tab puts its boxes one below the other in a single stack, not in a left and a right
    // column as the Start and Computers tabs do.
    TAppSettings& s = FForm.Settings();
    AddHeading(stack, QStringLiteral("Syncro test connection (temporary)"));
    QLabel* note = NoteLabel(
        stack,
        QStringLiteral("Until the backend runs, the app can read customers and assets straight from Syncro, using the "
                       "Syncro subdomain on the Computers tab. Sync now loads them and sets the backend address to "
                       "syncro. The token only needs Customers List/Search and View Detail, and Assets List/Search and "
                       "View Details (plus View BitLocker Recovery Key for the BitLocker key). It is saved encrypted "
                       "for this user account only."),
        QString());
    SetStackMargins(note, 0, 0, 300, 0);
    // Created empty like the ScreenConnect secret, with the typed letters masked.
    // RemoveSyncroToken clears this box as well as the stored token.
    FSyncroTokenEdit = AddSettingEdit(stack, QStringLiteral("Syncro API token"), QString());
    FSyncroTokenEdit->setObjectName(QStringLiteral("SyncroToken"));
    FSyncroTokenEdit->setEchoMode(QLineEdit::Password);
    UpdateSyncroTokenPrompt();
    FRefreshEdit = AddSettingEdit(
        stack, QStringLiteral("Refresh from Syncro every this many minutes while showing Syncro data (0 = off)"),
        QString::number(s.SyncroRefreshMinutes));
    FOnlineMinutesEdit = AddSettingEdit(
        stack,
        QStringLiteral("A computer counts as online when its Syncro agent checked in within this many minutes and "
                       "Syncro has no \"agent offline\" alert for it"),
        QString::number(s.SyncroOnlineMinutes));
    FFieldsComputerEdit = AddSettingEdit(
        stack,
        QStringLiteral("Computer for \"Show Syncro fields\": its name (for example CC2563) or Syncro asset id. Leave "
                       "empty to use the computer selected on the Computers page."),
        QString());
    auto* row = new TFlowRow(stack, 8, 4);
    SetStackMargins(row, 0, 0, 0, 12);
    QPushButton* test = AddButton(row, QStringLiteral("Test connection"), 140,
                                  QStringLiteral("Checks that Syncro accepts the token, without loading anything"));
    connect(test, &QPushButton::clicked, this, [this] { SyncroTestClick(); });
    QPushButton* sync =
        AddButton(row, QStringLiteral("Sync now"), 120, QStringLiteral("Loads all customers and computers from Syncro now"));
    connect(sync, &QPushButton::clicked, this, [this] { SyncroSyncClick(); });
    QPushButton* forget = AddButton(row, QStringLiteral("Forget token"), 120,
                                    QStringLiteral("Removes the saved Syncro token from this computer"));
    connect(forget, &QPushButton::clicked, this, [this] { RemoveSyncroToken(); });
    QPushButton* fields =
        AddButton(row, QStringLiteral("Show Syncro fields"), 280,
                  QStringLiteral("Shows the fields Syncro sends for the computer named above (never passwords or keys)"));
    // What is typed on the page is applied first, so that the hook works with the current
    // subdomain and token. The computer name is passed as it stands in the box, empty included.
    connect(fields, &QPushButton::clicked, this, [this] {
        try {
            ApplySettingsPage();
        } catch (const std::exception& e) {
            FForm.ReportError(QStringLiteral("Applying settings"), e);
            // Stops here after a failed apply. The test and sync buttons behave differently: they
            // report the error and carry on with the settings as they are.
            return;
        }
        if (SettingsHooks().ShowSyncroFields)
            SettingsHooks().ShowSyncroFields(FForm, FFieldsComputerEdit->text());
    });
}

// ---- the RMM download ----------------------------------------------------------------------

void TSettingsPage::SyncroTestClick()
{
    // Applying comes before the subdomain and token are copied below, so a token just typed is the
    // one tested. If it throws, the error is reported and the test still runs with what the
    // settings hold then.
    try {
        ApplySettingsPage();
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Applying settings"), e);
    }
    // The test and the download share this one flag, so they do not run side by side. The check
    // comes after the apply, so a click while busy still applies the page but starts nothing and
    // shows no message.
    if (FForm.SyncroBusy())
        return;
    // Copies for the background work, which runs beside the UI and must not read settings that the
    // page may be changing.
    const QString subdomain = FForm.Settings().SyncroSubdomain;
    const QString token = FForm.Settings().SyncroToken;
    FForm.SetSyncroBusy(true);
    FForm.ShowStatus(QStringLiteral("Testing the Syncro connection..."), false);
    RunInBackground(
        FForm.Alive(),
        [subdomain, token]() -> std::optional<JsonValue> {
            JsonValue result = JsonValue::Object();
            // A failure is turned into a result with ok false and a message instead of leaving the
            // work as an exception. Success and failure then reach the same handler, which clears
            // the busy flag in both cases.
            try {
                result.Add(QStringLiteral("message"), JsonValue::String(TestSyncroConnection(subdomain, token)));
                result.Add(QStringLiteral("ok"), JsonValue::Bool(true));
            } catch (const std::exception& e) {
                result.Add(QStringLiteral("message"),
                           JsonValue::String(QStringLiteral("Syncro test connection failed: ") + ExceptionMessage(e)));
                result.Add(QStringLiteral("ok"), JsonValue::Bool(false));
            }
            return result;
        },
        [this](JsonValue* result) {
            FForm.SetSyncroBusy(false);
            // The second argument marks the text as an error, so it is the opposite of ok.
            FForm.ShowStatus(JStr(result, u"message"), !JBool(result, u"ok"));
        },
        {});
}

void TSettingsPage::SyncroSyncClick()
{
    // The boxes are read only when the Settings page is in front. Started from another page, the
    // sync uses the settings as stored. A failed apply is reported and the sync goes on.
    if (FForm.Tabs() && FForm.Tabs()->currentIndex() == piSettings) {
        try {
            ApplySettingsPage();
        } catch (const std::exception& e) {
            FForm.ReportError(QStringLiteral("Applying settings"), e);
        }
    }
    if (FForm.SyncroBusy()) {
        FForm.ShowStatus(QStringLiteral("A Syncro test sync or test is already running."), false);
        return;
    }
    StartSyncroDownload(false);
}

// Starts the download in the background and leaves the ending to DownloadDone. It sets the busy
// flag without testing it, so the caller must check SyncroBusy first, as SyncroSyncClick does.
// Quiet drops the starting text, the progress texts and the closing notice, but the progress bar
// still moves and a failure is still shown.
void TSettingsPage::StartSyncroDownload(bool quiet)
{
    const QString subdomain = FForm.Settings().SyncroSubdomain;
    const QString token = FForm.Settings().SyncroToken;
    const IAlivePtr alive = FForm.Alive();
    FForm.SetSyncroBusy(true);
    if (!quiet)
        FForm.ShowStatus(QStringLiteral("Syncro test sync started..."), false);
    QProgressBar* bar = FForm.AssetProgress();
    QWidget* box = FForm.AssetBox();
    if (bar) {
        // The bar keeps its value from the last run, so it is set back before it is shown.
        bar->setValue(0);
        bar->show();
    }
    if (box && box->isHidden()) {
        // The box sits in the status row's layout, just before the version label.
        box->show();
    }
    // These pointers turn null when the form or the page is destroyed, which can happen while the
    // download is still running.
    QPointer<TMainForm> form(&FForm);
    QPointer<TSettingsPage> self(this);
    // Called from the background work, while Qt widgets may be touched only in the UI thread,
    // hence the detour through DeliverToUi. Text and percent are copied along, and the form is
    // tested when the step runs, not when it is sent.
    auto progress = [alive, form, quiet](const QString& text, int percent) {
        DeliverToUi(alive, [form, quiet, text, percent] {
            if (!form)
                return;
            if (QProgressBar* progressBar = form->AssetProgress())
                progressBar->setValue(percent);
            if (!quiet)
                form->ShowStatus(text, false);
        });
    };
    RunInBackground(
        alive,
        [subdomain, token, progress]() -> std::optional<JsonValue> {
            JsonValue result = JsonValue::Object();
            try {
                const JsonValue download = DownloadSyncroData(subdomain, token, progress);
                // The cache is written inside the same try, so ok becomes true only after the data
                // has been both downloaded and saved. A failed save is reported like a failed
                // download.
                SaveSyncroCache(download);
                int count = 0;
                int flagged = 0;
                // Counts the computers and those whose online_from is "syncro". Three computers of
                // which two carry that mark give count 3 and flagged 2. Without a computers array
                // both stay 0 and the result is still ok.
                if (const JsonValue* computers = JArr(download, u"computers")) {
                    count = computers->Count();
                    for (int i = 0; i < count; ++i)
                        if (JStr(computers->At(i), u"online_from") == QLatin1String("syncro"))
                            ++flagged;
                }
                result.Add(QStringLiteral("ok"), JsonValue::Bool(true));
                result.Add(QStringLiteral("count"), JsonValue::Number(qint64(count)));
                result.Add(QStringLiteral("flagged"), JsonValue::Number(qint64(flagged)));
                result.Add(QStringLiteral("message"), JsonValue::String(QString()));
            } catch (const std::exception& e) {
                // Starts from a fresh object, so nothing added before the exception is left beside
                // the failure entries.
                result = JsonValue::Object();
                result.Add(QStringLiteral("ok"), JsonValue::Bool(false));
                result.Add(QStringLiteral("message"),
                           JsonValue::String(QStringLiteral("Syncro test sync failed: ") + ExceptionMessage(e)));
            }
            return result;
        },
        [self, quiet](JsonValue* result) {
            if (self)
                self->DownloadDone(result, quiet);
        },
        {});
}

// Ends a download in the UI. The busy flag, the bar and its box are put back before ok is looked
// at, so a failed run leaves the form ready for the next one.
void TSettingsPage::DownloadDone(const JsonValue* result, bool quiet)
{
    FForm.SetSyncroBusy(false);
    if (QProgressBar* bar = FForm.AssetProgress())
        bar->hide();
    if (QWidget* box = FForm.AssetBox())
        box->hide();
    // Read before it is cleared, because both the failure and the success branch below need to
    // know whether this was the first load.
    const bool first = SyncroFirstLoadPending();
    ClearSyncroFirstLoadPending();
    TAppSettings& s = FForm.Settings();
    if (!JBool(result, u"ok")) {
        FForm.ShowStatus(JStr(result, u"message"), true);
        // After a failed first load the two pages are still refreshed. When a later download
        // fails, they are not refreshed from here.
        if (first) {
            FForm.RefreshComputers();
            FForm.RefreshToday();
        }
        return;
    }
    FForm.ArmListRefresh();
    FForm.SetLastRefresh(CurrentClock()->Now().toString(QStringLiteral("hh:mm")));
    // Outside server mode, a finished download makes Syncro the standalone data source. In server
    // mode, or when the backend address already is syncro, the block is skipped and the settings
    // are not saved again.
    if (!s.IsServer() && !SameTextAscii(s.BackendUrl, u"syncro")) {
        s.StandaloneData = QStringLiteral("syncro");
        // ApplyMode comes after StandaloneData is set and before the save, so that the saved
        // settings and the server link set below both reflect the new source.
        s.ApplyMode();
        SaveReported(QStringLiteral("Saving settings"));
        SetServerLink(s.IsServer(), s.ServerUrl, s.ServerToken);
        RefreshModeSection();
        FForm.UpdateConnectCovers();
    }
    // Refreshed after the possible change of source above, so the list is not loaded under the old
    // mode.
    FForm.RefreshComputers();
    // A quiet later download refreshes Today only if that page is in front. For example, with the
    // Computers page open and quiet true, only the computer list is refreshed, unless this was the
    // first load.
    if (first || !quiet || (FForm.Tabs() && FForm.Tabs()->currentIndex() == piToday))
        FForm.RefreshToday();
    if (!quiet)
        if (TWinShell* shell = FForm.Shell())
            shell->Notify(QStringLiteral("Syncro test sync done"),
                          QStringLiteral("%1 computers loaded from Syncro. Online status came from Syncro for %2 of "
                                         "them. The list of Syncro fields is in syncro-fields.txt.")
                              .arg(JInt(result, u"count"))
                              .arg(JInt(result, u"flagged")));
}

// Removes the token from the settings, the box and the saved file, then tells the rest of the
// form. A test or download already running is not stopped, as it works with its own copy of the
// token.
void TSettingsPage::RemoveSyncroToken()
{
    TAppSettings& s = FForm.Settings();
    // Clearing the field alone would write the stored protected value back.
    s.ClearSecret(TAppSettings::TSecret::SyncroToken);
    // The box is emptied too, so that a token still standing in it is not there for a later apply
    // to pick up. It may not exist yet, in which case only the stored token is removed.
    if (FSyncroTokenEdit)
        FSyncroTokenEdit->clear();
    SaveReported(QStringLiteral("Saving settings"));
    // The prompt is renewed only after the secret is cleared, so that it is worked out from the
    // new state.
    UpdateSyncroTokenPrompt();
    Q_EMIT FForm.Events()->DetailSettingsChanged();
    FForm.ShowStatus(QStringLiteral("The Syncro token was removed from this computer."), false);
}

}  // namespace pelidor
