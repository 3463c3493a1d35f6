/*
 * Turns one computer record into ready strings, chip lists and row sizes, keeping no state between
 * calls beyond constant tables. The health checks run once in WarnFindings, and its list then
 * feeds both WarnSignature and WarnChips. The Overview facts, the Security summary and the long
 * Details text are put together from the same small builders, so a change to one of those alters
 * the wording in several places. IdsText makes a block that the caller hands to DetailsText, which
 * puts it last. The sizing functions at the end work on plain numbers, with FlowHeight relying on
 * the row breaks of FlowRows.
 */
#include "workbench/detail/DetailTexts.h"

#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// The height functions count only the LF, so a CR LF pair still counts as one line break.
const QString CrLf = QStringLiteral("\r\n");

struct TCaptionHint {
    const char* Caption;
    const char* Hint;
};

// Indexed by the ordinal of TDetailTab, so the entries must stay in the order of that enum.
const TCaptionHint kTabs[DetailTabCount] = {
    {"Overview", "The main facts about this computer and the notes from Syncro"},
    {"Notes", "Our own tags, description and branch tags for this computer"},
    {"Work", "Jobs (checklists run for it) and its Next visit items"},
    {"Security", "BitLocker: what Syncro reports and the recovery key (Reveal, Copy, History)"},
    {"Details", "Everything known about this computer, Syncro fields and the IDs in each source"},
};

// The row number ties this table to FactValues, and FactRowShows treats the first four rows
// specially. Moving an entry means changing all three together.
const TCaptionHint kFacts[FactRowCount] = {
    {"Hostname", "The name the computer itself reports"},
    {"Status", "Online or offline (any source that sees it online wins)"},
    {"Last seen", "When a source last saw it"},
    {"Customer", "The customer it belongs to"},
    {"Location", "The customer's location, where a source knows it"},
    {"Purpose", "What the computer is for"},
    {"System", "The operating system"},
    {"Form factor", "Desktop, laptop, server and so on (Syncro's agent, or a guess)"},
    {"Make, model", "Who made it, and the model"},
    {"Serial", "The serial number"},
    {"Last user", "The last person signed in, where a source reports it"},
};

// The answer of ComputerKind when nothing tells the kind.
const QString UnknownKind = QStringLiteral("(Unknown)");

// Never gives an empty text, so the Overview row and the Details line both read "not known"
// instead of staying blank.
QString HostnameText(const JsonValue* record)
{
    const QString hostname = JStr(record, u"hostname");
    return hostname.isEmpty() ? QStringLiteral("not known") : hostname;
}

// Checks characters only, not length or grouping: "12AB-9" passes, and so does an empty text.
bool IsHexOrDash(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = AsciiLowerChar(c.unicode());
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || u == u'-'))
            return false;
    }
    return true;
}

// Turns the check into "the value or nothing", so SplashtopUuidOf can decide on its fallback with
// isEmpty alone.
QString UsableSplashtopUuid(const QString& value)
{
    return IsSplashtopUuid(value) ? value : QString();
}

// The display name of a source key of the "ids" object.
QString SourceName(const QString& key)
{
    // A key such as "rustdesk" comes out as "RustDesk"; a key outside this list is shown as it is
    // stored.
    static const char16_t* const kNames[] = {u"Syncro", u"ScreenConnect", u"RustDesk", u"Splashtop"};
    for (const char16_t* name : kNames)
        if (SameTextAscii(key, name))
            return QString::fromUtf16(name);
    return key;
}

}  // namespace

QString DetailTabCaption(TDetailTab tab)
{
    // The range check comes before the table access because an enum variable can hold a cast
    // number outside the five tabs.
    const int i = int(tab);
    return i >= 0 && i < DetailTabCount ? QLatin1String(kTabs[i].Caption) : QString();
}

QString DetailTabHint(TDetailTab tab)
{
    const int i = int(tab);
    return i >= 0 && i < DetailTabCount ? QLatin1String(kTabs[i].Hint) : QString();
}

TDetailTab DetailTabOf(int stored)
{
    // The number is checked before the cast, so a stored 5 or -1 opens the Overview instead of
    // becoming a tab without a page.
    return stored >= 0 && stored < DetailTabCount ? TDetailTab(stored) : TDetailTab::dtOverview;
}

// ---- small texts ----------------------------------------------------------------------

