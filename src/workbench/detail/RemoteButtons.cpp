/*
 * Turns a computer's record, its custom fields and the settings into the remote-control buttons of
 * the detail panel. RemoteInputOf gathers the texts, RemoteButtonsShown decides from them which
 * buttons show, RemoteStepFor turns a button number into a TRemoteStep, and RunRemoteStep is where
 * that step has its effect. TDetailPanel uses the first two to refresh the row, and for a click it
 * gathers the input again before building and running the step. The replaceable RustDesk opener is
 * the one piece of state kept here.
 */
#include "workbench/detail/RemoteButtons.h"

#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "platform/Text.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/detail/DetailTexts.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

namespace pelidor {

namespace {

// Without the colon, since it is compared with what SchemeOf returns. The comparison minds the
// case.
const QLatin1String kRustDeskScheme{"rustdesk"};

// A function's static is built on first use, so it exists whenever it is asked for. It is returned
// by reference so that SetRustDeskOpener can replace it in place.
TRustDeskOpener& RustDeskOpener()
{
    static TRustDeskOpener opener;
    return opener;
}

// An empty opener tests as false and leaves the work to xdg-open. The link travels in an argument
// list with no shell between, so a space or "&" in it stays part of the one argument. True means
// the program was started, not that it could open the link.
bool OpenRustDesk(const QString& link)
{
    if (const TRustDeskOpener& opener = RustDeskOpener())
        return opener(link);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {link});
}

// Calling an empty std::function throws, so this test is what lets the callers pass on a status
// that was never set.
void Report(const TStatusProc& status, const QString& text, bool isError)
{
    if (status)
        status(text, isError);
}

QString CouldNotOpen(const QString& description)
{
    return QStringLiteral("Could not open ") + description + QStringLiteral(". Is the program installed on this computer?");
}

}  // namespace

// The ScreenConnect and Splashtop helpers are called even without settings, then with an empty
// field name, because the ScreenConnect key can also come from the record itself.
TRemoteInput RemoteInputOf(const JsonValue* record, const QString& syncroId, const JsonValue* fields,
                           const TAppSettings* settings)
{
    TRemoteInput input;
    input.SyncroId = TrimText(syncroId);
    input.Name = JStr(record, u"name");
    // Takes a pointer to a settings member, so one lambda serves the three RustDesk fields.
    // Without settings it gives an empty text, which hides the button concerned.
    const auto field = [&](const QString TAppSettings::*name) {
        return settings ? CustomFieldValue(fields, settings->*name) : QString();
    };
    input.ScreenConnectKey = ScreenConnectKeyOf(record, fields, settings ? settings->FieldScreenConnect : QString());
    input.SplashtopUuid = SplashtopUuidOf(fields, settings ? settings->FieldSplashtop : QString());
    input.RustDeskConnect = field(&TAppSettings::FieldRustDeskConnect);
    input.RustDeskId = field(&TAppSettings::FieldRustDeskId);
    input.RustDeskPassword = field(&TAppSettings::FieldRustDeskPassword);
    return input;
}

// The array starts all false. A link button may need a setting besides its value: with a session
// key but a ScreenConnect server of only spaces, the server trims to empty and both ScreenConnect
// buttons stay hidden.
std::array<bool, RemoteButtonCount> RemoteButtonsShown(const TRemoteInput& input, const TAppSettings* settings)
{
    const bool subdomain = settings && !TrimText(settings->SyncroSubdomain).isEmpty();
    const bool server = settings && !TrimText(settings->ScreenConnectServer).isEmpty();
    const bool screenConnect = !input.ScreenConnectKey.isEmpty() && server;
    std::array<bool, RemoteButtonCount> shown{};
    shown[rbSyncro] = !input.SyncroId.isEmpty() && subdomain;
    shown[rbSyncroRemote] = !input.SyncroId.isEmpty();
    shown[rbScreenConnect] = screenConnect;
    shown[rbScreenConnectOptions] = screenConnect;
    shown[rbSplashtop] = !input.SplashtopUuid.isEmpty();
    shown[rbRustDesk] = !input.RustDeskConnect.isEmpty();
    shown[rbCopyRustDeskId] = !input.RustDeskId.isEmpty();
    shown[rbCopyRustDeskPassword] = !input.RustDeskPassword.isEmpty();
    return shown;
}

