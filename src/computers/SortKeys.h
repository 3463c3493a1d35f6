#pragma once
// Sort keys of the computer lists, made once per computer so that a sort compares plain
// numbers: the rank of a text among all texts of a list, and a time in milliseconds.
//
// TListSortKeys holds them for one list: every record's id, the ranks of its folded name
// and customer, and the keys of the columns registered with SetListSortColumns. The store
// makes them with a new list off the UI thread and keeps them in step with a computer
// that changed; views only sort the ready numbers. A registered column keeps its keys
// packed (each in one, two or four bytes as its largest needs; a number column with few
// distinct values as their places among them) until a sort first asks for them: they are
// then unpacked once, on the asking thread, and kept in both forms.

#include "platform/Json.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelidor {

// Per text: its rank in the order of the texts with their ASCII letters upper-cased,
// compared by UTF-16 unit (a shorter text before a longer one it begins): the order of
// CompareTextAscii. Texts equal in that form share a rank; ranks count from 0 without gaps.
std::vector<int> FoldedTextRanks(const std::vector<QString>& texts);

// Milliseconds since the epoch of a time that ParseIso8601 reads; false where it reads
// none. The usual form with "Z" or an offset is read here without a date object.
bool IsoTimeMsecs(const QString& text, qint64& msecs);

// One keyed column: a text (ranked folded) or a number read from a record. Both are read
// on any thread and must only read the record.
struct TSortColumn {
    int Tag = 0;
    std::function<QString(const JsonValue&)> Text;
    std::function<qint64(const JsonValue&)> Number;
};
using TSortColumns = std::vector<TSortColumn>;

// The columns every new list gets keys for, besides name and customer. Set on the UI
// thread; a list prepared before takes them when they are first asked for.
void SetListSortColumns(TSortColumns columns);
std::shared_ptr<const TSortColumns> ListSortColumns();

class TListSortKeys {
public:
    // A text key: the folded rank times two, plus one for a blank text (no character above
    // U+0020). Non-object entries have the key -1.
    static int Rank(int key) { return key >> 1; }
    static bool Blank(int key) { return key & 1; }

    // Reads every object record of the list; any thread, while nothing changes the list.
    // A large list's columns are read on several threads, as many as the process may use.
    void Build(const JsonValue* computers, const TSortColumns& columns);
    // The keys of one more column (a no-op when it has them).
    void AddColumn(const JsonValue* computers, const TSortColumn& column);
    // The record at the index changed: its keys are read again and the ranks of the others
    // make room for a text that is new.
    void Update(const JsonValue* computers, int index);

    int Count() const { return int(FIds.size()); }
    bool IsObject(int index) const { return FNames.Keys[size_t(index)] >= 0; }
    int Id(int index) const { return FIds[size_t(index)]; }
    const std::vector<int>& Ids() const { return FIds; }
    const std::vector<int>& Names() const { return FNames.Keys; }
    const std::vector<int>& Customers() const { return FCustomers.Keys; }
    // The text keys or numbers of a column; nullptr when it has none of that kind. Any
    // thread; the first call for a column unpacks its keys.
    const std::vector<int>* TextKeys(int tag) const;
    const std::vector<qint64>* Numbers(int tag) const;

    // Numbers from -offset up, each kept in as few bytes as the largest of them needs.
    class TPacked {
    public:
        void Pack(const std::vector<int>& values, int offset = 0);
        std::vector<int> Unpack(int offset = 0) const;
        // The bytes a record takes: 1, 2 or 4 (0 before the first Pack).
        int Width() const { return FWidth; }

    private:
        int FWidth = 0;
        std::vector<quint8> FData;
    };

private:
    struct TTextKeys {
        int Tag = 0;
        std::function<QString(const JsonValue&)> Read;
        std::vector<int> Keys;  // name and customer always; another column once asked for
        TPacked Packed;         // another column's keys
        bool Unpacked = true;
        int Distinct = 0;
    };
    struct TNumberKeys {
        int Tag = 0;
        std::function<qint64(const JsonValue&)> Read;
        std::vector<qint64> Keys;  // unless packed, and once asked for
        std::vector<qint64> Values;  // packed: the distinct values, ascending
        TPacked Places;              // packed: each record's place in Values
        bool Unpacked = true;
    };
    void BuildText(const JsonValue* computers, TTextKeys& column) const;
    void BuildNumbers(const JsonValue* computers, TNumberKeys& column) const;
    void UpdateText(const JsonValue* computers, TTextKeys& column, int index) const;
    static void PackText(TTextKeys& column);
    static void PackNumbers(TNumberKeys& column);
    // The column of the tag, packed or not (the columns are mutable).
    TTextKeys* FindText(int tag) const;
    TNumberKeys* FindNumbers(int tag) const;

    std::vector<int> FIds;
    TTextKeys FNames;
    TTextKeys FCustomers;
    // Mutable: unpacked when first asked for (under FUnpackLock).
    mutable std::vector<TTextKeys> FTexts;
    mutable std::vector<TNumberKeys> FNumbers;
    mutable std::mutex FUnpackLock;
};

}  // namespace pelidor
