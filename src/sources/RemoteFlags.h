#pragma once
// Remote-control flags: which remote tools (Syncro remote, ScreenConnect, Splashtop,
// RustDesk) reach a computer, decided once when a computer list arrives and kept in
// the record's "remote" object. The decision looks at the RMM id, the ScreenConnect
// session and the names of the custom fields that hold a value, compared with the
// four field names configured in settings.ini [Remote].

#include "platform/Json.h"

#include <QString>

namespace pelidor {

// The configured custom-field names.
struct TRemoteFieldNames {
    QString ScreenConnect = QStringLiteral("ScreenConnect GUID");
    QString Splashtop = QStringLiteral("Splashtop UUID");
    QString RustDeskConnect = QStringLiteral("RustDesk Connect");
    QString RustDeskId = QStringLiteral("RustDesk ID");
};

// The field the RMM builder fills with the UUID of a Splashtop link; counts for Splashtop.
extern const QString kSplashtopLinkField;

// The four names of settings.ini [Remote], each with its default; a file that cannot
// be read keeps the defaults.
TRemoteFieldNames ReadRemoteFieldNames();

// Whether the custom-fields object (may be null or not an object) has a member whose
// trimmed name equals the trimmed name (ASCII letters without regard to case) and
// whose value is not blank. A blank name never matches.
bool HasFieldValue(const JsonValue* fields, const QString& name);

// Replaces the record's "remote" object with one built from its "syncro_id", its
// "screenconnect_session" and the custom fields.
void SetRemoteFlags(JsonValue& record, const JsonValue* fields, const TRemoteFieldNames& names);

// Gives every record of the answer's "computers" that has no "remote" its flags,
// built from the record's "field_names" (which is then removed).
void AddRemoteFlags(JsonValue& answer);

}  // namespace pelidor