QString JoinTemplate(const QString& linkScreenConnect)
{
    QString link = TrimText(linkScreenConnect);
    // Only the lower-case copy is tested, so the template keeps its own case.
    // "[server]/Host/[value]/JOIN" loses its last 5 characters and becomes
    // "[server]/Host/[value]/JoinWithOptions".
    if (link.toLower().endsWith(QLatin1String("/join"))) {
        link.chop(5);
        return link + QStringLiteral("/JoinWithOptions");
    }
    return QStringLiteral("[server]/Host#Access///[value]/JoinWithOptions");
}

// Only describes the click; nothing is opened or copied until RunRemoteStep. A number that is no
// TRemoteButton leaves Kind at rsNothing, which does nothing when run.
TRemoteStep RemoteStepFor(int button, const TRemoteInput& input, const TAppSettings* settings)
{
    TAppSettings none;
    // Null settings are replaced by a default-built object, so the cases below need no null test.
    // It is declared first because the reference must not outlive it.
    const TAppSettings& s = settings ? *settings : none;
    // The subdomain and the asset id go into each link alike; a case passes only its template,
    // server and value, with empty texts where it has none.
    const auto link = [&](const QString& linkTemplate, const QString& server, const QString& value) {
        return BuildRemoteLink(linkTemplate, s.SyncroSubdomain, input.SyncroId, server, value);
    };
    TRemoteStep step;
    const auto copy = [&step](const QString& text, const QString& status) {
        step.Kind = TRemoteStep::rsCopy;
        step.Text = text;
        step.Status = status;
    };
    switch (button) {
    case rbSyncro:
        step.Kind = TRemoteStep::rsOpen;
        step.Link = link(s.LinkSyncroAsset, QString(), QString());
        step.Description = QStringLiteral("the Syncro page");
        break;
    case rbSyncroRemote:
        // The same link as rbSyncro, but a kind of its own, because its report also tells the user
        // what to press on the page.
        step.Kind = TRemoteStep::rsOpenSyncroPage;
        step.Link = link(s.LinkSyncroAsset, QString(), QString());
        break;
    case rbScreenConnect:
        step.Kind = TRemoteStep::rsOpen;
        step.Link = link(s.LinkScreenConnect, s.ScreenConnectServer, input.ScreenConnectKey);
        step.Description = QStringLiteral("ScreenConnect");
        break;
    case rbScreenConnectOptions:
        step.Kind = TRemoteStep::rsOpen;
        step.Link = link(JoinTemplate(s.LinkScreenConnect), s.ScreenConnectServer, input.ScreenConnectKey);
        step.Description = QStringLiteral("ScreenConnect Join with options");
        break;
    case rbSplashtop:
        // The button is hidden without a UUID, but RemoteClick reads the record and fields anew,
        // so the UUID can be gone by the time of the click. The user then gets a reason.
        if (input.SplashtopUuid.isEmpty()) {
            step.Kind = TRemoteStep::rsError;
            step.Status = QStringLiteral("This computer has no usable Splashtop UUID");
            break;
        }
        step.Kind = TRemoteStep::rsOpen;
        step.Link = link(s.LinkSplashtop, QString(), input.SplashtopUuid);
        step.Description = QStringLiteral("Splashtop");
        break;
    case rbRustDesk:
        step.Kind = TRemoteStep::rsOpenRustDesk;
        // The field's text goes in unchecked; RunRemoteStep tests its scheme, so the test holds
        // for a step from any caller.
        step.Link = input.RustDeskConnect;
        step.Description = QStringLiteral("RustDesk");
        break;
    case rbCopyRustDeskId: copy(input.RustDeskId, QStringLiteral("RustDesk ID copied")); break;
    case rbCopyRustDeskPassword:
        copy(input.RustDeskPassword, QStringLiteral("RustDesk password copied to the clipboard"));
        break;
    default: break;
    }
    return step;
}

