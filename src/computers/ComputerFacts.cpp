/*
 * Turns the loosely filled fields of a computer record into the short texts that tables, hints and
 * search show. Stored values win where present; otherwise ordered substring tests guess an answer,
 * so the order of those tests is part of the result. BitLocker labels build on one another: the
 * yes/no answer decides whether a key counts as missing. ForEachSearchValue gathers the members
 * and derived texts area by area, and SearchTextOf joins and folds them into one string to match
 * against.
 */
#include "computers/ComputerFacts.h"
#include "platform/Text.h"

#include "core/Basics.h"
#include "platform/DateTime.h"
#include "sources/ComputerRecord.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <initializer_list>

namespace pelidor {

namespace {


QString Lower(const QString& text)
{
    return QLocale().toLower(text);
}

// The comparison is case-sensitive, so callers pass lowered text and the parts must be written in
// lower case.
bool ContainsAny(const QString& text, std::initializer_list<const char16_t*> parts)
{
    for (const char16_t* part : parts)
        if (text.contains(QStringView(part)))
            return true;
    return false;
}

// The first two words (split at blanks) joined by one blank; the text itself when it
// has fewer than two words.
QString FirstTwoWords(const QString& text)
{
    const QList<QStringView> words = QStringView(text).split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return text;
    return words[0].toString() + QLatin1Char(' ') + words[1].toString();
}

// ASCII digits only, unlike QChar::isDigit, which also accepts digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}


QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

}  // namespace

// ---- search areas -----------------------------------------------------------

QString SearchAreaCaptions(TSearchArea area)
{
    switch (area) {
    case TSearchArea::saName: return QStringLiteral("Name");
    case TSearchArea::saCustomer: return QStringLiteral("Customer");
    case TSearchArea::saLocation: return QStringLiteral("Location");
    case TSearchArea::saStatus: return QStringLiteral("Status");
    case TSearchArea::saOS: return QStringLiteral("OS");
    case TSearchArea::saCpu: return QStringLiteral("CPU");
    case TSearchArea::saRam: return QStringLiteral("RAM");
    case TSearchArea::saDisk: return QStringLiteral("Disk");
    case TSearchArea::saSerial: return QStringLiteral("Serial");
    case TSearchArea::saTags: return QStringLiteral("Tags");
    case TSearchArea::saDescription: return QStringLiteral("Description and notes");
    case TSearchArea::saLastUser: return QStringLiteral("Last user");
    case TSearchArea::saOther: return QStringLiteral("Other details");
    case TSearchArea::saHostname: return QStringLiteral("Hostname");
    case TSearchArea::saBranchTags: return QStringLiteral("Branch tags");
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new area lacks its caption.
    return {};
}

// Each area adds 1 shifted by its ordinal: saName (0) and saOS (4) give 1 + 16 = 17. Reordering
// the enumeration would change the meaning of stored numbers.
int SearchAreasToInt(TSearchAreas areas)
{
    return int(areas.Bits() & TSearchAreas::AllBits);
}

// An empty set does not survive a round trip: it is stored as 0 and comes back as every area.
TSearchAreas SearchAreasFromInt(int value)
{
    if (value <= 0)
        return AllSearchAreas;
    // FromBits drops bits above 14, so 32768 leaves nothing and also yields every area, while
    // 32769 yields saName alone.
    const TSearchAreas areas = TSearchAreas::FromBits(quint32(value));
    return areas.IsEmpty() ? AllSearchAreas : areas;
}

// ---- presence and remote tools --------------------------------------------

const TPresenceSource PresenceSources[2] = {{u"syncro", u"Syncro"}, {u"screenconnect", u"ScreenConnect"}};

QString RemoteToolKey(int index)
{
    // The range test must come before the cast, since RemoteToolMember should only get one of the
    // known tools.
    if (index < 0 || index >= RemoteToolCount)
        return {};
    return RemoteToolMember(TRemoteTool(index));
}

QString RemoteToolCaptions(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Syncro remote");
    case 1: return QStringLiteral("ScreenConnect");
    case 2: return QStringLiteral("Splashtop");
    case 3: return QStringLiteral("RustDesk");
    default: return {};
    }
}

// ---- facts -------------------------------------------------------------------

QString ComputerStatus(const JsonValue* record)
{
    const QString status = JStr(record, u"status");
    if (!status.isEmpty())
        return status;
    return JBool(record, u"online") ? QStringLiteral("online") : QStringLiteral("offline");
}

// A stored form factor wins over any guess. The guesses run from the first test to the last and
// the first hit decides, so moving a test can change the kind of existing computers.
QString ComputerKind(const JsonValue* record)
{
    const QString formFactor = TrimText(JStr(record, u"form_factor"));
    if (!formFactor.isEmpty())
        return formFactor;
    const QString os = Lower(JStr(record, u"os"));
    const QString device = Lower(JStr(record, u"manufacturer") + QLatin1Char(' ') + JStr(record, u"model"));
    const QString name = Lower(JStr(record, u"name"));
    // Tested before the device, so a Windows Server running on VMware is a "Server", not a
    // "Virtual machine".
    if (os.contains(u"server"))
        return QStringLiteral("Server");
    if (ContainsAny(device, {u"virtual", u"vmware", u"hyper-v", u"kvm", u"qemu", u"xen", u"parallels"}))
        return QStringLiteral("Virtual machine");
    if (ContainsAny(os, {u"android", u"ios", u"iphone"}))
        return QStringLiteral("Phone");
    // "ipados" does not contain "ios", so such a system passes the phone test above and is caught
    // here.
    if (os.contains(u"ipados"))
        return QStringLiteral("Tablet");
    if (ContainsAny(device, {u"ipad", u"surface pro", u"surface go"}))
        return QStringLiteral("Tablet");
    // The laptop models precede the system tests further down; otherwise a MacBook would end as
    // plain "Mac". "xps 1" covers models such as XPS 13 and XPS 15.
    if (ContainsAny(device, {u"macbook", u"thinkpad", u"latitude", u"elitebook", u"probook", u"zbook",
                             u"surface laptop", u"surface book", u"xps 1", u"vostro 1", u"inspiron 1", u"ideapad",
                             u"yoga"}))
        return QStringLiteral("Laptop");
    // The computer's name is weaker evidence than its model, but it still outranks the desktop
    // models below.
    if (name.contains(u"laptop"))
        return QStringLiteral("Laptop");
    if (ContainsAny(device, {u"optiplex", u"elitedesk", u"prodesk", u"thinkcentre", u"imac", u"mac mini",
                             u"precision t", u"nuc"}))
        return QStringLiteral("Desktop");
    if (ContainsAny(os, {u"mac", u"darwin"}))
        return QStringLiteral("Mac");
    if (os.contains(u"linux"))
        return QStringLiteral("Linux machine");
    return QStringLiteral("(Unknown)");
}

// Server editions are tested first, then the client versions, then the other families. A system
// that none of them knows keeps its first two words in their original case.
QString OsShortName(const QString& os)
{
    const QString t = TrimText(os);
    if (t.isEmpty())
        return QStringLiteral("(unknown)");
    const QString l = Lower(t);
    if (l.contains(u"windows server") || l.contains(u"windows(r) server")) {
        QString name = QStringLiteral("Windows Server");
        // Looks for the first four characters shaped like a year: 1 or 2, then 0 or 9, then two
        // digits. "Windows Server 2019 Standard" gives "Windows Server 2019"; without a match the
        // name stays "Windows Server". The bound i + 4 keeps l[i + 3] inside the text.
        for (qsizetype i = 0; i + 4 <= l.size(); ++i) {
            const QChar a = l[i], b = l[i + 1];
            if ((a == u'1' || a == u'2') && (b == u'0' || b == u'9') && IsDigit(l[i + 2]) && IsDigit(l[i + 3])) {
                name += QLatin1Char(' ') + l.mid(i, 4);
                break;
            }
        }
        return name;
    }
    // The first match wins, so "windows 8.1" must stay above "windows 8", which it contains.
    static const char16_t* const Versions[][2] = {{u"windows 11", u"Windows 11"},
                                                  {u"windows 10", u"Windows 10"},
                                                  {u"windows 8.1", u"Windows 8.1"},
                                                  {u"windows 8", u"Windows 8"},
                                                  {u"windows 7", u"Windows 7"}};
    for (const auto& version : Versions)
        if (l.contains(QStringView(version[0])))
            return S(version[1]);
    if (ContainsAny(l, {u"mac", u"os x", u"darwin"}))
        return QStringLiteral("macOS");
    if (ContainsAny(l, {u"linux", u"ubuntu", u"debian", u"centos", u"red hat", u"fedora"}))
        return QStringLiteral("Linux");
    return FirstTwoWords(t);
}

QString CpuShortName(const QString& cpu)
{
    const QString t = TrimText(cpu);
    QString l = Lower(t);
    // The marks become blanks rather than vanish, so words stay apart: "Core(TM) Ultra 7" turns
    // into "core  ultra 7", which the \s+ in the pattern accepts.
    l.replace(QStringLiteral("(tm)"), QStringLiteral(" "));
    l.replace(QStringLiteral("(r)"), QStringLiteral(" "));
    if (l.isEmpty())
        return QStringLiteral("(unknown)");

    // Static, so each pattern is built once and not for every record. All of them expect the
    // lowered text.
    static const QRegularExpression CoreUltra(QStringLiteral(R"(core\s+ultra\s+(\d))"));
    static const QRegularExpression CoreI(QStringLiteral(R"(\bi([3579])\b)"));
    static const QRegularExpression Ryzen(QStringLiteral(R"(ryzen\s+(\d))"));
    static const QRegularExpression AppleM(QStringLiteral(R"(apple\s+(m\d))"));

    QRegularExpressionMatch m = CoreUltra.match(l);
    if (m.hasMatch())
        return QStringLiteral("Core Ultra ") + m.captured(1);
    // "threadripper" has to be found before the plain "ryzen" test near the end, which would
    // shorten it to "Ryzen".
    static const char16_t* const Families[][2] = {{u"xeon", u"Xeon"},       {u"epyc", u"EPYC"},
                                                  {u"threadripper", u"Ryzen Threadripper"},
                                                  {u"pentium", u"Pentium"}, {u"celeron", u"Celeron"},
                                                  {u"atom", u"Atom"}};
    for (const auto& family : Families)
        if (l.contains(QStringView(family[0])))
            return S(family[1]);
    // The word boundaries let "i7-8700" give "Core i7", because the hyphen ends the word, while a
    // digit run such as "i75" does not match.
    m = CoreI.match(l);
    if (m.hasMatch())
        return QStringLiteral("Core i") + m.captured(1);
    m = Ryzen.match(l);
    if (m.hasMatch())
        return QStringLiteral("Ryzen ") + m.captured(1);
    m = AppleM.match(l);
    if (m.hasMatch())
        return QStringLiteral("Apple ") + m.captured(1).toUpper();
    // Catches Ryzen names in which no digit follows directly, such as "Ryzen AI 9".
    if (l.contains(u"ryzen"))
        return QStringLiteral("Ryzen");
    // Uses the trimmed original, not the lowered copy, so case and marks such as "(R)" remain.
    return FirstTwoWords(t);
}

// The order ranks the evidence: absence from Syncro overrides everything, and a key in the custom
// field overrides a negative state. Keep it in step with BitLockerKeyYesNo, which condenses the
// same members.
QString BitLockerKeyText(const JsonValue* record)
{
    const QString state = JStr(record, u"bitlocker_state");
    if (JBool(record, u"not_in_syncro"))
        return QStringLiteral("Not in Syncro");
    if (state == u"key")
        return QStringLiteral("Key in Syncro");
    if (JBool(record, u"bitlocker_field"))
        return QStringLiteral("Key in custom field");
    if (state == u"no key")
        return QStringLiteral("No recovery key");
    if (state == u"not supported")
        return QStringLiteral("BitLocker not supported");
    if (state == u"not reported")
        return QStringLiteral("Not reported by Syncro");
    return QStringLiteral("Not checked yet");
}

QString BitLockerKeyYesNo(const JsonValue* record)
{
    const QString state = JStr(record, u"bitlocker_state");
    if (JBool(record, u"not_in_syncro"))
        return {};
    if (state == u"key" || JBool(record, u"bitlocker_field"))
        return QStringLiteral("Yes");
    // "not reported" counts as "No", but a state that was never checked falls through to "?", so
    // MissesBitLockerKey leaves unchecked computers out.
    if (state == u"no key" || state == u"not reported")
        return QStringLiteral("No");
    if (state == u"not supported")
        return QStringLiteral("n/a");
    return QStringLiteral("?");
}

// Words the reason for a computer already known to lack a key; it does not test for one itself.
// Missing data is named first, then protection that is off. Only "on" and "partly" reach the last
// text, which claims encryption.
QString BitLockerProblemText(const JsonValue* record)
{
    const QString state = JStr(record, u"bitlocker_state");
    const QString protection = JStr(record, u"bitlocker_protection");
    if (state == u"not reported")
        return QStringLiteral("Syncro has no BitLocker data for it yet");
    if (protection == u"off")
        return QStringLiteral("BitLocker is off: the drive is not encrypted");
    if (protection != u"on" && protection != u"partly")
        return QStringLiteral("No recovery key in Syncro");
    return QStringLiteral("Encrypted, but Syncro has no recovery key");
}

QString BitLockerProtectionText(const JsonValue* record)
{
    if (JStr(record, u"bitlocker_state") == u"not supported")
        return QStringLiteral("n/a");
    const QString protection = JStr(record, u"bitlocker_protection");
    if (protection.isEmpty())
        return {};
    const QString percent = JStr(record, u"bitlocker_percent");
    QString text;
    if (protection == u"on")
        text = QStringLiteral("On");
    else if (protection == u"off")
        text = QStringLiteral("Off");
    else if (protection == u"partly")
        text = QStringLiteral("Partly on");
    else
        text = QStringLiteral("Unknown");
    // The percentage is left out where the word already says it: "on" with 100 gives "On", while
    // "on" with 80 gives "On, 80% encrypted".
    const bool self = (protection == u"on" && percent == u"100") || (protection == u"off" && percent == u"0");
    if (!percent.isEmpty() && !self)
        text += QStringLiteral(", ") + percent + QStringLiteral("% encrypted");
    return text;
}

bool IsBitLockerOs(const QString& os)
{
    const QString l = Lower(os);
    return l.contains(u"windows") && !l.contains(u"home");
}

// Computers not in Syncro have an empty key answer and those with an unsupported BitLocker have
// "n/a", so neither counts as missing a key.
bool MissesBitLockerKey(const JsonValue* record)
{
    return record && !JBool(record, u"deleted_in_syncro") && IsBitLockerOs(JStr(record, u"os"))
           && BitLockerKeyYesNo(record) == u"No";
}

// A version without a status is not shown; the result is then empty.
QString TpmText(const JsonValue* record)
{
    const QString status = JStr(record, u"tpm_status");
    const QString version = JStr(record, u"tpm_version");
    if (!status.isEmpty() && !version.isEmpty())
        return status + QStringLiteral(" (") + version + QLatin1Char(')');
    return status;
}

// A value stored under "presence" wins and is returned as it stands. Without one, Syncro counts as
// present unless "not_in_syncro" is set, whereas ScreenConnect needs a recorded name. "check" can
// therefore only come from a stored value.
QString PresenceIn(const JsonValue* record, const QString& source)
{
    const QString text = JStr(JObj(record, u"presence"), source);
    if (!text.isEmpty())
        return text;
    if (source == u"syncro")
        return JBool(record, u"not_in_syncro") ? QStringLiteral("no") : QStringLiteral("yes");
    if (source == u"screenconnect")
        return JStr(record, u"screenconnect_name").isEmpty() ? QStringLiteral("no") : QStringLiteral("yes");
    return QStringLiteral("no");
}

QString PresenceLabel(const JsonValue* record, const QString& source)
{
    const QString presence = PresenceIn(record, source);
    if (presence == u"yes")
        return QStringLiteral("Yes");
    if (presence == u"check")
        return QStringLiteral("Check");
    // Stored values other than "yes" and "check" also end here.
    return QStringLiteral("No");
}

bool HasRemoteTool(const JsonValue* record, int index)
{
    if (index < 0 || index >= RemoteToolCount)
        return false;
    return JBool(JObj(record, u"remote"), RemoteToolKey(index));
}

QString TagsTextOf(const JsonValue* record)
{
    QString text;
    const JsonValue* tags = JArr(record, u"tags");
    if (!tags)
        return text;
    for (int i = 0; i < tags->Count(); ++i) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += tags->At(i).Text();
    }
    return text;
}

