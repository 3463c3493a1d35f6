#pragma once
// The remote-control buttons of the detail panel's actions row: which of the eight show
// for the shown computer, and what a click does (the link it builds from the settings'
// templates and opens, or the value it copies).
//
// Everything is worked out from a TRemoteInput: what the computer record and its custom
// fields give, looked up by the field names of the settings. A RustDesk link is the text
// of a custom field, so it comes from outside: it is opened only when it is a
// "rustdesk:" address, the one kind this button needs. UI thread (opening and copying).

#include "core/Async.h"
#include "platform/Json.h"

#include <QString>
#include <array>
#include <functional>

namespace pelidor {

class TAppSettings;

// The controls of the actions row, in the order the panel adds them.
enum TRemoteButton {
    rbSyncro, rbSyncroRemote, rbScreenConnect, rbScreenConnectOptions, rbSplashtop, rbRustDesk,
    rbCopyRustDeskId, rbCopyRustDeskPassword
};
constexpr int RemoteButtonCount = 8;

// What the buttons need of the shown computer; every text trimmed, empty when missing.
struct TRemoteInput {
    QString SyncroId;          // the record's "syncro_id"
    QString Name;              // the record's "name"
    QString ScreenConnectKey;  // the session key (custom field, else a hexadecimal "screenconnect_session")
    QString SplashtopUuid;     // a usable Splashtop UUID
    QString RustDeskConnect;   // the custom fields named by the settings
    QString RustDeskId;
    QString RustDeskPassword;
};

// fields: the custom-fields answer of this computer (null while not loaded); settings may
// be null (no field names, no templates).
TRemoteInput RemoteInputOf(const JsonValue* record, const QString& syncroId, const JsonValue* fields,
                           const TAppSettings* settings);

// Which buttons show, indexed by TRemoteButton.
std::array<bool, RemoteButtonCount> RemoteButtonsShown(const TRemoteInput& input, const TAppSettings* settings);

// The template of "Join with options...": the ScreenConnect template with its final
// "/Join" (any case) made "/JoinWithOptions", else the fixed join template.
QString JoinTemplate(const QString& linkScreenConnect);

// What a click does.
struct TRemoteStep {
    enum TKind {
        rsNothing,
        rsOpen,            // opens Link and reports with Description
        rsOpenSyncroPage,  // opens Link, the RMM asset page, with its own texts
        rsOpenRustDesk,    // opens Link when it is a "rustdesk:" address
        rsCopy,            // copies Text and shows Status
        rsError            // shows Status as an error
    };
    TKind Kind = rsNothing;
    QString Link;
    QString Description;
    QString Text;
    QString Status;
};
TRemoteStep RemoteStepFor(int button, const TRemoteInput& input, const TAppSettings* settings);

// Carries the step out and reports through status (may be empty); name is the
// computer's name for the texts.
void RunRemoteStep(const TRemoteStep& step, const QString& name, const TStatusProc& status);

// Opens a link with the desktop (OpenUrl) and reports "Opening <description> for
// <name>..." or the error "Could not open <description>. Is the program installed on this
// computer?".
void OpenRemoteLink(const QString& link, const QString& description, const QString& name,
                    const TStatusProc& status);

// Hands a "rustdesk:" address to the desktop as it is written: xdg-open gets it as its
// one argument (a parsed URL would turn a host of digits, a RustDesk ID, into an IPv4
// address). False when it could not be started.
using TRustDeskOpener = std::function<bool(const QString& link)>;
namespace testing {
// Replaces the opener (empty: xdg-open again).
void SetRustDeskOpener(TRustDeskOpener opener);
}

}  // namespace pelidor
