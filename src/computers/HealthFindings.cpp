/*
 * Judges a computer record against the limits in the settings and reports low disk space, little
 * memory, long absence, a missing BitLocker key or an ageing Windows, as a level with a sentence
 * for the user. CheckHealth picks the check for one kind; HealthSummary and HealthFindingNames go
 * through the kinds with it, though the latter asks for the BitLocker finding directly. The checks
 * take their settings as an argument, while HealthFindingNames gets them from HealthSettings,
 * which prefers what a THealthSettingsScope set on the calling thread to the program-wide pointer.
 * Missing or impossible disk, memory and last-seen values give no finding.
 */
#include "computers/HealthFindings.h"

#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "sources/ComputerRecord.h"

#include <QLocale>

namespace pelidor {

namespace {

constexpr qint64 GB = 1073741824;
// From this much free space on, the percentage limit no longer counts, so a huge disk is not
// reported for a low percentage alone.
constexpr qint64 HundredGB = 100 * GB;

// Only the pointer is kept, here and in TSettings: the settings must outlive the checks that read
// them.
const TAppSettings* GSettings = nullptr;
thread_local const TAppSettings* TSettings = nullptr;
// Kept apart from the pointer because a scope may set null on purpose, which must not fall back to
// GSettings.
thread_local bool TSettingsSet = false;

QString Lower(const QString& text)
{
    return QLocale().toLower(text);
}

// A last-seen text as UTC; a text without an offset names UTC.
bool ReadUtc(const QString& text, QDateTime& utc)
{
    const QString trimmed = TrimText(text);
    // Skips the ten characters of the date, whose own hyphens would otherwise pass for a negative
    // offset.
    const QStringView rest = QStringView(trimmed).mid(10);
    const bool zoned = rest.contains(u'Z') || rest.contains(u'z') || rest.contains(u'+') || rest.contains(u'-');
    QDateTime local;
    if (!ParseIso8601(zoned ? trimmed : trimmed + QLatin1Char('Z'), local))
        return false;
    utc = local.toUTC();
    return true;
}

QString Percent(double value)
{
    return QString::number(value, 'f', 0);
}

}  // namespace

QString HealthKindNames(THealthKind kind)
{
    switch (kind) {
    case THealthKind::hkDisk: return QStringLiteral("Low disk space");
    case THealthKind::hkRam: return QStringLiteral("Little memory");
    case THealthKind::hkOffline: return QStringLiteral("Offline a long time");
    case THealthKind::hkBitLocker: return QStringLiteral("BitLocker key missing");
    case THealthKind::hkOs: return QStringLiteral("Old Windows");
    }
    return {};
}

QString GbText(qint64 bytes)
{
    QString number = QString::number(double(bytes) / double(GB), 'f', 1);
    // Must run before the decimal point is replaced by the locale's, or ".0" would not be found: 8
    // GB reads "8 GB", one and a half "1.5 GB" or "1,5 GB".
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return number + QStringLiteral(" GB");
}

// Returns the expected memory in GB and names the group of systems it is for; 0 with an empty
// label means that the system is not Windows and has no limit.
int RamLimitFor(const QString& os, const TAppSettings& settings, QString& label)
{
    const QString l = Lower(os);
    label.clear();
    if (!l.contains(u"windows"))
        return 0;
    if (l.contains(u"server")) {
        label = QStringLiteral("Windows Server");
        return settings.HealthRamServerGB;
    }
    if (l.contains(u"windows 11") || l.contains(u"windows 10")) {
        label = QStringLiteral("Windows 10 and 11");
        return settings.HealthRamWindowsGB;
    }
    label = QStringLiteral("older Windows");
    return settings.HealthRamOldGB;
}

// The GB limit and the percentage limit each suffice for a finding, and falling below half of
// either makes it bad. With limits of 10% and 20 GB, 15 GB free of 500 GB is above half the GB
// limit, but its 3% is below 5%, so it is bad; 150 GB free of 4000 GB is also under 5%, yet gives
// nothing because it exceeds HundredGB.
THealthLevel CheckDisk(const JsonValue* record, const TAppSettings& settings, QString& text)
{
    text.clear();
    if (!record)
        return THealthLevel::hlNone;
    const qint64 total = RecordBytes(*record, u"disk_total_bytes", 0);
    // The default of -1 tells a missing value from a full disk, whose 0 bytes free must still be
    // judged.
    const qint64 free = RecordBytes(*record, u"disk_free_bytes", -1);
    if (total <= 0 || free < 0 || free > total)
        return THealthLevel::hlNone;
    const double percent = double(free) * 100.0 / double(total);
    const double limit = double(settings.HealthDiskGB) * double(GB);
    // As a double, half of an odd limit keeps its fraction: 5 gives 2.5.
    const double limitPercent = settings.HealthDiskPercent;
    const bool smallFree = free < HundredGB;
    THealthLevel level = THealthLevel::hlNone;
    if (free < limit / 2 || (percent < limitPercent / 2 && smallFree))
        level = THealthLevel::hlBad;
    else if (free < limit || (percent < limitPercent && smallFree))
        level = THealthLevel::hlWarn;
    if (level != THealthLevel::hlNone)
        text = QStringLiteral("Low disk space: %1 free of %2 (%3%). Limit in Settings: %4% or %5 GB.")
                   .arg(GbText(free), GbText(total), Percent(percent))
                   .arg(settings.HealthDiskPercent)
                   .arg(settings.HealthDiskGB);
    return level;
}

THealthLevel CheckRam(const JsonValue* record, const TAppSettings& settings, QString& text)
{
    text.clear();
    if (!record)
        return THealthLevel::hlNone;
    const qint64 ram = RecordBytes(*record, u"ram_bytes", 0);
    QString label;
    const int limit = RamLimitFor(JStr(record, u"os"), settings, label);
    if (ram <= 0 || limit <= 0)
        return THealthLevel::hlNone;
    const double expected = double(limit) * double(GB);
    THealthLevel level = THealthLevel::hlNone;
    // The margins allow for a machine that reports slightly less than its nominal memory: with a
    // limit of 8 GB, 7.8 GB passes, below 7.2 GB warns and below 3.6 GB is bad.
    if (double(ram) < expected * 0.45)
        level = THealthLevel::hlBad;
    else if (double(ram) < expected * 0.9)
        level = THealthLevel::hlWarn;
    if (level != THealthLevel::hlNone)
        text = QStringLiteral("Little memory: %1, where %2 should have at least %3 GB (Settings).")
                   .arg(GbText(ram), label)
                   .arg(limit);
    return level;
}

// Warns past the limit in days and turns bad past three times that: with 30 days, an age of 31
// warns and 91 is bad. An invalid now means the current clock time; a limit of 0 or less turns the
// check off.
THealthLevel CheckOffline(const JsonValue* record, const TAppSettings& settings, QString& text, const QDateTime& now)
{
    text.clear();
    const int days = settings.HealthOfflineDays;
    if (!record || days <= 0)
        return THealthLevel::hlNone;
    if (ComputerStatus(record).compare(QLatin1String("online"), Qt::CaseInsensitive) == 0)
        return THealthLevel::hlNone;
    QDateTime seen;
    if (!ReadUtc(JStr(record, u"last_seen"), seen))
        return THealthLevel::hlNone;
    const QDateTime nowUtc = (now.isValid() ? now : CurrentClock()->Now()).toUTC();
    const qint64 ms = seen.msecsTo(nowUtc);
    // A last-seen time at or after now, as from clocks that disagree, is no absence.
    if (ms <= 0)
        return THealthLevel::hlNone;
    const double age = double(ms) / 86400000.0;
    THealthLevel level = THealthLevel::hlNone;
    if (age > 3.0 * days)
        level = THealthLevel::hlBad;
    else if (age > days)
        level = THealthLevel::hlWarn;
    if (level != THealthLevel::hlNone)
        text = QStringLiteral("Offline for %1 days (more than %2 days, set in Settings).")
                   .arg(qint64(age))
                   .arg(days);
    return level;
}

// A missing key only ever warns; no setting is read here.
THealthLevel CheckBitLocker(const JsonValue* record, const TAppSettings&, QString& text)
{
    text.clear();
    if (!MissesBitLockerKey(record))
        return THealthLevel::hlNone;
    text = QStringLiteral("No BitLocker recovery key in Syncro: ") + BitLockerProblemText(record) + QLatin1Char('.');
    return THealthLevel::hlWarn;
}

THealthLevel CheckWindowsSupport(const JsonValue* record, const TAppSettings&, QString& text)
{
    text.clear();
    const QString l = Lower(JStr(record, u"os"));
    if (!l.contains(u"windows"))
        return THealthLevel::hlNone;
    static const char16_t* const Unsupported[] = {u"windows xp", u"windows vista", u"windows 7", u"windows 8",
                                                  u"server 2003", u"server 2008", u"server 2012"};
    // Matches parts of the name, so "windows 8" also covers 8.1 and "server 2012" also covers 2012
    // R2.
    for (const char16_t* version : Unsupported)
        if (l.contains(QStringView(version))) {
            text = QStringLiteral("This Windows no longer gets security updates from Microsoft.");
            return THealthLevel::hlBad;
        }
    if (l.contains(u"windows 10")) {
        text = QStringLiteral("Windows 10 support ended in October 2025 (security updates only with paid Extended "
                              "Security Updates). Plan the move to Windows 11.");
        return THealthLevel::hlWarn;
    }
    if (l.contains(u"server 2016")) {
        text = QStringLiteral("Windows Server 2016 support ends in January 2027.");
        return THealthLevel::hlWarn;
    }
    return THealthLevel::hlNone;
}

// With no record, no settings or HealthColors off, every kind yields hlNone and an empty text. The
// text is cleared on entry, so callers can reuse one string from kind to kind.
THealthLevel CheckHealth(const JsonValue* record, THealthKind kind, const TAppSettings* settings, QString& text,
                         const QDateTime& now)
{
    text.clear();
    if (!record || !settings || !settings->HealthColors)
        return THealthLevel::hlNone;
    switch (kind) {
    case THealthKind::hkDisk: return CheckDisk(record, *settings, text);
    case THealthKind::hkRam: return CheckRam(record, *settings, text);
    case THealthKind::hkOffline: return CheckOffline(record, *settings, text, now);
    case THealthKind::hkBitLocker: return CheckBitLocker(record, *settings, text);
    case THealthKind::hkOs: return CheckWindowsSupport(record, *settings, text);
    }
    return THealthLevel::hlNone;
}

// Collects bad findings and warnings separately so that the bad ones come first, whatever the
// order of the kinds. Each line ends with a line break, the last included; without findings the
// result is empty.
QString HealthSummary(const JsonValue* record, const TAppSettings* settings, const QDateTime& now)
{
    QString bad, warn, text;
    // The cast relies on the kinds being numbered from 0 to HealthKindCount - 1 without gaps.
    for (int k = 0; k < HealthKindCount; ++k)
        switch (CheckHealth(record, THealthKind(k), settings, text, now)) {
        case THealthLevel::hlBad: bad += QStringLiteral("! ") + text + QStringLiteral("\r\n"); break;
        case THealthLevel::hlWarn: warn += QStringLiteral("- ") + text + QStringLiteral("\r\n"); break;
        case THealthLevel::hlNone: break;
        }
    return bad + warn;
}

QStringList HealthFindingNames(const JsonValue* record, const QDateTime& now)
{
    QStringList names;
    if (!record || JBool(record, u"deleted_in_syncro"))
        return names;
    QString text;
    for (int k = 0; k < HealthKindCount; ++k) {
        const THealthKind kind = THealthKind(k);
        // The missing key is asked for directly, so it is named even when HealthColors is off or
        // no settings are set; the other kinds then give nothing.
        const bool found = kind == THealthKind::hkBitLocker
                               ? MissesBitLockerKey(record)
                               : CheckHealth(record, kind, HealthSettings(), text, now) != THealthLevel::hlNone;
        if (found)
            names.append(HealthKindNames(kind));
    }
    return names;
}

// Puts the theme's alpha in the top byte above a fixed RGB value; 0, fully transparent, stands for
// no finding.
TArgb HealthLevelColor(THealthLevel level)
{
    const TArgb alpha = TArgb(ThemeTintAlpha()) << 24;
    switch (level) {
    case THealthLevel::hlWarn: return alpha | 0xF59E0Bu;
    case THealthLevel::hlBad: return alpha | 0xEF4444u;
    case THealthLevel::hlNone: break;
    }
    return 0;
}

void SetHealthSettings(const TAppSettings* settings)
{
    GSettings = settings;
}

const TAppSettings* HealthSettings()
{
    return TSettingsSet ? TSettings : GSettings;
}

// Remembers the thread's previous override, so scopes can nest. They must end in reverse order and
// on the thread that made them, since both ends work on thread-local values.
THealthSettingsScope::THealthSettingsScope(const TAppSettings* settings) : FOuter(TSettings), FOuterSet(TSettingsSet)
{
    TSettings = settings;
    TSettingsSet = true;
}

THealthSettingsScope::~THealthSettingsScope()
{
    TSettings = FOuter;
    TSettingsSet = FOuterSet;
}

}  // namespace pelidor