QString SeenText(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("never");
    // A text that does not parse is shown as it came, so an unexpected time format stays readable
    // instead of turning into "never".
    QDateTime local;
    if (!ParseIso8601(text, local))
        return text;
    // The date follows the user's locale while the time is fixed to 24 hours.
    return QLocale().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           local.toString(QStringLiteral("HH:mm"));
}

QString ShortFinding(const QString& text)
{
    // The cuts run in this order, each on what the one before left: "Disk almost full: 4 GB free
    // (3%)." loses " (3%)." first, then ": 4 GB free", and gives "Disk almost full". The final
    // full stop is looked for last, so it matters only when the cuts did not already remove it.
    QString s = TrimText(text);
    qsizetype at = s.indexOf(QLatin1String(" ("));
    if (at >= 0)
        s.truncate(at);
    at = s.indexOf(QLatin1String(": "));
    if (at >= 0)
        s.truncate(at);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s.length() > 40)
        s = s.left(38) + QStringLiteral("...");
    return s;
}

QString BitLockerVolumesText(const JsonValue* record)
{
    QString text;
    const JsonValue* volumes = JArr(record, u"bitlocker_volumes");
    if (!volumes)
        return text;
    for (int i = 0; i < volumes->Count(); ++i) {
        const JsonValue& volume = volumes->At(i);
        if (!volume.IsObject())
            continue;
        // The mount point and protection are written even when empty, while encryption status and
        // percentage bring their own comma only when present. An example line is "  C: on,
        // encrypted, 100%".
        text += QStringLiteral("  ") + JStr(volume, u"mount_point") + QLatin1Char(' ') +
                JStr(volume, u"protection_status");
        const QString status = JStr(volume, u"encryption_status");
        if (!status.isEmpty())
            text += QStringLiteral(", ") + status;
        const QString percent = JStr(volume, u"encryption_percentage");
        if (!percent.isEmpty())
            text += QStringLiteral(", ") + percent + QLatin1Char('%');
        text += CrLf;
    }
    return text;
}

QString KeySignature(const JsonValue* record)
{
    if (!record)
        return QString();
    // A record without drives or old keys still gives "|0", which differs from the empty text for
    // no record at all.
    return JStr(record, u"bitlocker_drives") + QLatin1Char('|') + QString::number(KeyHistoryCountOf(record));
}

int KeyHistoryCountOf(const JsonValue* record)
{
    return JInt(record, u"bitlocker_history_count");
}

QString StatusFactText(const JsonValue* record)
{
    QString status = ComputerStatus(record);
    // The status is compared without regard to letter case, but "online_from" must be exactly
    // "screenconnect" in small letters.
    if (SameTextAscii(status, u"online") && JStr(record, u"online_from") == QLatin1String("screenconnect"))
        status += QStringLiteral(" (ScreenConnect is connected)");
    return status;
}

QString PurposeFactText(const JsonValue* record)
{
    QString purpose = JStr(record, u"purpose");
    if (JBool(record, u"purpose_overridden"))
        purpose += QStringLiteral(" (set by hand)");
    return purpose;
}

QString SubLineText(const JsonValue* record)
{
    const QString status = ComputerStatus(record);
    QString text = status;
    // The time is added only for an offline computer; without a "last_seen" the text reads
    // "offline, last seen never".
    if (SameTextAscii(status, u"offline"))
        text += QStringLiteral(", last seen ") + SeenText(JStr(record, u"last_seen"));
    const QString separator = QStringLiteral("  \u00B7  ");
    const QString customer = JStr(record, u"customer");
    if (!customer.isEmpty())
        text += separator + customer;
    const QString os = JStr(record, u"os");
    if (!os.isEmpty())
        text += separator + os;
    return text;
}

// ---- Overview facts ---------------------------------------------------------------------

QString FactCaption(int row)
{
    return row >= 0 && row < FactRowCount ? QLatin1String(kFacts[row].Caption) : QString();
}

QString FactHint(int row)
{
    return row >= 0 && row < FactRowCount ? QLatin1String(kFacts[row].Hint) : QString();
}

