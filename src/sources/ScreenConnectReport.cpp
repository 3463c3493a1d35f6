/*
 * Turns CSV session reports into one sorted JSON array of machines. The import reads the files in
 * the given order, maps header cells to column groups, and turns the data lines into rows of
 * trimmed text with a count and a latest time. The merge step then folds all rows into machines by
 * session id, by name and host, or by name alone. Because the first non-empty value mostly wins,
 * the order of files and rows affects the result. MAC addresses and times are first brought to one
 * fixed form, so that plain text comparison can find duplicates and the latest time. A bad file or
 * an empty result ends the import with an exception.
 */
#include "sources/ScreenConnectReport.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include "core/Basics.h"

#include <QFileInfo>
#include <QHash>
#include <QtNumeric>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <limits>

namespace pelidor {

// ---- text helpers -----------------------------------------------------------




namespace {

bool IsHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}



// A report exported from the remote-support console; a very large one still fits.
constexpr qint64 kMaxReportFile = 256 * 1024 * 1024;

}  // namespace

// ---- files and CSV ----------------------------------------------------------

QString ReadUtf8File(const QString& path)
{
    // When the read fails, the caller gets an EFileError with the message the reader filled in, so
    // an empty result means an empty file and not a failed one.
    QByteArray bytes;
    QString error;
    if (!ReadRegularFile(path, kMaxReportFile, bytes, &error))
        throw EFileError(error);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Invalid UTF-8 raises no error here; such bytes become replacement characters.
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in the text would become part of the first header cell, and that
    // column would then match no alias.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Counts the candidates on the first line only, outside double quotes, so a header like "Name,
// full";Host counts one semicolon and no comma. Text without any candidate gives a comma.
QChar DetectSeparator(const QString& text)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"') {
            // A doubled quote inside a quoted field flips the state twice and so leaves it as it
            // was.
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (u == u'\r' || u == u'\n')
            break;
        if (u == u',')
            ++commas;
        else if (u == u';')
            ++semicolons;
        else if (u == u'\t')
            ++tabs;
    }
    // Semicolons must beat commas outright but win a tie with tabs. One semicolon and one comma
    // give a comma; one semicolon and one tab give a semicolon.
    if (semicolons > commas && semicolons >= tabs)
        return QLatin1Char(';');
    if (tabs > commas && tabs > semicolons)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

// Walks the text once with a single quoted flag and copies whole runs of characters instead of one
// at a time. Rows may differ in length, and a blank line becomes a row with one empty field, so
// callers must check cell indexes and skip blank rows themselves.
QList<QStringList> ParseCsv(const QString& text)
{
    const char16_t separator = DetectSeparator(text).unicode();
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = data[i].unicode();
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, two double quotes stand for one: "a""b" gives a"b. A single one
                // closes the quoted part.
                if (i + 1 < n && data[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    i += 2;
                } else {
                    quoted = false;
                    ++i;
                }
                continue;
            }
            // Everything up to the next double quote belongs to the field.
            qsizetype j = i + 1;
            while (j < n && data[j] != QLatin1Char('"'))
                ++j;
            field.append(data + i, j - i);
            i = j;
            continue;
        }
        // A quote opens a quoted part anywhere in a field, not just at its start, so ab"c,d" is
        // read as the one field abc,d.
        if (c == u'"') {
            quoted = true;
            ++i;
        } else if (c == separator) {
            row.append(field);
            field.clear();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one line end; a lone CR or LF also ends the row. Without the
            // double step, each CR LF would add a blank row.
            i += (c == u'\r' && i + 1 < n && data[i + 1] == QLatin1Char('\n')) ? 2 : 1;
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
        } else {
            // A run of ordinary characters.
            qsizetype j = i + 1;
            while (j < n) {
                const char16_t d = data[j].unicode();
                if (d == u'"' || d == separator || d == u'\r' || d == u'\n')
                    break;
                ++j;
            }
            field.append(data + i, j - i);
            i = j;
        }
    }
    // Keeps a last line that has no line end. With "a," the row already holds one field, so the
    // empty second field is added too; text that ends in a line break adds no extra row.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// The position in the table is the group number, so the entries must stay in the order of the
