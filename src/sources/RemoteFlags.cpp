/*
 * Decides which remote tools reach a computer and stores the answer as four booleans in the
 * record's "remote" object. AddRemoteFlags reads the configured names once per answer, turns each
 * record's "field_names" into a small fields object and hands it to SetRemoteFlags, which tests it
 * through HasFieldValue. A record that already has "remote" is passed over, so a second run over
 * the same answer changes nothing.
 */
#include "sources/RemoteFlags.h"
#include "platform/Text.h"

#include "core/Basics.h"
#include "platform/Env.h"
#include "platform/IniFile.h"
#include "sources/ComputerRecord.h"

namespace pelidor {

const QString kSplashtopLinkField = QStringLiteral("Splashtop UUID (Syncro link)");


TRemoteFieldNames ReadRemoteFieldNames()
{
    TRemoteFieldNames names;
    // Each read passes the present value as its default, so a missing entry keeps it. If a read
    // throws, the names read before it stay in force.
    try {
        const IniFile ini(Env::AppConfigFolder() + QStringLiteral("/settings.ini"));
        const QString section = QStringLiteral("Remote");
        names.ScreenConnect = ini.ReadString(section, QStringLiteral("FieldScreenConnect"), names.ScreenConnect);
        names.Splashtop = ini.ReadString(section, QStringLiteral("FieldSplashtop"), names.Splashtop);
        names.RustDeskConnect = ini.ReadString(section, QStringLiteral("FieldRustDeskConnect"), names.RustDeskConnect);
        names.RustDeskId = ini.ReadString(section, QStringLiteral("FieldRustDeskId"), names.RustDeskId);
    } catch (const std::exception&) {
        // An unreadable settings file keeps the defaults.
    }
    return names;
}

bool HasFieldValue(const JsonValue* fields, const QString& name)
{
    if (!fields || !fields->IsObject())
        return false;
    const QString wanted = TrimText(name);
    if (wanted.isEmpty())
        return false;
    // The search goes on after a blank value, because a later member may bear the same name and
    // hold one.
    for (int i = 0; i < fields->Count(); ++i) {
        if (!SameTextAscii(TrimText(fields->NameAt(i)), wanted))
            continue;
        if (!TrimText(fields->At(i).Text()).isEmpty())
            return true;
    }
    return false;
}

void SetRemoteFlags(JsonValue& record, const JsonValue* fields, const TRemoteFieldNames& names)
{
    JsonValue remote = JsonValue::Object();
    remote.Add(QStringLiteral("syncro"), JsonValue::Bool(!JStr(record, u"syncro_id").isEmpty()));
    const bool screenConnect =
        HasFieldValue(fields, names.ScreenConnect) || !JStr(record, u"screenconnect_session").isEmpty();
    remote.Add(QStringLiteral("screenconnect"), JsonValue::Bool(screenConnect));
    remote.Add(QStringLiteral("splashtop"),
               JsonValue::Bool(HasFieldValue(fields, names.Splashtop) || HasFieldValue(fields, kSplashtopLinkField)));
    remote.Add(QStringLiteral("rustdesk"), JsonValue::Bool(HasFieldValue(fields, names.RustDeskConnect) ||
                                                           HasFieldValue(fields, names.RustDeskId)));
    ReplaceMember(record, QStringLiteral("remote"), std::move(remote));
}

void AddRemoteFlags(JsonValue& answer)
{
    JsonValue* computers = ComputersOf(answer);
    if (!computers)
        return;
    const TRemoteFieldNames names = ReadRemoteFieldNames();
    for (int i = 0; i < computers->Count(); ++i) {
        JsonValue& record = computers->At(i);
        if (!record.IsObject() || record.Find(u"remote"))
            continue;
        // Only names arrive here, so each gets the dummy value "x"; HasFieldValue would reject a
        // blank one.
        JsonValue fields = JsonValue::Object();
        if (const JsonValue* fieldNames = JArr(record, u"field_names")) {
            for (int k = 0; k < fieldNames->Count(); ++k) {
                const QString text = fieldNames->At(k).Text();
                if (!TrimText(text).isEmpty())
                    fields.Add(text, JsonValue::String(QStringLiteral("x")));
            }
        }
        SetRemoteFlags(record, &fields, names);
        // Repeats until nothing is left to remove, so repeated members of that name go too.
        while (record.Remove(u"field_names")) {
        }
    }
}

}  // namespace pelidor
