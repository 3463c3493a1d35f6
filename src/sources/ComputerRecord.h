#pragma once
// The computer record: every computer is one JSON object (no typed class). Sources
// build the records, later stages add or rewrite members in place, and readers take
// members out with the JSON readers of core/Basics.h. This module holds the readings
// that every reader shares (status, byte counts, remote tools), the one way to rewrite
// a member, and the summary object of a computer list.
//
// Members of the list object:  "computers" (array of records), "customers" (number),
// "last_sync" (object: "status", "started_at", "finished_at", "computers_seen", "error").
//
// Members of a record (all optional; missing or null reads as the empty text):
//   "id", "syncro_id", "name", "hostname", "hostname_from", "customer_id", "customer",
//   "location", "purpose_code", "purpose", "purpose_overridden", "os", "serial", "macs",
//   "asset_type", "last_seen", "heartbeat", "last_user", "manufacturer", "model",
//   "form_factor", "agent_version", "ip", "last_boot", "cpu", "ram_bytes",
//   "disk_total_bytes", "disk_free_bytes", "online", "online_from", "status",
//   "status_before_screenconnect", "online_from_before_screenconnect",
//   "deleted_in_syncro", "not_in_syncro", "tags", "description", "syncro_notes",
//   "fields", "field_names", "remote", "bitlocker_field", "bitlocker_state",
//   "bitlocker_drives", "bitlocker_checked", "bitlocker_volumes", "bitlocker_protection",
//   "bitlocker_percent", "tpm_status", "tpm_version", "bitlocker_history_count",
//   "screenconnect_local", "sources", "presence", "screenconnect_name",
//   "screenconnect_company", "screenconnect_keys", "screenconnect_key",
//   "screenconnect_session", "match_note", "branch_tags".
// "remote" holds the booleans "syncro", "screenconnect", "splashtop", "rustdesk";
// "presence" holds "syncro" and "screenconnect", each "yes", "no" or "check".

#include "platform/Json.h"

#include <QString>

namespace pelidor {

// The remote-control tools of a record's "remote" object, in the order they are written.
enum class TRemoteTool { Syncro, ScreenConnect, Splashtop, RustDesk };
QString RemoteToolMember(TRemoteTool tool);

// The "computers" array of a list object, or nullptr when there is none.
const JsonValue* ComputersOf(const JsonValue& list);
JsonValue* ComputersOf(JsonValue& list);

// "status" when it is not empty, else "online" or "offline" from the "online" flag.
QString RecordStatus(const JsonValue& record);

// A byte count ("ram_bytes", "disk_total_bytes", "disk_free_bytes"): the member's text
// as a 64-bit integer, fallback when the text is no integer.
qint64 RecordBytes(const JsonValue& record, QStringView name, qint64 fallback = -1);

// Whether the record's "remote" object marks the tool as available; a missing object
// or member reads as false.
bool RemoteAvailable(const JsonValue& record, TRemoteTool tool);

// Rewrites a member: every member of that name is removed and the value is added at
// the end of the object.
JsonValue& ReplaceMember(JsonValue& record, const QString& name, JsonValue value);

// The summary object of a computer list (members in the order "customers",
// "computers", "online", "offline", "detecting", "without_purpose", "last_sync").
// Only elements that are objects count as computers. lastSync is copied as given.
JsonValue SummaryOf(const JsonValue& list, const JsonValue& lastSync);

// What the summary counts; "offline" is the computers neither online nor detecting.
struct TListCounts {
    qint64 Customers = 0;  // distinct "customer_id" texts
    qint64 Computers = 0;
    qint64 Online = 0;
    qint64 Detecting = 0;  // not online, "status" "detecting"
    qint64 WithoutPurpose = 0;  // empty "purpose_code"
};
// The summary object of those counts, as SummaryOf writes it.
JsonValue SummaryObject(const TListCounts& counts, const JsonValue& lastSync);

}  // namespace pelidor
