#pragma once
// Health findings: five checks of a computer record against the limits the user sets
// in Settings ([Health] of settings.ini): low disk space, little memory, long offline,
// missing BitLocker key, and Windows past its end of support. Each check gives a level
// and a sentence; the Computers table tints by the level, the detail panel and hints
// show the sentences, and the Problem filter chips select by the short names.
//
// "now", where a check needs it, is the given time or, when that is invalid, the time
// of CurrentClock(). UI thread only, except that a worker may run the checks on its own
// copy of the settings (THealthSettingsScope).

#include "core/LookServices.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pelidor {

class TAppSettings;

enum class THealthLevel { hlNone, hlWarn, hlBad };

enum class THealthKind { hkDisk, hkRam, hkOffline, hkBitLocker, hkOs };
constexpr int HealthKindCount = 5;

// "Low disk space", "Little memory", "Offline a long time", "BitLocker key missing",
// "Old Windows".
QString HealthKindNames(THealthKind kind);

// hlNone with an empty text when the record or the settings are missing or the checks
// are switched off (HealthColors); otherwise the kind's check.
THealthLevel CheckHealth(const JsonValue* record, THealthKind kind, const TAppSettings* settings, QString& text,
                         const QDateTime& now = QDateTime());

// The five checks; the text is empty when the level is hlNone.
THealthLevel CheckDisk(const JsonValue* record, const TAppSettings& settings, QString& text);
THealthLevel CheckRam(const JsonValue* record, const TAppSettings& settings, QString& text);
THealthLevel CheckOffline(const JsonValue* record, const TAppSettings& settings, QString& text,
                          const QDateTime& now = QDateTime());
THealthLevel CheckBitLocker(const JsonValue* record, const TAppSettings& settings, QString& text);
THealthLevel CheckWindowsSupport(const JsonValue* record, const TAppSettings& settings, QString& text);

// Every finding, one a line (CR LF after each): bad ones first as "! text", then
// warnings as "- text"; empty without findings.
QString HealthSummary(const JsonValue* record, const TAppSettings* settings, const QDateTime& now = QDateTime());

// The short names of the kinds with a finding, in kind order, checked against the
// registered settings. Empty for a missing record or one deleted in Syncro. A missing
// BitLocker key is listed even while the checks are switched off or no settings are
// registered.
QStringList HealthFindingNames(const JsonValue* record, const QDateTime& now = QDateTime());

// The tint of a level: amber F59E0B for hlWarn, red EF4444 for hlBad, each with the
// look's tint alpha (ThemeTintAlpha); 0 (no tint) for hlNone.
TArgb HealthLevelColor(THealthLevel level);

// bytes / 1,073,741,824 with at most one decimal (the user's decimal separator) and " GB".
QString GbText(qint64 bytes);
// The memory in GB expected of an OS, with the label of its class; 0 (no limit) and an
// empty label for an OS that is not Windows.
int RamLimitFor(const QString& os, const TAppSettings& settings, QString& label);

// The settings the main window registers for HealthFindingNames (nullptr clears them).
void SetHealthSettings(const TAppSettings* settings);
// The settings of this thread's THealthSettingsScope, else the registered ones.
const TAppSettings* HealthSettings();

// While it lives, HealthFindingNames on this thread reads the given settings (a copy
// that the worker owns) in place of the registered ones.
class THealthSettingsScope {
public:
    explicit THealthSettingsScope(const TAppSettings* settings);
    ~THealthSettingsScope();
    THealthSettingsScope(const THealthSettingsScope&) = delete;
    THealthSettingsScope& operator=(const THealthSettingsScope&) = delete;

private:
    const TAppSettings* FOuter;
    bool FOuterSet;
};

}  // namespace pelidor
