#pragma once
// Facts derived from a computer record, shown alike by tables, chips, hints, branch
// placement and the Computers search: status, kind, short OS and processor names,
// BitLocker and TPM labels, presence in the two sources, remote tools, tags, byte
// counts and times as text, and the search text of a record for a set of areas.
//
// Every operation only reads the record. A missing record (nullptr) or member reads as
// the empty text, so each gives its answer for an unknown value. Lower-casing follows
// the user's locale.

#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace pelidor {

// ---- search areas -----------------------------------------------------------

// The stored bit of an area is 1 shifted left by its ordinal.
enum class TSearchArea {
    saName, saCustomer, saLocation, saStatus, saOS, saCpu, saRam, saDisk, saSerial,
    saTags, saDescription, saLastUser, saOther, saHostname, saBranchTags
};
constexpr int SearchAreaCount = 15;

// A set of search areas.
class TSearchAreas {
public:
    constexpr TSearchAreas() = default;
    constexpr TSearchAreas(std::initializer_list<TSearchArea> areas)
    {
        for (const TSearchArea a : areas)
            FBits |= Bit(a);
    }
    static constexpr TSearchAreas FromBits(quint32 bits)
    {
        TSearchAreas s;
        s.FBits = bits & AllBits;
        return s;
    }
    constexpr quint32 Bits() const { return FBits; }
    constexpr bool Contains(TSearchArea a) const { return (FBits & Bit(a)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr void Include(TSearchArea a) { FBits |= Bit(a); }
    constexpr void Exclude(TSearchArea a) { FBits &= ~Bit(a); }
    constexpr bool operator==(const TSearchAreas&) const = default;

    static constexpr quint32 AllBits = (1u << SearchAreaCount) - 1;

private:
    static constexpr quint32 Bit(TSearchArea a) { return 1u << unsigned(a); }
    quint32 FBits = 0;
};

// Every area; 32767 as a stored integer.
constexpr TSearchAreas AllSearchAreas = TSearchAreas::FromBits(TSearchAreas::AllBits);

// "Name", "Customer", ... "Branch tags".
QString SearchAreaCaptions(TSearchArea area);

// Bits 0 to 14 of the set.
int SearchAreasToInt(TSearchAreas areas);
// The areas whose bits are set; every area for 0 or less or when none of bits 0 to 14
// is set.
TSearchAreas SearchAreasFromInt(int value);

// ---- presence and remote tools --------------------------------------------

struct TPresenceSource {
    const char16_t* Key;
    const char16_t* Caption;
};
// ("syncro", "Syncro"), ("screenconnect", "ScreenConnect").
extern const TPresenceSource PresenceSources[2];

constexpr int RemoteToolCount = 4;
// Key in the "remote" object of tool 0 to 3: "syncro", "screenconnect", "splashtop",
// "rustdesk"; empty for another index.
QString RemoteToolKey(int index);
// "Syncro remote", "ScreenConnect", "Splashtop", "RustDesk"; empty for another index.
QString RemoteToolCaptions(int index);

// ---- facts -------------------------------------------------------------------

// "status", else "online" or "offline" by the "online" flag.
QString ComputerStatus(const JsonValue* record);
// The trimmed "form_factor", else a kind guessed from OS, maker, model and name
// ("Server", "Virtual machine", "Phone", "Tablet", "Laptop", "Desktop", "Mac",
// "Linux machine", "(Unknown)").
QString ComputerKind(const JsonValue* record);
QString OsShortName(const QString& os);
QString CpuShortName(const QString& cpu);

QString BitLockerKeyText(const JsonValue* record);
QString BitLockerKeyYesNo(const JsonValue* record);
QString BitLockerProtectionText(const JsonValue* record);
QString BitLockerProblemText(const JsonValue* record);
// A Windows that is not a Home edition.
bool IsBitLockerOs(const QString& os);
// A present, not deleted BitLocker-capable computer whose key column reads "No".
bool MissesBitLockerKey(const JsonValue* record);
// "tpm_status", with " (version)" when "tpm_version" is known too.
QString TpmText(const JsonValue* record);

// "yes", "no" or "check" for a source key ("syncro", "screenconnect").
QString PresenceIn(const JsonValue* record, const QString& source);
// "Yes", "No" or "Check".
QString PresenceLabel(const JsonValue* record, const QString& source);
bool HasRemoteTool(const JsonValue* record, int index);

// The "tags" joined with ", ".
QString TagsTextOf(const JsonValue* record);
// Splits at "," and ";", trims, drops empty parts and repeats (ignoring ASCII case).
QStringList SplitTags(const QString& text);

// "1023 B", "1.5 KB", "16 GB", "1024 TB" (decimal separator of the user's locale);
// empty for 0 or less.
QString FormatBytes(qint64 count);
// FormatBytes of the member read as an integer; empty when it is none or not above 0.
QString BytesTextOf(const JsonValue* record, QStringView member);
// The member's text, followed by a blank and "yyyy-MM-dd HH:mm" in local time when it
// reads as ISO 8601.
QString TimeTextOf(const JsonValue* record, QStringView member);

// The values the Computers search looks at for the areas in the set, in the order of the
// search text, unfolded; an empty value is handed over too, so that the same areas give
// every record the same number of values.
void ForEachSearchValue(const JsonValue* record, TSearchAreas areas, const std::function<void(const QString&)>& add);
// The folded text the Computers search matches against: the values of the areas in the
// set that are not empty, each followed by one blank.
QString SearchTextOf(const JsonValue* record, TSearchAreas areas);

}  // namespace pelidor