QStringList SplitTags(const QString& text)
{
    QStringList tags;
    QSet<QString> seen;
    QString part;
    // Closes the current part. Clearing it before the early returns keeps an empty or repeated tag
    // from leaking into the next one. The first spelling is kept: "VIP, vip; Lab" gives "VIP" and
    // "Lab".
    const auto take = [&] {
        const QString tag = TrimText(part);
        part.clear();
        if (tag.isEmpty())
            return;
        const QString folded = AsciiLower(tag);
        if (seen.contains(folded))
            return;
        seen.insert(folded);
        tags.append(tag);
    };
    for (const QChar c : text) {
        if (c == u',' || c == u';')
            take();
        else
            part += c;
    }
    // The last tag has no separator after it, so it must be taken here.
    take();
    return tags;
}

QString FormatBytes(qint64 count)
{
    if (count <= 0)
        return {};
    static const char* const Units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(count);
    int unit = 0;
    // Stops at the last unit, so larger counts stay in TB instead of running past the table.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    // Keeps about three significant digits: 1536 bytes are 1.5 KB, formatted as "1.50" and then
    // trimmed to "1.5".
    const int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
    QString number = QString::number(value, 'f', decimals);
    // Zeros are trimmed only after a decimal point; otherwise "100" would shrink to "1". The
    // locale's separator goes in last because the trimming looks for a point.
    if (decimals > 0) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
        number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    return number + QLatin1Char(' ') + QLatin1String(Units[unit]);
}