// group constants. Within a group the earlier alias has priority. Aliases must be lower case,
// because they are compared with lower-cased header cells. A group out of range gets an empty
// list.
const QStringList& ReportGroupAliases(int group)
{
    static const std::array<QStringList, kReportGroupCount> aliases = {
        QStringList{QStringLiteral("sessionid"), QStringLiteral("session id")},
        QStringList{QStringLiteral("name"), QStringLiteral("sessionname"), QStringLiteral("session name")},
        QStringList{QStringLiteral("customproperty1"), QStringLiteral("company")},
        QStringList{QStringLiteral("customproperty2"), QStringLiteral("location")},
        QStringList{QStringLiteral("guestmachinename"), QStringLiteral("machine name"), QStringLiteral("machinename")},
        QStringList{QStringLiteral("guestmachinedomain")},
        QStringList{QStringLiteral("guestoperatingsystemname")},
        QStringList{QStringLiteral("guestoperatingsystemversion")},
        QStringList{QStringLiteral("guestprocessorname")},
        QStringList{QStringLiteral("guestsystemmemorytotalmegabytes")},
        QStringList{QStringLiteral("count")},
        QStringList{QStringLiteral("guestmachineserialnumber"), QStringLiteral("machineserialnumber"),
                    QStringLiteral("serialnumber"), QStringLiteral("serial number")},
        QStringList{QStringLiteral("guesthardwarenetworkaddress"), QStringLiteral("hardwarenetworkaddress"),
                    QStringLiteral("macaddress"), QStringLiteral("mac address")},
        QStringList{QStringLiteral("isguestconnected"), QStringLiteral("guestconnected")},
    };
    static const QStringList none;
    return group >= 0 && group < kReportGroupCount ? aliases[size_t(group)] : none;
}

// Several columns of one report may pass this test; the import keeps the latest time among them.
// The last case takes names such as GuestLastBootTime, with anything between the two ends.
bool IsSeenColumn(const QString& header)
{
    const QString h = AsciiLower(TrimText(header));
    return h.contains(QLatin1String("lastactivity")) || h.contains(QLatin1String("lastconnect"))
        || h.contains(QLatin1String("lastseen")) || h.contains(QLatin1String("infoupdate"))
        || (h.startsWith(QLatin1String("guestlast")) && h.endsWith(QLatin1String("time")));
}

// ---- MAC keys -----------------------------------------------------------------

QString NormalizeMac(const QString& text)
{
    // Characters that are not hexadecimal digits are skipped, whatever they are, so
    // 00-1a-2b-3c-4d-5e and 001a.2b3c.4d5e both become 001A2B3C4D5E.
    QString key;
    key.reserve(12);
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= u'a' && u <= u'f')
            u -= 32;
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F'))
            key += QChar(u);
        // A thirteenth digit means the text is not a single six-byte address, so it gives no key
        // instead of a cut one.
        if (key.size() > 12)
            return {};
    }
    // All zeros and all F (the broadcast address) identify no machine; as keys they would make
    // unrelated machines look alike.
    if (key.size() != 12 || key == QLatin1String("000000000000") || key == QLatin1String("FFFFFFFFFFFF"))
        return {};
    return key;
}

namespace {

void AddMac(const QString& candidate, QStringList& macs)
{
    const QString key = NormalizeMac(candidate);
    if (!key.isEmpty() && !macs.contains(key))
        macs.append(key);
}

// Whether text[i..i+17) reads as six hexadecimal pairs joined by ":" or "-".
bool IsSeparatedMacAt(const QString& text, qsizetype i)
{
    // The caller must make sure that 17 characters follow from i: six pairs and five separators.
    // The indexes are not checked here, and the two separators may be mixed.
    for (int part = 0; part < 6; ++part) {
        const qsizetype p = i + part * 3;
        if (!IsHex(text[p]) || !IsHex(text[p + 1]))
            return false;
        if (part < 5 && text[p + 2] != QLatin1Char(':') && text[p + 2] != QLatin1Char('-'))
            return false;
    }
    return true;
}

// The MACs written with ":" or "-" between the byte pairs (not inside a longer run of
// hexadecimal digits); when there are none and splitting is allowed, the parts of the
// text between blanks, ",", ";", "|" and tabs.
void CollectMacs(const QString& text, bool allowSplit, QStringList& macs)
{
    bool matched = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 17 <= n;) {
        // The neighbours on both sides must not be hexadecimal digits. The tests for the start and
        // the end of the text come first, so that neither index leaves the text.
        if ((i == 0 || !IsHex(text[i - 1])) && (i + 17 == n || !IsHex(text[i + 17])) && IsSeparatedMacAt(text, i)) {
            // Set even when AddMac rejects the address, so a text holding just 00:00:00:00:00:00
            // is not split into parts afterwards.
            matched = true;
            AddMac(text.mid(i, 17), macs);
            // Continues behind the match, so its pairs cannot serve in a second, overlapping
            // address.
            i += 17;
        } else {
            ++i;
        }
    }
    if (matched || !allowSplit)
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        // A blank is assumed behind the end, which closes the last part without a second copy of
        // the code below.
        const char16_t c = i < n ? text[i].unicode() : u' ';
        if (c == u' ' || c == u',' || c == u';' || c == u'|' || c == u'\t') {
            // Neighbouring separators leave an empty part, which is skipped. The parts go through
            // NormalizeMac, so words without exactly twelve hexadecimal digits drop out.
            if (i > start)
                AddMac(text.mid(start, i - start), macs);
            start = i + 1;
        }
    }
}