namespace {

void ReportOpening(bool opened, const QString& description, const QString& name, const TStatusProc& status)
{
    if (opened)
        Report(status, QStringLiteral("Opening ") + description + QStringLiteral(" for ") + name + QStringLiteral("..."),
               false);
    else
        Report(status, CouldNotOpen(description), true);
}

}  // namespace

void OpenRemoteLink(const QString& link, const QString& description, const QString& name, const TStatusProc& status)
{
    ReportOpening(OpenUrl(link), description, name, status);
}

namespace testing {

// The replacement serves the whole process until the next call, so a test that sets one has to put
// an empty one back.
void SetRustDeskOpener(TRustDeskOpener opener)
{
    RustDeskOpener() = std::move(opener);
}

}  // namespace testing

// In the RustDesk case && stops at a wrong scheme, so the opener is not called and the user sees
// the same "Could not open" error as for a failed start.
void RunRemoteStep(const TRemoteStep& step, const QString& name, const TStatusProc& status)
{
    switch (step.Kind) {
    case TRemoteStep::rsNothing: break;
    case TRemoteStep::rsOpen: OpenRemoteLink(step.Link, step.Description, name, status); break;
    case TRemoteStep::rsOpenSyncroPage:
        if (OpenUrl(step.Link))
            Report(status,
                   QStringLiteral("Opened the Syncro page of ") + name +
                       QStringLiteral(". Press Remote Access there to connect."),
                   false);
        else
            Report(status, QStringLiteral("Could not open the Syncro page of ") + name + QStringLiteral("."), true);
        break;
    case TRemoteStep::rsOpenRustDesk:
        // The link is a custom field's text: only a RustDesk address reaches the desktop.
        ReportOpening(SchemeOf(step.Link) == kRustDeskScheme && OpenRustDesk(TrimText(step.Link)), step.Description,
                      name, status);
        break;
    // The status is a fixed text without the copied value, so a password does not appear on the
    // screen.
    case TRemoteStep::rsCopy:
        CopyText(step.Text);
        Report(status, step.Status, false);
        break;
    case TRemoteStep::rsError: Report(status, step.Status, true); break;
    }
}

// ---- the panel's actions row ---------------------------------------------------------------

void TDetailPanel::RefreshRemoteButtons()
{
    const TRemoteInput input = RemoteInputOf(ComputerStore().Find(FId), FSyncroId, FFields.get(), FSettings);
    const std::array<bool, RemoteButtonCount> shown = RemoteButtonsShown(input, FSettings);
    // Index i picks both the control and its flag, so the order must be that of TRemoteButton. A
    // new button needs its place in the enum, in RemoteButtonCount, in RemoteButtonsShown and
    // here.
    QWidget* const controls[RemoteButtonCount] = {FBtnSyncro,    FBtnSyncroRemote, FBtnScreenConnect,
                                                  FBtnScreenConnectOptions, FBtnSplashtop, FBtnRustDesk,
                                                  FBtnCopyRustDeskId, FBtnCopyRustDeskPassword};
    bool changed = false;
    for (int i = 0; i < RemoteButtonCount; ++i) {
        // Equal means wrong here: hidden but to be shown, or not hidden but to be hidden.
        // isHidden() tells the button's own state, while isVisible() would also be false whenever
        // a parent is hidden.
        if (controls[i] && controls[i]->isHidden() == shown[i]) {
            controls[i]->setVisible(shown[i]);
            changed = true;
        }
    }
    if (changed)
        SizeFlows();
}

void TDetailPanel::RemoteClick(int button)
{
    // A computer no longer in the store makes the click do nothing, without a report.
    const JsonValue* record = ComputerStore().Find(FId);
    if (!record)
        return;
    const TRemoteInput input = RemoteInputOf(record, FSyncroId, FFields.get(), FSettings);
    RunRemoteStep(RemoteStepFor(button, input, FSettings), input.Name, FStatus);
}

}  // namespace pelidor
