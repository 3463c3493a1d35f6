#pragma once
// Reading the server's BitLocker key answer ({"keys": [{"mount_point",
// "recovery_password"}, ...], "state"}) into the key text of the detail panel's key box.
// Widget-free and pure; any thread.

#include "platform/Json.h"

#include <QString>

namespace pelidor {

// The key text: one line of mount point, a blank and the trimmed password per key that
// has a password, joined by CR LF and trimmed; a single key that is the only entry
// without its mount point. lineCount gets the number of keys with a password.
QString BackendKeyText(const JsonValue& answer, int& lineCount);

}  // namespace pelidor