// Walks the tree and collects from strings only. Addresses with separators are taken from any
// string; bare ones such as 001A2B3C4D5E count only where macMember is set.
void CollectJsonMacs(const JsonValue& value, int level, bool macMember, QStringList& macs)
{
    // The root is level 0, so values nested more than six levels down are ignored, which also
    // bounds the recursion.
    if (level > 6)
        return;
    switch (value.Kind()) {
    case JsonKind::Object:
        // The flag is set anew from each member's own name, while array elements inherit it: in
        // {"macs":["001A2B3C4D5E"]} the string is still allowed to be split.
        for (int i = 0; i < value.Count(); ++i)
            CollectJsonMacs(value.At(i), level + 1, AsciiLower(value.NameAt(i)).contains(QLatin1String("mac")), macs);
        break;
    case JsonKind::Array:
        for (int i = 0; i < value.Count(); ++i)
            CollectJsonMacs(value.At(i), level + 1, macMember, macs);
        break;
    case JsonKind::String:
        CollectMacs(value.Text(), macMember, macs);
        break;
    default:
        break;
    }
}

}  // namespace

// Keeps the order of first appearance and drops repeats. The result is itself valid input: its
// comma-separated bare keys are read back by the splitting step, which is how a machine's list
// grows row by row.
QString JoinMacs(const QString& first, const QString& second)
{
    QStringList macs;
    CollectMacs(first, true, macs);
    CollectMacs(second, true, macs);
    return macs.join(QLatin1Char(','));
}

QString MacsFromJson(const JsonValue& value)
{
    QStringList macs;
    CollectJsonMacs(value, 0, false, macs);
    return macs.join(QLatin1Char(','));
}

// ---- times --------------------------------------------------------------------

QString UtcTimeText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    // The fixed width, with milliseconds and Z always present, makes text order equal time order
    // for four-digit years. The comparisons of last-seen times rely on that.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// A time without a zone is taken as UTC, not as local time. Missing parts count as zero, so a date
// alone means midnight. Anything that does not fit the pattern or the calendar gives an invalid
// value.
QDateTime ParseIsoAsUtc(const QString& text)
{
    // One pattern object per thread: the live read parses its times on a worker.
    thread_local const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = re.match(TrimText(text));
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    int msec = 0;
    // Pads and cuts the fraction to three digits: "5" becomes 500, and "1234567" becomes 123
    // without rounding.
    if (m.hasCaptured(7))
        msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return {};
    // The offset is in seconds east of UTC. For "+05:30" the digits are 0530, so it is 5 * 3600 +
    // 30 * 60 = 19800; 12:00 at that offset becomes 06:30 UTC.
    int offset = 0;
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return {};
        offset = (hours * 3600 + minutes * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
    }
    const QDateTime result(date, time, Qt::OffsetFromUTC, offset);
    return result.isValid() ? result.toUTC() : QDateTime();
}