std::array<QString, FactRowCount> FactValues(const JsonValue* record)
{
    std::array<QString, FactRowCount> values;
    if (!record)
        return values;
    // The Details text calls ComputerKind itself and does print "(Unknown)"; only this list blanks
    // it, because an empty value hides the row.
    QString kind = ComputerKind(record);
    if (kind == UnknownKind)
        kind.clear();  // nothing tells the kind: the row stays hidden
    // The indexes are the row numbers of kFacts. Nothing checks the match, so a shifted index
    // would show a value under the wrong caption.
    values[0] = HostnameText(record);
    values[1] = StatusFactText(record);
    values[2] = SeenText(JStr(record, u"last_seen"));
    values[3] = JStr(record, u"customer");
    values[4] = JStr(record, u"location");
    values[5] = PurposeFactText(record);
    values[6] = JStr(record, u"os");
    values[7] = kind;
    // Trimming removes the joining blank when the manufacturer or the model is missing, and leaves
    // an empty text when both are.
    values[8] = TrimText(QString(JStr(record, u"manufacturer") + QLatin1Char(' ') + JStr(record, u"model")));
    values[9] = JStr(record, u"serial");
    values[10] = JStr(record, u"last_user");
    return values;
}

bool FactRowShows(int row, const QString& value, bool hasRecord)
{
    // Rows 0 to 3 (hostname, status, last seen, customer) stay in place even when empty; a
    // computer without a customer shows an empty Customer row, but one without a serial has no
    // Serial row.
    return hasRecord && (!value.isEmpty() || row < 4);
}

QString SyncroNotesOf(const JsonValue* record)
{
    return TrimText(JStr(record, u"syncro_notes"));
}

int SyncroMemoHeight(const QString& notes)
{
    // One line gives 29, raised to 60; five lines give 97; thirteen lines give 233, held at 220.
    // An empty text counts as one line.
    const int lines = int(notes.count(QLatin1Char('\n'))) + 1;
    return std::clamp(17 * lines + 12, 60, 220);
}

// ---- warnings -----------------------------------------------------------------------------

QList<TWarnFinding> WarnFindings(const JsonValue* record, const TAppSettings* settings, const QDateTime& now)
{
    QList<TWarnFinding> findings;
    if (!record)
        return findings;
    // Walks the kinds by ordinal, so the enum's order decides the order of the chips and which of
    // two equally serious findings comes first.
    for (int k = 0; k < HealthKindCount; ++k) {
        TWarnFinding finding;
        finding.Kind = THealthKind(k);
        // CheckHealth returns the level and writes the sentence into finding.Text; a finding
        // without a level is dropped here, so later steps need not test for it.
        finding.Level = CheckHealth(record, finding.Kind, settings, finding.Text, now);
        if (finding.Level != THealthLevel::hlNone)
            findings.append(finding);
    }
    return findings;
}

QString WarnSignature(const QList<TWarnFinding>& findings, bool low)
{
    QString signature;
    for (const TWarnFinding& finding : findings)
        signature += QString::number(int(finding.Level)) + finding.Text + QLatin1Char('|');
    // The mode is part of the signature because the same findings can give different chips in low
    // mode: three findings are three chips normally and one in low mode.
    return signature + (low ? QStringLiteral("True") : QStringLiteral("False"));
}

TDetailTab FindingTab(THealthKind kind)
{
    // Offline and system findings leave the switch and share the Overview with a kind outside the
    // enum. Without a default label, compilers that warn about unhandled enum values can point out
    // a newly added kind.
    switch (kind) {
    case THealthKind::hkDisk:
    case THealthKind::hkRam: return TDetailTab::dtDetails;
    case THealthKind::hkBitLocker: return TDetailTab::dtSecurity;
    case THealthKind::hkOffline:
    case THealthKind::hkOs: break;
    }
    return TDetailTab::dtOverview;
}

QList<TWarnChip> WarnChips(const QList<TWarnFinding>& findings, bool low)
{
    QList<TWarnChip> chips;
    if (findings.isEmpty())
        return chips;
    // A single finding keeps its own chip in low mode too, since a summary of one would only hide
    // its text.
    if (low && findings.size() > 1) {
        const TWarnFinding* worst = &findings.first();
        QString hint;
        for (const TWarnFinding& finding : findings) {
            hint += finding.Text + QLatin1Char('\n');
            // The levels are compared as numbers, so their enum must rise with severity. The
            // strict comparison keeps the earlier finding on a tie, and the summary chip opens the
            // tab of that one.
            if (int(finding.Level) > int(worst->Level))
                worst = &finding;
        }
        TWarnChip chip;
        chip.Caption = QStringLiteral("%1 things worth a look").arg(findings.size());
        chip.Hint = TrimText(hint);
        chip.Level = worst->Level;
        chip.Tab = FindingTab(worst->Kind);
        chips.append(chip);
        return chips;
    }
    for (const TWarnFinding& finding : findings) {
        TWarnChip chip;
        chip.Caption = ShortFinding(finding.Text);
        chip.Hint = finding.Text + QStringLiteral(" Click to see more.");
        chip.Level = finding.Level;
        chip.Tab = FindingTab(finding.Kind);
        chips.append(chip);
    }
    return chips;
}