QString BytesTextOf(const JsonValue* record, QStringView member)
{
    // RecordBytes takes a reference, so a missing record must be caught before it is dereferenced.
    if (!record)
        return {};
    const qint64 count = RecordBytes(*record, member, 0);
    return count > 0 ? FormatBytes(count) : QString();
}

QString TimeTextOf(const JsonValue* record, QStringView member)
{
    const QString text = JStr(record, member);
    if (text.isEmpty())
        return text;
    QDateTime local;
    if (!ParseIso8601(text, local))
        return text;
    // The stored text stays in front, so a search finds both the original form and the local time.
    return text + QLatin1Char(' ') + local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Values go out in a fixed order, and their number depends on the areas alone. Skipping an empty
// value here would shift the positions of those after it.
void ForEachSearchValue(const JsonValue* record, TSearchAreas areas, const std::function<void(const QString&)>& add)
{
    const auto member = [&](QStringView name) { add(JStr(record, name)); };
    using A = TSearchArea;
    if (areas.Contains(A::saName)) {
        member(u"name");
        member(u"screenconnect_name");
    }
    if (areas.Contains(A::saHostname))
        member(u"hostname");
    if (areas.Contains(A::saCustomer))
        member(u"customer");
    if (areas.Contains(A::saLocation))
        member(u"location");
    if (areas.Contains(A::saStatus))
        add(ComputerStatus(record));
    if (areas.Contains(A::saOS))
        member(u"os");
    if (areas.Contains(A::saCpu))
        member(u"cpu");
    // Sizes are handed over as displayed, so a search matches "16 GB" and not the raw byte count.
    if (areas.Contains(A::saRam))
        add(BytesTextOf(record, u"ram_bytes"));
    if (areas.Contains(A::saDisk)) {
        add(BytesTextOf(record, u"disk_total_bytes"));
        add(BytesTextOf(record, u"disk_free_bytes"));
    }
    if (areas.Contains(A::saSerial))
        member(u"serial");
    if (areas.Contains(A::saTags))
        add(TagsTextOf(record));
    if (areas.Contains(A::saDescription)) {
        member(u"description");
        member(u"syncro_notes");
    }
    if (areas.Contains(A::saBranchTags))
        member(u"branch_tags");
    if (areas.Contains(A::saLastUser))
        member(u"last_user");
    if (areas.Contains(A::saOther)) {
        member(u"purpose");
        add(ComputerKind(record));
        member(u"asset_type");
        member(u"manufacturer");
        member(u"model");
        member(u"agent_version");
        member(u"ip");
        add(TimeTextOf(record, u"last_seen"));
        add(TimeTextOf(record, u"last_boot"));
        add(BitLockerKeyText(record));
    }
}

QString SearchTextOf(const JsonValue* record, TSearchAreas areas)
{
    QString text;
    text.reserve(256);
    ForEachSearchValue(record, areas, [&text](const QString& value) {
        // The blank after each value keeps neighbouring values from running together into one
        // word.
        if (!value.isEmpty()) {
            text += value;
            text += QLatin1Char(' ');
        }
    });
    return FoldText(text);
}

}  // namespace pelidor