namespace {

// The United States form: M/d/yyyy with an optional time h:mm[:ss[.zzz]] and AM/PM.
QDateTime ParseUsTime(const QString& text)
{
    thread_local const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?(?:\s*([AaPp][Mm]))?)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return {};
    // Without AM or PM the hour is read on the 24-hour clock, and the QTime check below rejects
    // values such as 25.
    int hour = m.captured(4).toInt();
    const QString half = m.captured(8).toUpper();
    if (!half.isEmpty()) {
        // With AM or PM only 1 to 12 are valid hours. 12:05 AM becomes 00:05, 12:05 PM stays, and
        // 1:05 PM becomes 13:05.
        if (hour < 1 || hour > 12)
            return {};
        if (half == QLatin1String("AM") && hour == 12)
            hour = 0;
        else if (half == QLatin1String("PM") && hour < 12)
            hour += 12;
    }
    const int msec = m.hasCaptured(7) ? (m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return {};
    // This form carries no zone, so it is read as UTC, like an ISO time without one.
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

QString NormalizeReportTime(const QString& text)
{
    const QString t = TrimText(text);
    if (t.isEmpty())
        return {};
    // The two forms cannot be confused, since one needs dashes and the other slashes. Text that
    // fits neither gives an empty result, which sorts before every real time.
    QDateTime when = ParseIsoAsUtc(t);
    if (!when.isValid())
        when = ParseUsTime(t);
    return UtcTimeText(when);
}

// ---- machines -----------------------------------------------------------------

JsonValue* FindMachineByKey(JsonValue* machines, const QString& key)
{
    // The cast only restores the access the caller already had, as the array came in through a
    // non-const pointer.
    return const_cast<JsonValue*>(FindMachineByKey(static_cast<const JsonValue*>(machines), key));
}

// Searches from the front and compares exactly, including case. MergeRows lower-cases the ids,
// names and hosts it puts into keys, so callers must do the same. Gives null for a missing array
// or an unknown key.
const JsonValue* FindMachineByKey(const JsonValue* machines, const QString& key)
{
    if (!machines || !machines->IsArray())
        return nullptr;
    for (int i = 0; i < machines->Count(); ++i) {
        const JsonValue& m = machines->At(i);
        if (m.IsObject() && JStr(m, u"key") == key)
            return &m;
    }
    return nullptr;
}

// Fills gaps and seldom overwrites: most members keep their first non-empty value, while MAC
// addresses and companies accumulate and the last-seen time moves only forward. Empty row values
// change nothing. The session count is left to the caller.
void ApplyRowToMachine(JsonValue& machine, const TReportRow& row)
{
    static const std::pair<const char16_t*, int> firstWins[] = {
        {u"name", rgName},         {u"host", rgHost}, {u"session_id", rgSessionId}, {u"location", rgLocation},
        {u"domain", rgDomain},     {u"cpu", rgProcessor}, {u"serial", rgSerial},
    };
    for (const auto& [member, group] : firstWins) {
        const QString& value = row.Values[size_t(group)];
        const QString name = QString::fromUtf16(member);
        if (!value.isEmpty() && JStr(machine, name).isEmpty())
            machine.Set(name, JsonValue::String(value));
    }

    const QString& connected = row.Values[rgConnected];
    if (!connected.isEmpty() && JStr(machine, u"online").isEmpty()) {
        // Any other non-empty text, including unknown words, counts as "no".
        const bool yes = SameTextAscii(connected, QStringLiteral("yes")) || SameTextAscii(connected, QStringLiteral("true"))
            || connected == QLatin1String("1");
        machine.Set(QStringLiteral("online"), JsonValue::String(yes ? QStringLiteral("yes") : QStringLiteral("no")));
    }

    const QString& mac = row.Values[rgMac];
    if (!mac.isEmpty())
        machine.Set(QStringLiteral("macs"), JsonValue::String(JoinMacs(JStr(machine, u"macs"), mac)));

    const QString& osName = row.Values[rgOsName];
    // The version is used only together with a name from the same row, so name and version of
    // different rows never mix.
    if (!osName.isEmpty() && JStr(machine, u"os").isEmpty()) {
        QString os = TrimText(osName);
        if (!row.Values[rgOsVersion].isEmpty())
            os += QLatin1Char(' ') + row.Values[rgOsVersion];
        machine.Set(QStringLiteral("os"), JsonValue::String(os));
    }

    qint32 ram = 0;
    // A stored 0 counts as unknown; text that is not a positive number is ignored.
    if (TextToInt32(row.Values[rgMemoryMb], ram) && ram > 0 && JInt(machine, u"ram_mb") == 0)
        machine.Set(QStringLiteral("ram_mb"), JsonValue::Number(qint64(ram)));

    const QString& company = row.Values[rgCompany];
    if (!company.isEmpty()) {
        const QString current = JStr(machine, u"company");
        // Different companies are joined with " / ", the form CompanyFits expects. Whole parts are
        // compared, so "North" is still added to "Northwind".
        if (current.isEmpty())
            machine.Set(QStringLiteral("company"), JsonValue::String(company));
        else if (!current.split(QStringLiteral(" / ")).contains(company))
            machine.Set(QStringLiteral("company"), JsonValue::String(current + QStringLiteral(" / ") + company));
    }

    // Compares as text, which works because both sides come in the fixed form of UtcTimeText.
    if (!row.Seen.isEmpty() && row.Seen > JStr(machine, u"last_seen"))
        machine.Set(QStringLiteral("last_seen"), JsonValue::String(row.Seen));
}

// Works in two passes. Rows with a session id or host build the machines first, and only then are
// rows with just a name spread over them, so a name-only row finds its machines wherever it stands
// in the files.
JsonValue MergeRows(const std::vector<TReportRow>& rows)
{
    std::vector<JsonValue> machines;
    // Holds positions and not pointers, because the vector moves its elements when it grows. For
    // the same reason a reference from findOrAdd is good only until the next machine is added.
    QHash<QString, size_t> byKey;

    auto findOrAdd = [&](const QString& key) -> JsonValue& {
        const auto it = byKey.constFind(key);
        if (it != byKey.constEnd())
            return machines[*it];
        JsonValue machine = JsonValue::Object();
        machine.Add(QStringLiteral("key"), JsonValue::String(key));
        machine.Add(QStringLiteral("sessions"), JsonValue::Number(qint64(0)));
        byKey.insert(key, machines.size());
        machines.push_back(std::move(machine));
        return machines.back();
    };
    // A sum past the largest count stays there, where every reader of "sessions" can read it.
    auto addSessions = [](JsonValue& machine, qint32 count) {
        qint32 sum = 0;
        if (qAddOverflow(JInt(machine, u"sessions"), count, &sum))
            sum = std::numeric_limits<qint32>::max();
        machine.Set(QStringLiteral("sessions"), JsonValue::Number(qint64(sum)));
    };

    for (const TReportRow& row : rows) {
        const QString& id = row.Values[rgSessionId];
        const QString& host = row.Values[rgHost];
        if (id.isEmpty() && host.isEmpty())
            continue;
        // The prefix keeps the kinds of key apart. Without an id, name and host together form the
        // key, so PC1 with the session names A and B gives two machines.
        const QString key = !id.isEmpty()
            ? QStringLiteral("id:") + AsciiLower(id)
            : QStringLiteral("host:") + AsciiLower(row.Values[rgName]) + QLatin1Char('|') + AsciiLower(host);
        JsonValue& machine = findOrAdd(key);
        addSessions(machine, row.Count);
        ApplyRowToMachine(machine, row);
    }

    // Rows with only a name join every machine of that name.
    QHash<QString, std::vector<size_t>> byName;
    // Built after the first pass, when the names are settled. Several machines may share a name,
    // so each entry is a list.
    for (size_t i = 0; i < machines.size(); ++i) {
        const QString name = JStr(machines[i], u"name");
        if (!name.isEmpty())
            byName[AsciiLower(name)].push_back(i);
    }
    for (const TReportRow& row : rows) {
        if (!row.Values[rgSessionId].isEmpty() || !row.Values[rgHost].isEmpty())
            continue;
        const QString& name = row.Values[rgName];
        if (name.isEmpty())
            continue;
        const QString lower = AsciiLower(name);
        const auto it = byName.constFind(lower);
        if (it != byName.constEnd()) {
            for (const size_t i : *it) {
                JsonValue& machine = machines[i];
                ApplyRowToMachine(machine, row);
                // The row's count only fills a missing one. A machine with 3 sessions stays at 3
                // when a name-only row brings 5.
                if (JInt(machine, u"sessions") == 0)
                    machine.Set(QStringLiteral("sessions"), JsonValue::Number(qint64(row.Count)));
            }
        } else {
            const QString key = QStringLiteral("name:") + lower;
            const bool isNew = !byKey.contains(key);
            JsonValue& machine = findOrAdd(key);
            addSessions(machine, row.Count);
            ApplyRowToMachine(machine, row);
            // Registers the new machine by name, so the next name-only row with that name takes
            // the branch above instead of making another.
            if (isNew)
                byName[lower].push_back(byKey.value(key));
        }
    }

    if (machines.empty())
        throw EScreenConnectReport(QStringLiteral("No machines found in the files."));

    std::vector<std::pair<QString, QString>> sortKeys;
    sortKeys.reserve(machines.size());
    for (JsonValue& machine : machines) {
        if (JInt(machine, u"sessions") < 1)
            machine.Set(QStringLiteral("sessions"), JsonValue::Number(qint64(1)));
        // The sort texts are copied out beforehand, so the comparisons need not look them up in
        // the JSON again.
        sortKeys.emplace_back(JStr(machine, u"company"), JStr(machine, u"name"));
    }
    std::vector<size_t> order(machines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts positions by company, then name, ignoring ASCII case. Being stable, it keeps machines
    // with equal texts in the order they were first met.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byCompany = CompareTextAscii(sortKeys[a].first, sortKeys[b].first);
        if (byCompany != 0)
            return byCompany < 0;
        return CompareTextAscii(sortKeys[a].second, sortKeys[b].second) < 0;
    });

    JsonValue result = JsonValue::Array();
    // Each position occurs once in the order, so no machine is moved from twice.
    for (const size_t i : order)
        result.Append(std::move(machines[i]));
    return result;
}

// ---- import -------------------------------------------------------------------

JsonValue ImportScreenConnectReports(const QStringList& paths)
{
    std::vector<TReportRow> rows;
    for (const QString& path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        // One file that cannot be read or used ends the whole import; rows of earlier files are
        // not returned.
        const QList<QStringList> table = ParseCsv(ReadUtf8File(path));
        if (table.isEmpty())
            throw EScreenConnectReport(fileName + QStringLiteral(" is empty."));

        QStringList header;
        for (const QString& cell : table.first())
            header.append(AsciiLower(TrimText(cell)));
        std::array<int, kReportGroupCount> columns;
        // -1 marks a group the file has no column for; its values stay empty in the rows.
        columns.fill(-1);
        for (int group = 0; group < kReportGroupCount; ++group) {
            for (const QString& alias : ReportGroupAliases(group)) {
                // The aliases are tried in order, so "name" wins over "session name" even when the
                // latter stands further left.
                const int column = int(header.indexOf(alias));
                if (column >= 0) {
                    columns[size_t(group)] = column;
                    break;
                }
            }
        }
        // One of these two columns is enough, because a row needs a name or a host to be kept.
        if (columns[rgName] < 0 && columns[rgHost] < 0)
            throw EScreenConnectReport(fileName
                                       + QStringLiteral(" is not a ScreenConnect report: it has no Name or GuestMachineName column."));
        std::vector<int> seenColumns;
        for (int c = 0; c < header.size(); ++c)
            if (IsSeenColumn(header[c]))
                seenColumns.push_back(c);

        for (qsizetype r = 1; r < table.size(); ++r) {
            const QStringList& cells = table[r];
            const bool hasText = std::any_of(cells.begin(), cells.end(),
                                             [](const QString& cell) { return !TrimText(cell).isEmpty(); });
            if (!hasText)
                continue;
            TReportRow row;
            for (int group = 0; group < kReportGroupCount; ++group) {
                const int c = columns[size_t(group)];
                // Rows may be shorter than the header; the cells they lack stay empty.
                if (c >= 0 && c < cells.size())
                    row.Values[size_t(group)] = TrimText(cells[c]);
            }
            for (const int c : seenColumns) {
                if (c >= cells.size())
                    continue;
                const QString seen = NormalizeReportTime(cells[c]);
                // Unreadable times come back empty and are never greater, so they cannot replace a
                // real one.
                if (seen > row.Seen)
                    row.Seen = seen;
            }
            qint32 count = 0;
            // A missing, unreadable or non-positive count stands for one session.
            row.Count = TextToInt32(row.Values[rgCount], count) && count >= 1 ? count : 1;
            // A row with only a session id is dropped, as nothing would name the machine.
            if (!row.Values[rgName].isEmpty() || !row.Values[rgHost].isEmpty())
                rows.push_back(std::move(row));
        }
    }
    return MergeRows(rows);
}

}  // namespace pelidor
