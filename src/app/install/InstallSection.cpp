/*
 * Builds the installation part of the settings page and turns its clicks into calls to the install
 * code. BuildInstallSection reads the install state once, while building, and lays out the state
 * text, the auto start box and a wrapping row of buttons. InstallSectionButtons decides which
 * captions appear, and the caption then picks the button's width, hint and handler. The click
 * handlers log the press, start the work and show a status line when the start is reported as
 * failed. InstallSelfInstall hooks RunSelfInstallStep into the start-up and marks this section as
 * present.
 */
#include "app/install/InstallSection.h"

#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/install/Install.h"
#include "app/settings/SettingsPage.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/Widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace pelidor {

namespace {

const QString ForMe = QStringLiteral("Install for me");
const QString ForAll = QStringLiteral("Install for all users");
const QString Uninstall = QStringLiteral("Uninstall...");

void StartReported(TMainForm& form, const std::pair<bool, QString>& result)
{
    // The pair holds success and a message; success stays silent here, so the message is shown
    // only for a failure.
    if (!result.first)
        form.ShowStatus(result.second, true);
}

}  // namespace

// Example: a copy outside the install folders gets all three buttons when something is installed
// and the two install buttons when nothing is. An installed copy gets Uninstall alone, whatever
// anyInstalled says.
QStringList InstallSectionButtons(int installKind, bool anyInstalled)
{
    QStringList buttons;
    if (installKind == ikNotInstalled)
        buttons << ForMe << ForAll;
    if (installKind != ikNotInstalled || anyInstalled)
        buttons << Uninstall;
    return buttons;
}

void BuildInstallSection(TMainForm& form, QWidget* parent)
{
    QLabel* heading = NewLabel(parent, QStringLiteral("Installation"), 18, ThemeTextColor(), true);
    heading->setObjectName(QStringLiteral("InstallHeading"));
    heading->setFixedHeight(36);
    SetStackMargins(heading, 0, 8, 0, 0);

    QLabel* state = NewLabel(parent, InstallStateText(), 13, ThemeTextColor(), false);
    state->setObjectName(QStringLiteral("InstallState"));
    state->setWordWrap(true);
    state->setMinimumHeight(40);
    state->setToolTip(QStringLiteral("The version of this Pelidorion and the folder it runs from"));
    state->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* autoStart = new QCheckBox(QStringLiteral("Auto start: start Pelidorion when I log in"), parent);
    autoStart->setObjectName(QStringLiteral("AutoStartBox"));
    autoStart->setToolTip(QStringLiteral("For this user account only. Starts the installed Pelidorion (or this copy "
                                         "when it is not installed)."));
    // Set before toggled is connected: the other way round, ticking the box for an enabled auto
    // start would emit the signal and call SetAutoStart while the page is still being built.
    autoStart->setChecked(IsAutoStartOn());
    MakeWrappingCheckBox(autoStart);
    SetStackMargins(autoStart, 0, 0, 0, 8);
    QObject::connect(autoStart, &QCheckBox::toggled, autoStart, [&form](bool on) { AutoStartBoxChange(form, on); });

    QWidget* row = SettingsWrapRow(parent, 30, 16, 8);
    row->setObjectName(QStringLiteral("InstallButtons"));
    const int kind = InstallKind();
    for (const QString& caption :
         InstallSectionButtons(kind, IsInstalled(ikForYou) || IsInstalled(ikAllUsers))) {
        // The captions serve as keys, compared with the same constants InstallSectionButtons
        // returns. What matches neither install caption is handled as Uninstall, so a new button
        // needs its own case in the width, the hint and the click handler.
        const bool forMe = caption == ForMe, forAll = caption == ForAll;
        const int minimum = forMe ? 120 : forAll ? 150 : 110;
        const QString hint =
            forMe ? QStringLiteral("Copies Pelidorion to your own programs folder (no administrator rights needed)")
            : forAll ? QStringLiteral("Copies Pelidorion to ") + InstallFolder(ikAllUsers) +
                           QStringLiteral(" (asks for administrator rights)")
                     : QStringLiteral("Removes the installed Pelidorion, its application menu entry and auto start. Asks "
                                      "whether to keep your settings.");
        // Rounded up, so that a measured 120.3 gives 121 and the caption does not lose a fraction
        // of a pixel.
        const int width = int(std::ceil(MeasureTextWidth(caption, 28, minimum, false)));
        QPushButton* button = SettingsButton(row, caption, width, hint);
        // The lambda keeps a reference to the form, so the form must outlive the button.
        QObject::connect(button, &QPushButton::clicked, button, [&form, forMe, forAll] {
            if (forMe)
                InstallForMeClick(form);
            else if (forAll)
                InstallForAllClick(form);
            else
                UninstallClick(form);
        });
    }
}

void AutoStartBoxChange(TMainForm& form, bool on)
{
    const auto [ok, message] = SetAutoStart(on);
    if (!ok) {
        const QString text = QStringLiteral("Auto start could not be changed: ") + message;
        form.ShowStatus(text, true);
        form.LogLine(text);
        return;
    }
    form.ShowStatus(on ? QStringLiteral("Pelidorion now starts when you log in.")
                       : QStringLiteral("Pelidorion no longer starts when you log in."),
                    false);
}

void InstallForMeClick(TMainForm& form)
{
    form.LogLine(QStringLiteral("Install for me pressed in Settings."));
    StartReported(form, StartInstall(false));
}

void InstallForAllClick(TMainForm& form)
{
    form.LogLine(QStringLiteral("Install for all users pressed in Settings."));
    StartReported(form, StartInstall(true));
}

void UninstallClick(TMainForm& form)
{
    form.LogLine(QStringLiteral("Uninstall pressed in Settings."));
    StartReported(form, StartUninstall());
}

void InstallSelfInstall()
{
    SetInstallStep([] { return RunSelfInstallStep(); });
    SettingsParts().Install = true;
}

}  // namespace pelidor