// ---- Security -------------------------------------------------------------------------------

QString BitLockerKeyLine(const JsonValue* record)
{
    // Returned without a line break because the Security summary and the Details text each add
    // their own.
    QString line = QStringLiteral("BitLocker key: ") + BitLockerKeyText(record);
    const QString drives = JStr(record, u"bitlocker_drives");
    if (!drives.isEmpty())
        line += QStringLiteral(" (") + drives + QLatin1Char(')');
    const QString checked = JStr(record, u"bitlocker_checked");
    if (!checked.isEmpty())
        line += QStringLiteral(", checked ") + SeenText(checked);
    return line;
}

QString SecuritySummaryText(const JsonValue* record)
{
    if (!record)
        return QString();
    // Tested before anything else, so such a computer gets this one sentence and no key, volume or
    // TPM lines, even if the record holds some.
    if (JBool(record, u"not_in_syncro"))
        return QStringLiteral("BitLocker data comes from Syncro. This computer is not in Syncro (yet).");
    QString text = BitLockerKeyLine(record) + CrLf;
    const QString protection = BitLockerProtectionText(record);
    if (!protection.isEmpty())
        text += QStringLiteral("Protection: ") + protection + CrLf;
    // Each volume line already ends with CR LF, so nothing is added here.
    text += BitLockerVolumesText(record);
    const QString tpm = TpmText(record);
    if (!tpm.isEmpty())
        text += QStringLiteral("TPM: ") + tpm + CrLf;
    const int history = KeyHistoryCountOf(record);
    if (history > 0)
        text += QStringLiteral("Old keys kept: %1 (press History)").arg(history) + CrLf;
    // Removes the break after the last line; otherwise SecurityTextHeight would count an empty
    // line and reserve 18 too much.
    return TrimTextRight(text);
}

int SecurityTextHeight(const QString& text)
{
    // Three lines hold two breaks and give 18 * 3 + 6 = 60.
    return 18 * (int(text.count(QLatin1Char('\n'))) + 1) + 6;
}

// ---- custom fields ------------------------------------------------------------------------------

QString CustomFieldValue(const JsonValue* fieldsAnswer, const QString& name)
{
    const JsonValue* fields = JObj(fieldsAnswer, u"fields");
    const QString wanted = TrimText(name);
    if (!fields || wanted.isEmpty())
        return QString();
    // The first matching name ends the search even when its value is empty; a later field of the
    // same name is not looked at.
    for (int i = 0; i < fields->Count(); ++i)
        if (SameTextAscii(TrimText(fields->NameAt(i)), wanted))
            return TrimText(fields->At(i).Text());
    return QString();
}

QString SplashtopUuidOf(const JsonValue* fieldsAnswer, const QString& fieldName)
{
    QString value = CustomFieldValue(fieldsAnswer, fieldName);
    // Only a text with "://" is taken as a link. What comes out of it passes the same UUID check
    // as a typed value, so a link without a usable UUID leads on to the second field.
    if (value.contains(QLatin1String("://")))
        value = SplashtopUuidFromLink(value);
    value = UsableSplashtopUuid(value);
    if (value.isEmpty())
        value = UsableSplashtopUuid(CustomFieldValue(fieldsAnswer, QStringLiteral("Splashtop UUID (Syncro link)")));
    return value;
}

QString ScreenConnectKeyOf(const JsonValue* record, const JsonValue* fieldsAnswer, const QString& fieldName)
{
    // A filled field wins and is returned unchecked; the hexadecimal test applies only to the
    // session from the record.
    const QString field = CustomFieldValue(fieldsAnswer, fieldName);
    if (!field.isEmpty())
        return field;
    const QString session = JStr(record, u"screenconnect_session");
    return IsHexOrDash(session) ? session : QString();
}

// ---- Details text ---------------------------------------------------------------------------------

