/*
 * Turns the columns of a computer list into integer keys, so that rows can be ordered without
 * comparing texts. Build reads the names, customers and given columns, has FoldedTextRanks turn
 * texts into dense ranks, and packs the columns where that saves memory. TextKeys and Numbers
 * unpack a column when it is first asked for and keep it unpacked. Update renews the keys of one
 * record; it relies on the keys of the other records still matching the list, so it must run after
 * each single change. FUnpackLock guards the packed columns, and gColumnsLock the shared column
 * set, which is replaced whole and not altered.
 */
#include "computers/SortKeys.h"

#include "platform/DateTime.h"
#include "platform/Text.h"

#include "core/Basics.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <sched.h>

namespace pelidor {

namespace {

// The first units of a folded text packed into numbers, so that most comparisons read
// no text: two heads that differ order their texts; equal heads need the rest.
constexpr int kHeadUnits = 12;

// A sort entry for one exact text. It borrows the characters of the caller's QString, so that
// string must stay alive and unchanged while the entry is in use.
struct TDistinct {
    std::array<quint64, kHeadUnits / 4> Head{};
    const QChar* Text = nullptr;
    qsizetype Size = 0;
    int Id = 0;  // index into the distinct texts
};

// Packs four folded 16-bit units into each number, the first unit highest, so that comparing
// numbers compares units from left to right. Short texts are filled with zeros: "ab" gives
// 0x0041004200000000 and two zero numbers.
TDistinct MakeDistinct(const QString& text, int id)
{
    TDistinct d;
    d.Text = text.constData();
    d.Size = text.size();
    d.Id = id;
    for (int k = 0; k < kHeadUnits; ++k) {
        const quint64 unit = k < d.Size ? AsciiUpperChar(d.Text[k].unicode()) : 0;
        d.Head[size_t(k / 4)] = (d.Head[size_t(k / 4)] << 16) | unit;
    }
    return d;
}

// Folded comparison of the units past the head (the heads being equal).
int CompareTails(const TDistinct& a, const TDistinct& b)
{
    // With at most twelve units in the shorter text the loop does not run and the size decides.
    // That also separates "a" from "a" followed by U+0000, whose zero-filled heads are equal.
    const qsizetype size = std::min(a.Size, b.Size);
    for (qsizetype i = kHeadUnits; i < size; ++i) {
        const char16_t x = AsciiUpperChar(a.Text[i].unicode());
        const char16_t y = AsciiUpperChar(b.Text[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.Size == b.Size ? 0 : a.Size < b.Size ? -1 : 1;
}

int Compare(const TDistinct& a, const TDistinct& b)
{
    if (a.Head != b.Head)
        return a.Head < b.Head ? -1 : 1;
    return CompareTails(a, b);
}

// Returns -1 as soon as a character is not 0-9. There is no overflow check: callers ask for two or
// four digits.
int Digits(const QChar* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
qint64 DaysFromCivil(int y, int m, int d)
{
    // The year is counted from March, so that a leap day is its last day and needs no special
    // case. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 is 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The month must already be known to lie in 1 to 12, since it indexes the table directly.
int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// "yyyy-MM-ddTHH:mm[:ss[.f...]]" followed by "Z" or an offset, nothing around it. 0: not
// this form (the general reader decides); 1: read; -1: this form, but no valid time.
int ReadUsualIso(const QString& text, qint64& msecs)
{
    const qsizetype size = text.size();
    const QChar* p = text.constData();
    // Sixteen characters reach the minutes and a zone takes at least one more. The size is tested
    // first, so the fixed positions after it are within the text.
    if (size < 17 || p[4] != u'-' || p[7] != u'-' || (p[10] != u'T' && p[10] != u't' && p[10] != u' ')
        || p[13] != u':')
        return 0;
    const int y = Digits(p, 4), mo = Digits(p + 5, 2), d = Digits(p + 8, 2);
    const int h = Digits(p + 11, 2), mi = Digits(p + 14, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0)
        return 0;
    qsizetype at = 16;
    int s = 0, ms = 0;
    if (at < size && p[at] == u':') {
        if (at + 3 > size || (s = Digits(p + at + 1, 2)) < 0)
            return 0;
        at += 3;
        if (at < size && (p[at] == u'.' || p[at] == u',')) {
            const qsizetype first = ++at;
            while (at < size && p[at] >= u'0' && p[at] <= u'9')
                ++at;
            if (at == first)
                return 0;
            // Exactly three places are taken: ".5" becomes 500 and ".1239" becomes 123, cut off
            // and not rounded.
            for (qsizetype i = first; i < first + 3; ++i)
                ms = ms * 10 + (i < at ? p[i].unicode() - u'0' : 0);
        }
    }
    if (at >= size)
        return 0;  // no zone: local time, read by the general reader
    int offset = 0;
    if ((p[at] == u'Z' || p[at] == u'z') && at + 1 == size) {
        offset = 0;
    } else if (p[at] == u'+' || p[at] == u'-') {
        // Accepts "+02", "+0200" and "+02:00". With another length oh stays -1, and the text is
        // left to the general reader.
        const qsizetype rest = size - at - 1;
        int oh = -1, om = 0;
        if (rest == 2)
            oh = Digits(p + at + 1, 2);
        else if (rest == 4)
            oh = Digits(p + at + 1, 2), om = Digits(p + at + 3, 2);
        else if (rest == 5 && p[at + 3] == u':')
            oh = Digits(p + at + 1, 2), om = Digits(p + at + 4, 2);
        if (oh < 0 || om < 0)
            return 0;
        if (oh > 23 || om > 59)
            return -1;
        offset = (oh * 3600 + om * 60) * (p[at] == u'-' ? -1 : 1);
    } else {
        return 0;
    }
    // The month is tested before DaysInMonth is called, which depends on it. Year 0, hour 24 and
    // second 60 are refused here, and the general reader is not asked about them.
    if (y == 0 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return -1;
    // The offset is taken away to reach UTC: "1970-01-01T02:00+02:00" gives 7200000 - 7200000 = 0.
    // msecs is written only on this path.
    msecs = ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms - qint64(offset) * 1000;
    return 1;
}

}  // namespace

// Gives each text its place among the different texts, counted from 0 without gaps; texts that
// differ only in the case of a-z share a place. {"b", "A", "a", "B"} gives {1, 0, 0, 1}.
std::vector<int> FoldedTextRanks(const std::vector<QString>& texts)
{
    // One entry per exact text first: lists repeat customers, places and systems a lot.
    std::vector<int> idOf(texts.size());
    std::vector<TDistinct> distinct;
    {
        // The keys are views into texts, so no string is copied; this holds because texts does not
        // change during the call. The reserve is capped so that a huge list does not claim a huge
        // table before its repeats are known.
        QHash<QStringView, int> ids;
        ids.reserve(qsizetype(std::min<size_t>(texts.size(), 1 << 20)));
        for (size_t i = 0; i < texts.size(); ++i) {
            const auto it = ids.constFind(QStringView(texts[i]));
            if (it != ids.cend()) {
                idOf[i] = *it;
                continue;
            }
            const int id = int(distinct.size());
            ids.insert(QStringView(texts[i]), id);
            distinct.push_back(MakeDistinct(texts[i], id));
            idOf[i] = id;
        }
    }
    // The order of entries that compare equal does not matter, as they receive the same rank
    // below.
    std::sort(distinct.begin(), distinct.end(), [](const TDistinct& a, const TDistinct& b) { return Compare(a, b) < 0; });
    std::vector<int> rankOfId(distinct.size());
    int rank = -1;
    for (size_t i = 0; i < distinct.size(); ++i) {
        if (i == 0 || Compare(distinct[i - 1], distinct[i]) != 0)
            ++rank;
        rankOfId[size_t(distinct[i].Id)] = rank;
    }
    std::vector<int> ranks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOfId[size_t(idOf[i])];
    return ranks;
}

bool IsoTimeMsecs(const QString& text, qint64& msecs)
{
    // A result of -1 ends the matter as a failure; only 0, a form not recognised here, goes on to
    // the slower ParseIso8601.
    const int usual = ReadUsualIso(text, msecs);
    if (usual != 0)
        return usual > 0;
    QDateTime when;
    if (!ParseIso8601(text, when))
        return false;
    msecs = when.toMSecsSinceEpoch();
    return true;
}

// ---- the keys of a list ----------------------------------------------------------

namespace {

// Guards only the pointer. A caller that took the set from ListSortColumns keeps its own
// reference, so a later SetListSortColumns does not disturb a build under way.
std::mutex gColumnsLock;
std::shared_ptr<const TSortColumns> gColumns = std::make_shared<const TSortColumns>();

// Below this many computers a list's keys are made on one thread.
constexpr size_t kCountForThreads = 5000;
// Columns read in one pass over the records: each takes a text per record meanwhile.
constexpr size_t kColumnsAtOnce = 8;

// Prefers the affinity mask, which can allow fewer cores than the machine has.
// hardware_concurrency may answer 0, hence the lower bound of 1.
size_t UsableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return size_t(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs task(0) ... task(tasks - 1) on up to threads threads, the calling one among them;
// the first failure is raised once all have ended.
void RunTasks(size_t threads, size_t tasks, const std::function<void(size_t)>& task)
{
    std::atomic<size_t> next = 0;
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        // Each thread draws the next undrawn number, so uneven tasks balance themselves. A failure
        // does not stop the remaining tasks; they still run before it is raised.
        for (size_t at = next++; at < tasks; at = next++) {
            try {
                task(at);
            } catch (...) {
                std::lock_guard guard(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    // Starts one helper fewer than the threads wanted, because the calling thread works too. With
    // one thread or one task no helper is made and everything runs in place.
    for (size_t t = 1; t < std::min(threads, tasks); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Nothing above U+0020: what trimming leaves empty.
bool IsBlankText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

}  // namespace

void SetListSortColumns(TSortColumns columns)
{
    auto shared = std::make_shared<const TSortColumns>(std::move(columns));
    std::lock_guard guard(gColumnsLock);
    gColumns = std::move(shared);
}

std::shared_ptr<const TSortColumns> ListSortColumns()
{
    std::lock_guard guard(gColumnsLock);
    return gColumns;
}

// Makes all keys anew. A null list counts as empty. Keys are indexed by position in the list, and
// entries that are not objects keep their place with id 0, text key -1 and number 0.
void TListSortKeys::Build(const JsonValue* computers, const TSortColumns& columns)
{
    const int count = computers ? computers->Count() : 0;
    FIds.assign(size_t(count), 0);
    std::vector<int> objects;
    objects.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (computers->At(i).IsObject())
            objects.push_back(i);
    FNames = {};
    FNames.Tag = -1;
    FNames.Read = [](const JsonValue& record) { return JStr(record, u"name"); };
    FCustomers = {};
    FCustomers.Tag = -1;
    FCustomers.Read = [](const JsonValue& record) { return JStr(record, u"customer"); };
    FTexts.clear();
    FNumbers.clear();
    // Needed for correctness, not only for speed: texts below holds pointers to the elements of
    // FTexts, which would dangle if the container moved them while growing.
    FTexts.reserve(columns.size());
    FNumbers.reserve(columns.size());
    std::vector<TTextKeys*> texts = {&FNames, &FCustomers};
    for (const TSortColumn& column : columns) {
        // A column with both readers is taken as text. A tag already among the texts is not added
        // to them a second time, so the first such column stays; numbers are treated likewise.
        if (column.Text && !FindText(column.Tag)) {
            TTextKeys& added = FTexts.emplace_back();
            added.Tag = column.Tag;
            added.Read = column.Text;
            texts.push_back(&added);
        } else if (column.Number && !FindNumbers(column.Tag)) {
            TNumberKeys& added = FNumbers.emplace_back();
            added.Tag = column.Tag;
            added.Read = column.Number;
            added.Keys.assign(size_t(count), 0);
        }
    }
    // With more than one thread, the Read functions are called from several threads at the same
    // time and must bear that.
    const size_t threads = objects.size() >= kCountForThreads ? UsableCores() : 1;
    // A few columns at a time, each record read for all of them at once (its members are
    // then at hand), on as many threads as the process may use; then each text column ranked.
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(objects.size() / 1024, threads * 8));
    const size_t total = texts.size() + FNumbers.size();  // name and customer at least
    for (size_t first = 0; first < total; first += kColumnsAtOnce) {
        const size_t last = std::min(first + kColumnsAtOnce, total);
        const size_t textEnd = std::min(last, texts.size());
        // Holds the texts of this pass only. With 9 text and 3 number columns the first pass
        // covers columns 0 to 7 and the second 8 to 11, where read has one entry and the other
        // three go straight into FNumbers.
        std::vector<std::vector<QString>> read(textEnd > first ? textEnd - first : 0,
                                               std::vector<QString>(objects.size()));
        RunTasks(threads, chunks, [&](size_t chunk) {
            // Neighbouring chunks share their bounds, so each object belongs to exactly one chunk:
            // 5000 objects in 4 chunks split at 1250, 2500 and 3750. The tasks therefore write to
            // separate elements and need no lock.
            const size_t begin = objects.size() * chunk / chunks;
            const size_t end = objects.size() * (chunk + 1) / chunks;
            for (size_t o = begin; o < end; ++o) {
                const JsonValue& record = computers->At(objects[o]);
                // The ids do not depend on the columns, so the first pass alone collects them.
                if (first == 0)
                    FIds[size_t(objects[o])] = JInt(record, u"id");
                for (size_t c = first; c < last; ++c) {
                    if (c < texts.size())
                        read[c - first][o] = texts[c]->Read(record);
                    else
                        FNumbers[c - texts.size()].Keys[size_t(objects[o])] = FNumbers[c - texts.size()].Read(record);
                }
            }
        });
        RunTasks(threads, read.size(), [&](size_t c) {
            TTextKeys& column = *texts[first + c];
            const std::vector<int> ranks = FoldedTextRanks(read[c]);
            column.Keys.assign(size_t(count), -1);
            column.Distinct = 0;
            for (size_t o = 0; o < objects.size(); ++o) {
                // The key is twice the rank, plus one for a blank text: rank 3 gives 6, or 7 when
                // blank. The low bit tells blanks apart without the text, and moving a key by one
                // rank means adding or subtracting 2.
                column.Keys[size_t(objects[o])] = ranks[o] * 2 + (IsBlankText(read[c][o]) ? 1 : 0);
                column.Distinct = std::max(column.Distinct, ranks[o] + 1);
            }
            // The strings are released as each column is done, so that the texts of all columns
            // are not held together. Names and customers stay plain ints, which Update changes
            // directly.
            read[c] = {};
            if (&column != &FNames && &column != &FCustomers)
                PackText(column);
        });
    }
    RunTasks(threads, FNumbers.size(), [this](size_t c) { PackNumbers(FNumbers[c]); });
}

// Adds one column to keys already built; computers must be the list they were built from. A tag
// present as either kind leaves everything as it is. Adding may move the columns in memory, so
// pointers from TextKeys and Numbers should be fetched again afterwards.
void TListSortKeys::AddColumn(const JsonValue* computers, const TSortColumn& column)
{
    if (FindText(column.Tag) || FindNumbers(column.Tag))
        return;
    std::lock_guard guard(FUnpackLock);
    if (column.Text) {
        TTextKeys& added = FTexts.emplace_back();
        added.Tag = column.Tag;
        added.Read = column.Text;
        BuildText(computers, added);
        PackText(added);
    } else if (column.Number) {
        TNumberKeys& added = FNumbers.emplace_back();
        added.Tag = column.Tag;
        added.Read = column.Number;
        BuildNumbers(computers, added);
        PackNumbers(added);
    }
}

void TListSortKeys::BuildNumbers(const JsonValue* computers, TNumberKeys& column) const
{
    column.Keys.assign(FIds.size(), 0);
    for (size_t i = 0; i < FIds.size(); ++i)
        if (computers->At(int(i)).IsObject())
            column.Keys[i] = column.Read(computers->At(int(i)));
}

// Does for one column, on the calling thread, what Build does for many. Only objects contribute a
// text, so at runs through the shorter list of texts while i runs through the records.
void TListSortKeys::BuildText(const JsonValue* computers, TTextKeys& column) const
{
    const size_t count = FIds.size();
    std::vector<QString> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (computers->At(int(i)).IsObject())
            texts.push_back(column.Read(computers->At(int(i))));
    const std::vector<int> ranks = FoldedTextRanks(texts);
    column.Keys.assign(count, -1);
    column.Distinct = 0;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i)
        if (computers->At(int(i)).IsObject()) {
            column.Keys[i] = ranks[at] * 2 + (IsBlankText(texts[at]) ? 1 : 0);
            column.Distinct = std::max(column.Distinct, ranks[at] + 1);
            ++at;
        }
}

// Moves one record to its new rank by reading only a few other texts. computers must already hold
// the new record. With A, B, C at keys 0, 2, 4, changing B to D frees rank 1, C drops to key 2,
// and D is placed last: 0, 4, 2.
void TListSortKeys::UpdateText(const JsonValue* computers, TTextKeys& column, int index) const
{
    std::vector<int>& keys = column.Keys;
    // The record leaves its rank; a rank no other record has goes.
    const int old = keys[size_t(index)];
    keys[size_t(index)] = -1;
    if (old >= 0 && std::none_of(keys.cbegin(), keys.cend(), [old](int key) { return key >= 0 && Rank(key) == Rank(old); })) {
        for (int& key : keys)
            if (key >= 0 && Rank(key) > Rank(old))
                key -= 2;
        --column.Distinct;
    }
    const JsonValue& record = computers->At(index);
    if (!record.IsObject())
        return;
    // The new text's place among one record of each rank.
    const QString text = column.Read(record);
    // Closing the gap above leaves every rank below Distinct with at least one record, so each
    // holder is filled before the search uses it. The changed record has key -1 and cannot be a
    // holder.
    std::vector<int> holder(size_t(column.Distinct), -1);
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] >= 0 && holder[size_t(Rank(keys[i]))] < 0)
            holder[size_t(Rank(keys[i]))] = int(i);
    int low = 0;
    int high = column.Distinct;
    while (low < high) {
        const int middle = (low + high) / 2;
        // The search is right only while CompareTextAscii orders texts as FoldedTextRanks did when
        // the ranks were made.
        const int c = CompareTextAscii(text, column.Read(computers->At(holder[size_t(middle)])));
        if (c == 0) {
            keys[size_t(index)] = middle * 2 + (IsBlankText(text) ? 1 : 0);
            return;
        }
        if (c < 0)
            high = middle;
        else
            low = middle + 1;
    }
    // No record has this text, so low is where it belongs; the ranks from there on move up by one
    // to make room.
    for (int& key : keys)
        if (key >= 0 && Rank(key) >= low)
            key += 2;
    ++column.Distinct;
    keys[size_t(index)] = low * 2 + (IsBlankText(text) ? 1 : 0);
}

void TListSortKeys::Update(const JsonValue* computers, int index)
{
    if (!computers || index < 0 || index >= Count() || index >= computers->Count())
        return;
    const JsonValue& record = computers->At(index);
    FIds[size_t(index)] = record.IsObject() ? JInt(record, u"id") : 0;
    UpdateText(computers, FNames, index);
    UpdateText(computers, FCustomers, index);
    std::lock_guard guard(FUnpackLock);
    for (TTextKeys& column : FTexts) {
        // Width 0 marks a column that was left as plain ints because packing would not have made
        // it smaller.
        if (!column.Packed.Width()) {
            UpdateText(computers, column, index);
            continue;
        }
        // The packed keys are unpacked for the change and packed again.
        const bool unpacked = column.Unpacked;
        if (!unpacked)
            column.Keys = column.Packed.Unpack(-1);
        UpdateText(computers, column, index);
        // Pack chooses the width afresh, so a column that gains texts can pass from one byte to
        // two here. Keys that were already handed out unpacked stay, updated beside the packed
        // form.
        column.Packed.Pack(column.Keys, 1);
        if (!unpacked)
            column.Keys = std::vector<int>();
    }
    for (TNumberKeys& column : FNumbers) {
        const qint64 value = record.IsObject() ? column.Read(record) : 0;
        if (column.Unpacked)
            column.Keys[size_t(index)] = value;
        if (!column.Places.Width())
            continue;
        // A value that is new takes its place among the others; the places after it move on.
        std::vector<int> places = column.Places.Unpack();
        const auto at = std::lower_bound(column.Values.begin(), column.Values.end(), value);
        const int place = int(at - column.Values.begin());
        // With Values {10, 30} and places {0, 1}, changing record 0 to 20 gives Values {10, 20,
        // 30} and places {1, 2}. A value that no record has any longer stays in Values; the order
        // of the places is not affected.
        if (at == column.Values.end() || *at != value) {
            column.Values.insert(at, value);
            for (int& p : places)
                if (p >= place)
                    ++p;
        }
        places[size_t(index)] = place;
        column.Places.Pack(places);
    }
}

// Looks only through the added columns; names and customers are kept apart and are not found here.
// The result can be changed although the method is const, which lets TextKeys unpack on demand.
TListSortKeys::TTextKeys* TListSortKeys::FindText(int tag) const
{
    for (TTextKeys& column : FTexts)
        if (column.Tag == tag)
            return &column;
    return nullptr;
}

TListSortKeys::TNumberKeys* TListSortKeys::FindNumbers(int tag) const
{
    for (TNumberKeys& column : FNumbers)
        if (column.Tag == tag)
            return &column;
    return nullptr;
}

// Returns null for an unknown tag. The lock covers the unpacking, so two threads asking at once do
// not both fill Keys; it is released before the caller reads through the pointer, so reading must
// not overlap with Update.
const std::vector<int>* TListSortKeys::TextKeys(int tag) const
{
    std::lock_guard guard(FUnpackLock);
    TTextKeys* column = FindText(tag);
    if (column && !column->Unpacked) {
        column->Keys = column->Packed.Unpack(-1);
        column->Unpacked = true;
    }
    return column ? &column->Keys : nullptr;
}

const std::vector<qint64>* TListSortKeys::Numbers(int tag) const
{
    std::lock_guard guard(FUnpackLock);
    TNumberKeys* column = FindNumbers(tag);
    if (column && !column->Unpacked) {
        // Each place is an index into the sorted distinct Values, which gives back the original
        // number.
        const std::vector<int> places = column->Places.Unpack();
        column->Keys.resize(places.size());
        for (size_t i = 0; i < places.size(); ++i)
            column->Keys[i] = column->Values[size_t(places[i])];
        column->Unpacked = true;
    }
    return column ? &column->Keys : nullptr;
}

// ---- packed keys ------------------------------------------------------------------

void TListSortKeys::TPacked::Pack(const std::vector<int>& values, int offset)
{
    // Each value plus the offset must not be negative, as the narrow forms are unsigned. Text keys
    // use offset 1 so that -1 is stored as 0: a non-blank text of rank 127 is stored as 255 in one
    // byte, while rank 128 gives 257 and needs two.
    int most = 0;
    for (const int value : values)
        most = std::max(most, value + offset);
    FWidth = most <= 0xFF ? 1 : most <= 0xFFFF ? 2 : 4;
    FData.assign(values.size() * size_t(FWidth), 0);
    FData.shrink_to_fit();
    quint8* out = FData.data();
    switch (FWidth) {
    case 1:
        for (size_t i = 0; i < values.size(); ++i)
            out[i] = quint8(values[i] + offset);
        break;
    case 2:
        for (size_t i = 0; i < values.size(); ++i) {
            const quint16 value = quint16(values[i] + offset);
            // memcpy is used because the bytes are not a quint16 array; Unpack reads them back the
            // same way, in the machine's own byte order.
            std::memcpy(out + 2 * i, &value, 2);
        }
        break;
    default:
        for (size_t i = 0; i < values.size(); ++i) {
            const qint32 value = values[i] + offset;
            std::memcpy(out + 4 * i, &value, 4);
        }
    }
}

std::vector<int> TListSortKeys::TPacked::Unpack(int offset) const
{
    // A width of 0 means nothing was packed; the test avoids dividing by it and yields an empty
    // result.
    std::vector<int> values(FWidth ? FData.size() / size_t(FWidth) : 0);
    const quint8* in = FData.data();
    switch (FWidth) {
    case 1:
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int(in[i]) + offset;
        break;
    case 2:
        for (size_t i = 0; i < values.size(); ++i) {
            quint16 value;
            std::memcpy(&value, in + 2 * i, 2);
            values[i] = int(value) + offset;
        }
        break;
    default:
        for (size_t i = 0; i < values.size(); ++i) {
            qint32 value;
            std::memcpy(&value, in + 4 * i, 4);
            values[i] = int(value) + offset;
        }
    }
    return values;
}

void TListSortKeys::PackText(TTextKeys& column)
{
    // The keys run from -1 (no record) to twice the ranks plus one. (The ints are dropped
    // by assigning an empty vector: assigning {} would keep their memory.)
    column.Packed.Pack(column.Keys, 1);
    // Four bytes would be no smaller than the ints, so the packed copy is dropped instead, and its
    // width of 0 tells Update that Keys is the only form.
    if (column.Packed.Width() < 4) {
        column.Keys = std::vector<int>();
        column.Unpacked = false;
    } else {
        column.Packed = {};
        column.Unpacked = true;
    }
}

void TListSortKeys::PackNumbers(TNumberKeys& column)
{
    // Packed where the distinct values and a place per record take less than the numbers.
    std::vector<qint64> values = column.Keys;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const size_t count = column.Keys.size();
    // Places run from 0 to one below the number of distinct values, so 256 values still fit one
    // byte. This matches the width Pack will choose.
    const size_t width = values.size() <= 0x100 ? 1 : values.size() <= 0x10000 ? 2 : 4;
    // Packing must save more than a quarter. For 10000 records with 300 values it takes 2400 +
    // 20000 bytes against a limit of 60000 and is done; with 10000 different values it would take
    // 100000 and the numbers stay as they are.
    if (count == 0 || values.size() * sizeof(qint64) + count * width >= count * sizeof(qint64) * 3 / 4) {
        column.Unpacked = true;
        return;
    }
    std::vector<int> places(count);
    // The search finds an exact match each time, since values was made from these same keys.
    for (size_t i = 0; i < count; ++i)
        places[i] = int(std::lower_bound(values.cbegin(), values.cend(), column.Keys[i]) - values.cbegin());
    values.shrink_to_fit();
    column.Values = std::move(values);
    column.Places.Pack(places);
    column.Keys = std::vector<qint64>();
    column.Unpacked = false;
}

}  // namespace pelidor
