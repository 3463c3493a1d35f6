// Publishing this program to the server as the new release for everybody, the About
// section, and where the update parts join the window.

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/Startup.h"
#include "app/install/Install.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/TopBar.h"
#include "app/update/ReleaseSignature.h"
#include "app/update/Update.h"
#include "core/Api.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/Widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <mutex>

namespace pelidor {

void SetWrappedHeight(QLabel* label);

namespace {

const QString kVersion = QString::fromLatin1(ProgramVersion);
// Built from kVersion during static initialization, so it has to stay below it in this file.
const QString kPublishCaption = QStringLiteral("Publish ") + kVersion + QStringLiteral(" to everyone");

// Guards gTestProgram.
std::mutex gProgramLock;
QString gTestProgram;

// The path a test set wins over the running system's program file. The inner block lets go of the
// lock before InstallSystem is called.
QString PublishedProgram()
{
    {
        std::lock_guard<std::mutex> lock(gProgramLock);
        if (!gTestProgram.isEmpty())
            return gTestProgram;
    }
    return InstallSystem().ProgramFile();
}

// Calls back when the watched label is clicked with the left button.
class TClickFilter : public QObject {
public:
    // The parent owns the filter, so it goes away together with the object it is handed.
    TClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), FClick(std::move(click)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The release is consumed once the callback ran; other events take the normal path
            // through QObject.
            FClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FClick;
};

// Enabling does not override the tick: with true and an unticked box, the box can be used but the
// button stays off.
void SetPublishControlsEnabled(TUpdateState& state, bool enabled)
{
    state.PublishTested->setEnabled(enabled);
    state.PublishBtn->setEnabled(enabled && state.PublishTested->isChecked());
}

}  // namespace

// Builds both faces of the publish part, the "not allowed" text and the box with notes, tick and
// button, and keeps their pointers in the update state. The box starts hidden;
// RefreshPublishControls then shows the one that fits the user's rights.
void BuildPublishControls(TMainForm& form, QWidget* section)
{
    TUpdateState& state = UpdateState(form);
    state.PublishDenied = NewLabel(
        section,
        QStringLiteral("Publish this version to everyone: not allowed for you yet. Whoever runs the server can allow it "
                       "(pelidor allow-publish, see the administration manual, \"Handing out a new app version\"). "
                       "Then press Check for updates now and Publish shows here."),
        12, ThemeMutedTextColor(), false);
    state.PublishDenied->setObjectName(QStringLiteral("PublishDenied"));
    SetWrappedHeight(state.PublishDenied);
    SetStackMargins(state.PublishDenied, 0, 0, 0, 8);
    state.PublishDenied->setToolTip(QStringLiteral("The server decides who may hand out new versions to everyone"));

    auto* box = new TStackBox(section);
    box->setObjectName(QStringLiteral("PublishBox"));
    box->hide();
    state.PublishBox = box;
    QLabel* title = NewLabel(box, QStringLiteral("Publish this version to everyone"), 13, ThemeTextColor(), true);
    SetWrappedHeight(title);
    title->setToolTip(QStringLiteral(
        "Uploads this Pelidorion to the server; every Pelidorion connected to it then offers the update"));
    state.PublishNotes = new QLineEdit(box);
    state.PublishNotes->setObjectName(QStringLiteral("PublishNotes"));
    state.PublishNotes->setFixedHeight(30);
    state.PublishNotes->setMaxLength(300);
    state.PublishNotes->setPlaceholderText(
        QStringLiteral("What is new, in one line (optional; shown in the update bar)"));
    state.PublishNotes->setToolTip(QStringLiteral("Shown to everybody next to Update now"));
    SetStackMargins(state.PublishNotes, 0, 0, 0, 4);
    state.PublishTested = new QCheckBox(
        QStringLiteral("I have tried version ") + QString::fromLatin1(ProgramVersionText) + QStringLiteral(" and it works"),
        box);
    state.PublishTested->setObjectName(QStringLiteral("PublishTested"));
    state.PublishTested->setMinimumHeight(26);
    MakeWrappingCheckBox(state.PublishTested);
    state.PublishTested->setToolTip(QStringLiteral("Every Pelidorion connected to the server will offer this version"));
    SetStackMargins(state.PublishTested, 0, 0, 0, 4);
    QWidget* row = SettingsWrapRow(box, 30, 0, 8);
    // The width is rounded up, so the conversion to int does not cut off part of a pixel. The path
    // in the tooltip is the one known at build time, while PublishClick asks for it again.
    state.PublishBtn = SettingsButton(row, kPublishCaption,
                                      int(std::ceil(MeasureTextWidth(kPublishCaption, 28, 190, false))),
                                      QStringLiteral("Uploads this program file (") + PublishedProgram() +
                                          QStringLiteral(") to the server as version ") + kVersion);
    state.PublishBtn->setObjectName(QStringLiteral("PublishBtn"));
    // The box starts unticked and toggled fires on a change only, so the first state of the button
    // is set by hand.
    state.PublishBtn->setEnabled(false);
    // With box as the context object, the connections end when it is destroyed. The form is held
    // by reference and must outlive it.
    QObject::connect(state.PublishTested, &QCheckBox::toggled, box, [&form] { PublishTestedChange(form); });
    QObject::connect(state.PublishBtn, &QPushButton::clicked, box, [&form] { PublishClick(form); });
}

void RefreshPublishControls(TMainForm& form)
{
    TUpdateState& state = UpdateState(form);
    // The box and the denied text are made in the same call, so testing one pointer covers both;
    // before the section is built there is nothing to refresh.
    if (!state.PublishBox)
        return;
    state.PublishBox->setVisible(form.CanPublish());
    state.PublishDenied->setVisible(!form.CanPublish());
}

void PublishTestedChange(TMainForm& form)
{
    TUpdateState& state = UpdateState(form);
    state.PublishBtn->setEnabled(state.PublishTested->isChecked());
}

// Uploads the program file as the new release. A signed file goes out on the first press, an
// unsigned one needs a second press as confirmation. The controls are locked during the upload;
// success asks for a new tick, failure leaves tick and notes in place for another try.
void PublishClick(TMainForm& form)
{
    TUpdateState& state = UpdateState(form);
    if (!state.PublishTested || !state.PublishTested->isChecked())
        return;
    const QString exe = PublishedProgram();
    // The first press on an unsigned file just sets the flag, warns and returns; the second finds
    // the flag set and goes on.
    if (!IsTrustedSignature(exe) && !state.PublishUnsignedOk) {
        state.PublishUnsignedOk = true;
        form.LogLine(QStringLiteral("Publish ") + kVersion +
                     QStringLiteral(": this program file is not signed; asked to press again."));
        form.ShowStatus(QStringLiteral("This program file is not signed, so other computers will not start it as an "
                                       "update. Sign it first (") +
                            QString::fromLatin1(kSigningToolPath) +
                            QStringLiteral(", then start the signed copy), or press Publish again to publish it "
                                           "unsigned."),
                        true);
        return;
    }
    // The confirmation holds for one upload: the next unsigned publish, also after a failed one,
    // asks again.
    state.PublishUnsignedOk = false;
    // Trimming comes first, so surrounding blanks do not use up the 300 characters.
    const QString notes = state.PublishNotes->text().trimmed().left(300);
    form.LogLine(QStringLiteral("Publish ") + kVersion + QStringLiteral(" pressed in Settings (") + exe +
                 QStringLiteral(")."));
    // Both controls are switched off, because ticking the box again would otherwise bring the
    // button back through PublishTestedChange during the upload.
    state.PublishBtn->setEnabled(false);
    state.PublishTested->setEnabled(false);
    form.ShowStatus(QStringLiteral("Uploading Pelidorion ") + kVersion + QStringLiteral(" to the server..."), false);
    TMainForm* owner = &form;
    // The job gets its own copies of the path and the notes, so it does not have to touch the
    // widgets.
    RunApi(
        form.Settings(), form.Alive(),
        [exe, notes](TPelidorApi& api) -> std::optional<JsonValue> {
            return api.PublishRelease(exe, kVersion, notes);
        },
        [owner](JsonValue* answer) {
            TUpdateState& state = UpdateState(*owner);
            // The answer is stored just like that of an update check, so the log line and the
            // status below quote the version and size the server recorded, not the local ones.
            TakeReleaseRecord(state, answer ? *answer : JsonValue());
            owner->LogLine(QStringLiteral("Published ") + state.Version + QStringLiteral(" (") +
                           QString::number(state.Size) + QStringLiteral(" bytes)."));
            owner->ShowStatus(QStringLiteral("Published Pelidorion ") + state.Version +
                                  QStringLiteral(". Other computers offer it at their next check (at the start, then "
                                                 "about once a day)."),
                              false);
            // Unticking fires PublishTestedChange, which keeps the button off until the box is
            // ticked again.
            state.PublishTested->setChecked(false);
            state.PublishTested->setEnabled(true);
            state.PublishNotes->clear();
            RefreshUpdatesSection(*owner);
        },
        [owner](const QString& text, bool isError) {
            // A text that is no error is just shown as status; the controls stay locked because
            // the upload has not ended.
            if (!isError) {
                owner->ShowStatus(text, false);
                return;
            }
            TUpdateState& state = UpdateState(*owner);
            owner->LogLine(QStringLiteral("Publish failed: ") + text);
            owner->ShowStatus(QStringLiteral("Publishing failed: ") + text, true);
            // The box is still ticked here, so this brings the button back as well.
            SetPublishControlsEnabled(state, true);
        });
}

void BuildAboutSection(TMainForm& form, QWidget* parent)
{
    QLabel* heading = NewLabel(parent, QStringLiteral("About"), 18, ThemeTextColor(), true);
    heading->setObjectName(QStringLiteral("AboutHeading"));
    heading->setFixedHeight(36);
    // A label that is transparent for mouse events would get neither its tooltip nor clicks.
    heading->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    SetStackMargins(heading, 0, 8, 0, 0);
    heading->setToolTip(QStringLiteral("Which Pelidorion this is and where to read more about it"));

    QWidget* row = SettingsWrapRow(parent, 24, 16, 0);
    row->setObjectName(QStringLiteral("AboutRow"));
    const QString text = AboutVersionText();
    QLabel* version = NewLabel(row, text, 13, ThemeTextColor(), false);
    version->setObjectName(QStringLiteral("AboutVersion"));
    // Text width plus 16, but at least 160: a text of 200 pixels gives 216, one of 100 gives 160.
    version->setFixedWidth(std::max(160, QFontMetrics(version->font()).horizontalAdvance(text) + 16));
    version->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    version->setToolTip(QStringLiteral("The version of this Pelidorion"));
    const QString host = WebsiteHost();
    QLabel* link = NewLabel(row, host, 13, ThemeAccentColor(), false);
    link->setObjectName(QStringLiteral("AboutWebsite"));
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    // Measured with the underlined font the label really uses, by the same rule with a minimum of
    // 120.
    link->setFixedWidth(std::max(120, QFontMetrics(font).horizontalAdvance(host) + 16));
    link->setCursor(Qt::PointingHandCursor);
    link->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    link->setToolTip(QStringLiteral("Opens the Pelidorion website (") + WebsiteAddress() +
                     QStringLiteral(") in your web browser: what Pelidorion does, downloads and the user manual"));
    version->setFixedHeight(24);
    link->setFixedHeight(24);
    // The link owns the filter. The form is captured by reference and has to outlive the label.
    auto* clicks = new TClickFilter(link, [&form] { WebsiteLinkClick(form); });
    link->installEventFilter(clicks);
}

void WebsiteLinkClick(TMainForm& form)
{
    // The message includes the address, so the user can still open it by hand.
    if (!OpenUrl(WebsiteAddress()))
        form.ShowStatus(QStringLiteral("Could not open the web browser. The website is ") + WebsiteAddress(), false);
}

// Builds nothing itself: it raises the flags that switch the update parts on in the main window
// and in the settings.
void InstallUpdates()
{
    MainFormParts().Updates = true;
    SettingsParts().Updates = true;
}

namespace testing {
// An empty path makes PublishedProgram go back to the real program file.
void SetPublishedProgram(const QString& file)
{
    std::lock_guard<std::mutex> lock(gProgramLock);
    gTestProgram = file;
}
}  // namespace testing

}  // namespace pelidor