QString IdsText(const JsonValue* record, const QString& syncroId, const TFieldIds& fields)
{
    QList<std::pair<QString, QString>> pairs;
    // The first id given under a name wins, so the order of the calls below is the order of
    // preference. An empty id returns before the name is taken, which lets a later source still
    // supply it.
    const auto add = [&pairs](const QString& name, const QString& id) {
        const QString trimmed = TrimText(id);
        if (trimmed.isEmpty())
            return;
        for (const auto& pair : pairs)
            if (SameTextAscii(pair.first, name))
                return;
        pairs.append({name, trimmed});
    };

    if (!JBool(record, u"not_in_syncro"))
        add(QStringLiteral("Syncro"), syncroId);

    const JsonValue* ids = JObj(record, u"ids");
    QString screenConnect = JStr(record, u"screenconnect_session");
    // Falls back from the session to the "id:" entries of "screenconnect_keys" and then to the
    // "ids" object. For example, "id:ab12,name:x,id:cd34" gives "ab12, cd34"; an entry must begin
    // with exactly "id:" to count.
    if (screenConnect.isEmpty()) {
        QStringList found;
        for (const QString& key : JStr(record, u"screenconnect_keys").split(QLatin1Char(',')))
            if (key.startsWith(QLatin1String("id:")))
                found.append(key.mid(3));
        screenConnect = found.join(QStringLiteral(", "));
    }
    if (screenConnect.isEmpty())
        screenConnect = JStr(ids, u"screenconnect");
    add(QStringLiteral("ScreenConnect"), screenConnect);

    if (fields.Loaded) {
        add(QStringLiteral("Splashtop"), fields.Splashtop);
        add(QStringLiteral("RustDesk"), fields.RustDesk);
    }
    // Runs last, so the "ids" object only fills in sources that have no id yet and adds further
    // ones at the end.
    if (ids)
        for (int i = 0; i < ids->Count(); ++i)
            add(SourceName(ids->NameAt(i)), ids->At(i).Text());

    QString text = QStringLiteral("IDs:");
    if (pairs.isEmpty())
        text += QStringLiteral(" none known");
    for (const auto& pair : pairs)
        text += CrLf + QStringLiteral("  ") + pair.first + QStringLiteral(": ") + pair.second;
    // Added independently of the list, so it can also follow "none known" while the fields are
    // still being read.
    if (fields.Pending)
        text += CrLf + QStringLiteral("  (RustDesk and Splashtop: reading Syncro's fields...)");
    return text;
}

QString DetailsText(const JsonValue* record, bool favorite, const QString& summary, const QString& ids)
{
    QString t;
    const auto line = [&t](const QString& text) { t += text + CrLf; };
    // Writes the caption even when the value is empty, so these lines are always there; optional
    // facts are tested first and use line instead.
    const auto member = [&](const char* caption, QStringView name) {
        line(QLatin1String(caption) + JStr(record, name));
    };

    line(JStr(record, u"name") + (favorite ? QStringLiteral("  \u2605") : QString()));
    line(QString());
    if (!summary.isEmpty())
        t += QStringLiteral("Worth a look:") + CrLf + summary + CrLf;
    const QString notes = SyncroNotesOf(record);
    if (!notes.isEmpty())
        t += QStringLiteral("Notes from Syncro:") + CrLf + notes + CrLf + CrLf;
    line(QStringLiteral("Hostname: ") + HostnameText(record));
    const QString screenConnectName = JStr(record, u"screenconnect_name");
    if (!screenConnectName.isEmpty())
        line(QStringLiteral("ScreenConnect name: ") + screenConnectName);
    line(QStringLiteral("Status: ") + StatusFactText(record));
    line(QStringLiteral("Last seen: ") + SeenText(JStr(record, u"last_seen")));
    member("Customer: ", u"customer");
    member("Location: ", u"location");
    line(QStringLiteral("Purpose: ") + PurposeFactText(record));
    member("Manufacturer: ", u"manufacturer");
    member("Model: ", u"model");
    line(QStringLiteral("Form factor: ") + ComputerKind(record));
    member("Operating system: ", u"os");
    member("Serial: ", u"serial");
    const QString cpu = JStr(record, u"cpu");
    if (!cpu.isEmpty())
        line(QStringLiteral("CPU: ") + cpu);
    const QString ram = BytesTextOf(record, u"ram_bytes");
    if (!ram.isEmpty())
        line(QStringLiteral("RAM: ") + ram);
    const QString disk = BytesTextOf(record, u"disk_total_bytes");
    if (!disk.isEmpty())
        line(QStringLiteral("Disk: ") + disk + QStringLiteral(", free ") + BytesTextOf(record, u"disk_free_bytes"));
    line(BitLockerKeyLine(record));
    const QString protection = BitLockerProtectionText(record);
    if (!protection.isEmpty())
        line(QStringLiteral("BitLocker protection: ") + protection);
    // Appended directly because the volume lines bring their own breaks; going through line would
    // leave an empty line after them.
    t += BitLockerVolumesText(record);
    const QString tpm = TpmText(record);
    if (!tpm.isEmpty())
        line(QStringLiteral("TPM: ") + tpm);
    const int history = KeyHistoryCountOf(record);
    if (history > 0)
        line(QStringLiteral("Old BitLocker keys kept: %1 (press History)").arg(history));
    if (JBool(record, u"not_in_syncro")) {
        QString presence = QStringLiteral("In Syncro: ") + PresenceLabel(record, QStringLiteral("syncro"));
        const QString note = JStr(record, u"match_note");
        if (!note.isEmpty())
            presence += QStringLiteral(" (") + note + QLatin1Char(')');
        line(presence + QStringLiteral(". When it is a Syncro computer, link it on the Alerts page (Missing from a source)."));
    }
    const QString sources = JStr(record, u"sources");
    // A record that names no sources is shown as coming from Syncro.
    line(QStringLiteral("Sources: ") + (sources.isEmpty() ? QStringLiteral("Syncro") : sources));
    // The ids block has no break at its end, so the whole text ends without one.
    return t + ids;
}

// ---- sizing --------------------------------------------------------------------------------------------

QList<int> FlowRows(const QList<QSizeF>& children, double width, double hGap)
{
    QList<int> rows;
    rows.reserve(children.size());
    int row = -1;
    double rowWidth = 0;
    for (const QSizeF& child : children) {
        // The first child opens row 0 without a width test, and the rowWidth test below keeps an
        // empty row from being skipped; a child wider than the flow therefore gets a row to
        // itself.
        if (row < 0) {
            row = 0;
        } else if (rowWidth > 0 && rowWidth + child.width() > width + 0.5) {
            ++row;
            rowWidth = 0;
        }
        rows.append(row);
        // The gap is counted after each child, so it weighs on the next one only. With width 100
        // and gap 6, three children of 40 give rows 0, 0, 1: the second ends at 86, the third
        // would end at 132.
        rowWidth += child.width() + hGap;
    }
    return rows;
}

double FlowRowHeight(const QList<QSizeF>& children)
{
    double height = 0;
    for (const QSizeF& child : children)
        height = std::max(height, child.height());
    // The fallback gives rows without a measurable child a height, such as those that minRows asks
    // for in an empty flow.
    return height > 0 ? height : 24;
}

double FlowHeight(const QList<QSizeF>& children, double width, double hGap, double vGap, int minRows)
{
    const QList<int> rows = FlowRows(children, width, hGap);
    // The last entry is the highest row number, as the rows only rise. Two rows of 24 with a gap
    // of 4 give 2 * 24 + 4 = 52.
    const int count = std::max(rows.isEmpty() ? 0 : rows.last() + 1, minRows);
    if (count <= 0)
        return 0;
    return count * FlowRowHeight(children) + (count - 1) * vGap;
}

int TabButtonWidth(double measured, double fontSize)
{
    // A font size of 1 or less counts as not set and falls back to 12, the size the caption was
    // measured at. A measured 50 at size 18 gives 75 + 24 = 99; a measured 20 at size 12 gives 44,
    // raised to 56.
    const double size = fontSize > 1 ? fontSize : 12;
    return std::max(int(std::ceil(measured * size / 12)) + 24, 56);
}

int BranchRowHeight(int lines)
{
    // Up to three lines give 67 and six or more give 124, so the row stops growing there.
    return 19 * std::clamp(lines, kBranchLinesShown, 6) + 10;
}

int BranchBoxHeight(int rowHeight, int placedLines, int suggestHeight, bool pickShown, bool fixShown)
{
    // Placement text of up to three lines adds nothing here. A row of 67 with five such lines and
    // no suggestions gives 37 + 124 + 34 = 195; the pick list then adds 158 and the Fix box 108,
    // together when both show.
    int height = (rowHeight - 30) + 124 + 17 * std::max(0, placedLines - 3) + suggestHeight;
    if (pickShown)
        height += 158;
    if (fixShown)
        height += 104 + 4;
    return height;
}

}  // namespace pelidor
