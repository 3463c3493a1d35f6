#include "platform/Json.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_set>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace pelidor {

namespace {

// A member's name in one pointer. The names a program meets again and again ("id",
// "name", ...) are kept once for the whole program in the name table and shared by
// every member of that name; any other name belongs to its member. The low bit tells
// them apart: set for a name of the member's own (a QString made with new).
using NameSlot = std::uintptr_t;

// The shared names: texts of up to kLongest characters, at most kMost of them, kept until
// the program ends (never freed, so documents in statics may still use them at exit).
// Any thread may add and read; a name once added never moves or changes.
class NameTable {
public:
    static constexpr qsizetype kLongest = 48;
    static constexpr size_t kMost = 20000;

    // The slot of a name: the shared text, or (table full, name too long) a copy of its own.
    NameSlot Slot(const QString& name)
    {
        if (name.size() <= kLongest) {
            const QMutexLocker lock(&FLock);
            auto found = FNames.find(name);
            if (found == FNames.end() && FNames.size() < kMost)
                found = FNames.insert(name).first;
            if (found != FNames.end())
                return reinterpret_cast<NameSlot>(&*found);
        }
        return reinterpret_cast<NameSlot>(new QString(name)) | 1;
    }

private:
    struct Hash {
        size_t operator()(const QString& text) const noexcept { return qHash(text); }
    };
    QMutex FLock;
    std::unordered_set<QString, Hash> FNames;  // nodes stay where they are when the set grows
};

NameTable& Names()
{
    static auto* table = new NameTable;  // left for the system to free: names outlive every document
    return *table;
}

const QString& NameText(NameSlot slot)
{
    return *reinterpret_cast<const QString*>(slot & ~NameSlot(1));
}

bool OwnName(NameSlot slot)
{
    return (slot & 1) != 0;
}

NameSlot CopyName(NameSlot slot)
{
    return OwnName(slot) ? reinterpret_cast<NameSlot>(new QString(NameText(slot))) | 1 : slot;
}

void ReleaseName(NameSlot slot) noexcept
{
    if (OwnName(slot))
        delete reinterpret_cast<QString*>(slot & ~NameSlot(1));
}

// The names of an object in order, shared by every object with the same names in the same
// order (the records of a list), when all of them are shared names: up to kMost lists of
// up to kLongest names, kept until the program ends and never changed. Any thread may
// ask; each thread remembers the list it got last, which the next record most often has.
class NameListTable {
public:
    static constexpr qint32 kLongest = 1024;
    static constexpr size_t kMost = 4096;

    // The shared list of these names, or nullptr (a name of its own, too many, table full).
    const NameSlot* Shared(const NameSlot* names, qint32 count)
    {
        if (count <= 0 || count > kLongest)
            return nullptr;
        thread_local const NameSlot* last = nullptr;
        thread_local qint32 lastCount = 0;
        if (last && lastCount == count && std::equal(names, names + count, last))
            return last;
        for (qint32 i = 0; i < count; ++i)
            if (OwnName(names[i]))
                return nullptr;
        const QMutexLocker lock(&FLock);
        auto found = FLists.find(TList{names, count});
        if (found == FLists.end()) {
            if (FLists.size() >= kMost)
                return nullptr;
            auto* kept = static_cast<NameSlot*>(std::malloc(size_t(count) * sizeof(NameSlot)));
            if (!kept)
                return nullptr;
            std::copy(names, names + count, kept);
            found = FLists.insert(TList{kept, count}).first;
        }
        last = found->Names;
        lastCount = count;
        return last;
    }

    // The shared list of these names without the one at index, or nullptr as Shared.
    const NameSlot* Without(const NameSlot* names, qint32 count, qint32 index)
    {
        thread_local std::vector<NameSlot> fewer;
        fewer.assign(names, names + count);
        fewer.erase(fewer.begin() + index);
        return Shared(fewer.data(), count - 1);
    }

    // The shared list of these names followed by one more, or nullptr as Shared.
    const NameSlot* Extended(const NameSlot* names, qint32 count, NameSlot name)
    {
        if (OwnName(name) || count >= kLongest)
            return nullptr;
        thread_local std::vector<NameSlot> longer;
        longer.assign(names, names + count);
        longer.push_back(name);
        return Shared(longer.data(), count + 1);
    }

private:
    struct TList {
        const NameSlot* Names;
        qint32 Count;
        bool operator==(const TList& other) const
        {
            return Count == other.Count && std::equal(Names, Names + Count, other.Names);
        }
    };
    struct Hash {
        size_t operator()(const TList& list) const noexcept
        {
            size_t hash = size_t(list.Count);
            for (qint32 i = 0; i < list.Count; ++i)
                hash = (hash ^ (list.Names[i] >> 3)) * 1099511628211ull;
            return hash;
        }
    };
    QMutex FLock;
    std::unordered_set<TList, Hash> FLists;
};

NameListTable& NameLists()
{
    static auto* table = new NameListTable;  // left for the system to free, as the names
    return *table;
}

}  // namespace

// A container's storage: the header, Capacity values, and for an object Capacity names
// after them, or none there when it uses a shared list of names (which it never changes:
// adding or removing a member first gives it names of its own). Values and names are
// moved by copying their bytes (QString and JsonValue hold no pointer to themselves),
// which is what growing and building rely on.
struct JsonValue::Block {
    qint32 Count;
    qint32 Capacity;
    Block* Next;                   // the chain of blocks still to visit while a tree is destroyed
    const NameSlot* SharedNames;   // objects: the shared list of names, else nullptr
    bool Object;

    JsonValue* Values() { return reinterpret_cast<JsonValue*>(this + 1); }
    const JsonValue* Values() const { return reinterpret_cast<const JsonValue*>(this + 1); }
    NameSlot* OwnNames() { return reinterpret_cast<NameSlot*>(Values() + Capacity); }
    const NameSlot* Names() const
    {
        return SharedNames ? SharedNames : reinterpret_cast<const NameSlot*>(Values() + Capacity);
    }
};

static_assert(sizeof(JsonValue) == 8);
static_assert(alignof(JsonValue) >= alignof(NameSlot));

struct JsonAccess {
    using Block = JsonValue::Block;

    // Every empty array and object shares this block until something is added; it is
    // never written, so sharing it between threads is safe.
    static Block gEmptyBlock;

    // A block with room for capacity values and, for an object without shared names,
    // as many names.
    static Block* NewBlock(qint32 capacity, bool object, const NameSlot* sharedNames = nullptr)
    {
        if (capacity == 0)
            return &JsonAccess::gEmptyBlock;
        const size_t bytes =
            sizeof(Block) + size_t(capacity) * (sizeof(JsonValue) + (object && !sharedNames ? sizeof(NameSlot) : 0));
        auto* block = static_cast<Block*>(std::malloc(bytes));
        if (!block)
            throw std::bad_alloc();
        block->Count = 0;
        block->Capacity = capacity;
        block->Next = nullptr;
        block->SharedNames = object ? sharedNames : nullptr;
        block->Object = object;
        return block;
    }

    // Moves the container's values and names to a fresh block of that capacity (at least
    // its count) with names of its own; the old block is freed. (Shared lists hold only
    // shared names, which nobody frees, so their slots may simply be copied.)
    static Block* MoveToNewBlock(Block* old, qint32 capacity, bool object)
    {
        Block* block = NewBlock(capacity, object);
        if (block != &JsonAccess::gEmptyBlock) {
            block->Count = old->Count;
            std::memcpy(static_cast<void*>(block->Values()), static_cast<const void*>(old->Values()),
                        size_t(old->Count) * sizeof(JsonValue));
            if (object)
                std::memcpy(static_cast<void*>(block->OwnNames()), static_cast<const void*>(old->Names()),
                            size_t(old->Count) * sizeof(NameSlot));
        }
        if (old != &JsonAccess::gEmptyBlock)
            std::free(old);
        return block;
    }

    // Moves the object's values to a block of exactly its count over the shared list of
    // its names; nullptr (nothing changed) when its names cannot be shared.
    static Block* MoveToSharedNames(Block* old)
    {
        const NameSlot* shared = NameLists().Shared(old->Names(), old->Count);
        if (!shared)
            return nullptr;
        Block* block = NewBlock(old->Count, true, shared);
        block->Count = old->Count;
        std::memcpy(static_cast<void*>(block->Values()), static_cast<const void*>(old->Values()),
                    size_t(old->Count) * sizeof(JsonValue));
        std::free(old);
        return block;
    }

    // The forms of a value's FBits (see JsonValue): a pointer in the upper six bytes, an
    // integer in the upper seven, or up to kInline characters there, the first in the
    // second byte.
    static constexpr quint64 kKindBits = JsonValue::kKindBits;
    static constexpr quint64 kPointer = JsonValue::kPointer;
    static constexpr quint64 kFlag = JsonValue::kFlag;
    static constexpr int kInline = JsonValue::kInlineLength;
    static constexpr int kLengthShift = 5;
    static constexpr int kPointerShift = 16;
    static constexpr int kIntShift = 8;
    // Integers kept as their value lie strictly between -kIntLimit and kIntLimit.
    static constexpr qint64 kIntLimit = qint64(1) << 55;

    static Block* Items(const JsonValue& v) { return v.Items(); }
    static bool IsContainer(const JsonValue& v) { return v.Kind() >= JsonKind::Array; }
    static bool HasPointer(const JsonValue& v) { return (v.FBits & kPointer) != 0; }
    static bool OnHeap(const JsonValue& v) { return HasPointer(v) && !IsContainer(v); }

    static quint64 PointerBits(const void* pointer, JsonKind kind)
    {
        const auto address = quint64(reinterpret_cast<quintptr>(pointer));
        if (Q_UNLIKELY(address >> (64 - kPointerShift)))
            qFatal("A JSON value cannot hold an address above 48 bits.");
        return (address << kPointerShift) | kPointer | quint64(kind);
    }

    // A container value over a block that the caller filled.
    static void MakeContainer(JsonValue* where, JsonKind kind, Block* block)
    {
        new (where) JsonValue();
        where->FBits = PointerBits(block, kind);
    }

    // Texts of up to kInline Latin-1 characters (numbers: ASCII) lie in the value itself.
    static quint64 InlineBits(JsonKind kind, const char* latin1, size_t length)
    {
        quint64 bits = quint64(kind) | (quint64(length) << kLengthShift);
        for (size_t i = 0; i < length; ++i)
            bits |= quint64(uchar(latin1[i])) << (8 * (i + 1));
        return bits;
    }
    static int InlineLength(const JsonValue& v) { return int((v.FBits >> kLengthShift) & 7); }
    static void InlineChars(const JsonValue& v, char* latin1)
    {
        for (int i = 0; i < kInline; ++i)
            latin1[i] = char(uchar(v.FBits >> (8 * (i + 1))));
    }

    // Numbers written as plain integers (no leading zero, no "-0") lie in the value as
    // their value, and are written back the same.
    static bool IsInt(const JsonValue& v)
    {
        return (v.FBits & (kKindBits | kPointer | kFlag)) == (quint64(JsonKind::Number) | kFlag);
    }
    static qint64 IntOf(const JsonValue& v) { return qint64(v.FBits) >> kIntShift; }
    static quint64 IntBits(qint64 value)
    {
        return (quint64(value) << kIntShift) | quint64(JsonKind::Number) | kFlag;
    }
    static bool PlainInteger(const char* text, size_t length, qint64* value)
    {
        const bool negative = length > 0 && text[0] == '-';
        const size_t first = negative ? 1 : 0;
        const size_t digits = length - first;
        if (digits == 0 || digits > 17 || (text[first] == '0' && (digits > 1 || negative)))
            return false;
        qint64 magnitude = 0;
        for (size_t i = first; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            magnitude = magnitude * 10 + (text[i] - '0');
        }
        if (magnitude >= kIntLimit)
            return false;
        *value = negative ? -magnitude : magnitude;
        return true;
    }
    // The integer's text in `digits` (room for 24); its length.
    static int IntText(const JsonValue& v, char* digits)
    {
        return int(std::to_chars(digits, digits + 24, IntOf(v)).ptr - digits);
    }

    // A text on the heap is a QString's shared data, whose characters start its data block
    // and fill it exactly, so that its capacity is the text's length; nullptr for a null
    // text.
    using TextData = QTypedArrayData<char16_t>;
    static char16_t* CharsOf(QArrayData* data)
    {
        return TextData::dataStart(data, alignof(TextData::AlignmentDummy));
    }
    static TextData* HeapData(const JsonValue& v)
    {
        return reinterpret_cast<TextData*>(static_cast<quintptr>(v.FBits >> kPointerShift));
    }
    static QStringView HeapView(const JsonValue& v)
    {
        TextData* data = HeapData(v);
        return data ? QStringView(CharsOf(data), data->constAllocatedCapacity()) : QStringView();
    }
    static QString HeapText(const JsonValue& v)
    {
        TextData* data = HeapData(v);
        if (!data)
            return QString();
        data->ref();
        return QString(QString::DataPointer(data, CharsOf(data), data->constAllocatedCapacity()));
    }
    // Keeps the text (a null one too) on the heap in `where`, sharing the text's data where
    // it is exactly the text's.
    static void SetHeapText(JsonValue* where, JsonKind kind, QString text)
    {
        if (text.isNull()) {
            where->FBits = PointerBits(nullptr, kind);
            return;
        }
        const qsizetype length = text.size();
        QArrayData* data = text.data_ptr().d_ptr();
        const auto exact = [&] {
            return data && text.data_ptr().data() == CharsOf(data) && data->constAllocatedCapacity() == length;
        };
        if (data && text.data_ptr().data() == CharsOf(data) && data->constAllocatedCapacity() > length
            && text.isDetached()) {
            text.squeeze();  // a text of our own with room to spare gives it back in place
            data = text.data_ptr().d_ptr();
        }
        if (exact()) {
            data->ref();
        } else {  // a literal's, a part's, or one shared with room to spare: a block of its own
            QString copy(text.constData(), length);
            data = copy.data_ptr().d_ptr();
            if (!data || copy.data_ptr().data() != CharsOf(data))
                throw std::bad_alloc();
            data->alloc = length;  // the block is this copy's alone: its room is exactly the text
            data->ref();
        }
        where->FBits = PointerBits(data, kind);
    }
    static void ReleaseText(JsonValue& v) noexcept
    {
        TextData* data = HeapData(v);
        if (data && !data->deref())
            TextData::deallocate(data);
    }

    static void MakeNumber(JsonValue* where, const char* text, size_t length)
    {
        new (where) JsonValue();
        qint64 value = 0;
        if (PlainInteger(text, length, &value))
            where->FBits = IntBits(value);
        else if (length <= size_t(kInline))
            where->FBits = InlineBits(JsonKind::Number, text, length);
        else
            SetHeapText(where, JsonKind::Number, QString::fromLatin1(text, qsizetype(length)));
    }

    // A string of up to kInline Latin-1 characters is kept inline, any other (and a null
    // text) on the heap; so one text has one form, which comparing relies on.
    static void MakeString(JsonValue* where, QString text)
    {
        new (where) JsonValue();
        const qsizetype n = text.size();
        bool latin1 = !text.isNull() && n <= kInline;
        for (qsizetype i = 0; latin1 && i < n; ++i)
            latin1 = text[i].unicode() < 256;
        if (latin1) {
            char chars[kInline];
            for (qsizetype i = 0; i < n; ++i)
                chars[i] = char(text[i].unicode());
            where->FBits = InlineBits(JsonKind::String, chars, size_t(n));
        } else {
            SetHeapText(where, JsonKind::String, std::move(text));
        }
    }

    // The same from UTF-8 the reader has checked: true when the text was kept inline.
    static bool MakeLatin1String(JsonValue* where, const char* str, size_t length)
    {
        if (length > size_t(2 * kInline))
            return false;
        char latin1[kInline];
        size_t n = 0;
        for (size_t i = 0; i < length; ++i, ++n) {
            if (n == sizeof latin1)
                return false;
            const uchar c = uchar(str[i]);
            if (c < 0x80) {
                latin1[n] = char(c);
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < length) {
                latin1[n] = char(((c & 0x03) << 6) | (uchar(str[++i]) & 0x3F));
            } else {
                return false;
            }
        }
        new (where) JsonValue();
        where->FBits = InlineBits(JsonKind::String, latin1, n);
        return true;
    }

    // Scalars: a copy. Containers: an empty container of the same kind. `to` is null.
    static void AssignShallow(JsonValue& to, const JsonValue& from)
    {
        if (IsContainer(from)) {
            to.FBits = PointerBits(&gEmptyBlock, from.Kind());
            return;
        }
        if (OnHeap(from))
            if (TextData* data = HeapData(from))
                data->ref();
        to.FBits = from.FBits;
    }

    static bool SameScalar(const JsonValue& a, const JsonValue& b)
    {
        switch (a.Kind()) {
        case JsonKind::Number:
        case JsonKind::String:
            if (OnHeap(a) && OnHeap(b))
                return HeapView(a) == HeapView(b);
            if (OnHeap(a) != OnHeap(b))  // one text has one form (a null string only equals an empty one)
                return a.Kind() == JsonKind::String && a.Text() == b.Text();
            return a.FBits == b.FBits;
        case JsonKind::Bool:
            return a.FBits == b.FBits;
        default:
            return true;
        }
    }

    // Copies the tree below `source` into fresh blocks, without recursion.
    static Block* CloneTree(const Block* source)
    {
        if (source->Count == 0)
            return &JsonAccess::gEmptyBlock;
        Block* root = NewBlock(source->Count, source->Object, source->SharedNames);
        std::vector<std::pair<const Block*, Block*>> work;
        try {
            work.emplace_back(source, root);
            while (!work.empty()) {
                const auto [from, to] = work.back();
                work.pop_back();
                for (qint32 i = 0; i < from->Count; ++i) {
                    const JsonValue& value = from->Values()[i];
                    JsonValue* target = to->Values() + i;
                    const bool ownNames = from->Object && !to->SharedNames;
                    if (ownNames)
                        to->OwnNames()[i] = CopyName(from->Names()[i]);
                    const Block* items = IsContainer(value) ? Items(value) : nullptr;
                    if (items && items->Count > 0) {
                        Block* child = nullptr;
                        try {
                            child = NewBlock(items->Count, items->Object, items->SharedNames);
                        } catch (...) {
                            if (ownNames)
                                ReleaseName(to->OwnNames()[i]);
                            throw;
                        }
                        MakeContainer(target, value.Kind(), child);
                        to->Count = i + 1;
                        work.emplace_back(items, child);
                    } else {
                        new (target) JsonValue();
                        AssignShallow(*target, value);
                        to->Count = i + 1;
                    }
                }
            }
        } catch (...) {
            DestroyTree(root);
            throw;
        }
        return root;
    }

    // Frees the tree below `root`, without recursion: the blocks still to visit are
    // chained through their Next field.
    static void DestroyTree(Block* root) noexcept
    {
        if (root == &JsonAccess::gEmptyBlock)
            return;
        root->Next = nullptr;
        Block* work = root;
        while (work) {
            Block* block = work;
            work = block->Next;
            JsonValue* values = block->Values();
            for (qint32 i = 0; i < block->Count; ++i) {
                JsonValue& value = values[i];
                if (IsContainer(value)) {
                    Block* child = Items(value);
                    if (child != &JsonAccess::gEmptyBlock) {
                        child->Next = work;
                        work = child;
                    }
                } else if (OnHeap(value)) {
                    ReleaseText(value);
                }
            }
            if (block->Object && !block->SharedNames) {
                const NameSlot* names = block->Names();
                for (qint32 i = 0; i < block->Count; ++i)
                    ReleaseName(names[i]);
            }
            std::free(block);
        }
    }

    static bool SameTree(const Block* a, const Block* b)
    {
        std::vector<std::pair<const Block*, const Block*>> work;
        work.emplace_back(a, b);
        while (!work.empty()) {
            const auto [x, y] = work.back();
            work.pop_back();
            if (x->Count != y->Count)
                return false;
            if (x == y)
                continue;
            if (x->Object && x->Count > 0 && x->Names() != y->Names()
                && !std::equal(x->Names(), x->Names() + x->Count, y->Names(),
                               [](NameSlot a, NameSlot b) { return a == b || NameText(a) == NameText(b); }))
                return false;
            for (qint32 i = 0; i < x->Count; ++i) {
                const JsonValue& u = x->Values()[i];
                const JsonValue& v = y->Values()[i];
                if (u.Kind() != v.Kind())
                    return false;
                if (IsContainer(u))
                    work.emplace_back(Items(u), Items(v));
                else if (!SameScalar(u, v))
                    return false;
            }
        }
        return true;
    }
};

alignas(16) JsonValue::Block JsonAccess::gEmptyBlock{0, 0, nullptr, nullptr, false};

// ---- values ----------------------------------------------------------------

JsonValue::JsonValue(const JsonValue& other)
{
    if (JsonAccess::IsContainer(other))
        FBits = JsonAccess::PointerBits(JsonAccess::CloneTree(other.Items()), other.Kind());
    else
        JsonAccess::AssignShallow(*this, other);
}

JsonValue::JsonValue(JsonValue&& other) noexcept : FBits(other.FBits)
{
    other.FBits = 0;
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other)
        *this = JsonValue(other);
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other) {
        // `other` may live inside this value: take it out before letting go of the old tree.
        const quint64 taken = other.FBits;
        other.FBits = 0;
        Release();
        FBits = taken;
    }
    return *this;
}

void JsonValue::ReleaseSlow() noexcept
{
    if (JsonAccess::IsContainer(*this))
        JsonAccess::DestroyTree(Items());
    else
        JsonAccess::ReleaseText(*this);
    FBits = 0;
}

JsonValue JsonValue::Bool(bool value)
{
    JsonValue v;
    v.FBits = quint64(JsonKind::Bool) | (value ? kFlag : 0);
    return v;
}

JsonValue JsonValue::Number(const QString& text)
{
    JsonValue v;
    const qsizetype n = text.size();
    bool ascii = true;
    for (qsizetype i = 0; ascii && i < n; ++i)
        ascii = text[i].unicode() < 128;
    if (ascii) {
        const QByteArray latin1 = text.toLatin1();
        JsonAccess::MakeNumber(&v, latin1.constData(), size_t(latin1.size()));
    } else {
        JsonAccess::SetHeapText(&v, JsonKind::Number, text);
    }
    return v;
}

JsonValue JsonValue::Number(qint64 value)
{
    JsonValue v;
    if (value > -JsonAccess::kIntLimit && value < JsonAccess::kIntLimit) {
        v.FBits = JsonAccess::IntBits(value);
    } else {
        char digits[24];
        const int length = int(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        JsonAccess::MakeNumber(&v, digits, size_t(length));
    }
    return v;
}

JsonValue JsonValue::Number(double value)
{
    if (!std::isfinite(value))
        return Null();
    return Number(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

JsonValue JsonValue::String(const QString& text)
{
    JsonValue v;
    JsonAccess::MakeString(&v, text);
    return v;
}

JsonValue JsonValue::Array()
{
    JsonValue v;
    JsonAccess::MakeContainer(&v, JsonKind::Array, &JsonAccess::gEmptyBlock);
    return v;
}

JsonValue JsonValue::Object()
{
    JsonValue v;
    JsonAccess::MakeContainer(&v, JsonKind::Object, &JsonAccess::gEmptyBlock);
    return v;
}

QString JsonValue::Text() const
{
    switch (Kind()) {
    case JsonKind::String:
    case JsonKind::Number: {
        if (JsonAccess::HasPointer(*this))
            return JsonAccess::HeapText(*this);
        char chars[24];
        if (JsonAccess::IsInt(*this))
            return QString::fromLatin1(chars, JsonAccess::IntText(*this, chars));
        JsonAccess::InlineChars(*this, chars);
        return QString::fromLatin1(chars, JsonAccess::InlineLength(*this));
    }
    case JsonKind::Bool:
        return BoolValue() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

int JsonValue::Count() const
{
    return JsonAccess::IsContainer(*this) ? Items()->Count : 0;
}

[[noreturn]] static void ThrowOutOfRange()
{
    throw std::out_of_range("JSON index out of range");
}

const JsonValue& JsonValue::At(int index) const
{
    if (!JsonAccess::IsContainer(*this) || index < 0 || index >= Items()->Count)
        ThrowOutOfRange();
    return Items()->Values()[index];
}

JsonValue& JsonValue::At(int index)
{
    if (!JsonAccess::IsContainer(*this) || index < 0 || index >= Items()->Count)
        ThrowOutOfRange();
    return Items()->Values()[index];
}

const QString& JsonValue::NameAt(int index) const
{
    if (Kind() != JsonKind::Object || index < 0 || index >= Items()->Count)
        ThrowOutOfRange();
    return NameText(Items()->Names()[index]);
}

// Makes room for one more element or member; returns the block, which may have moved.
JsonValue::Block* JsonValue::Grow()
{
    Block* old = Items();
    if (old->Count < old->Capacity && !old->SharedNames)
        return old;
    if (old->Capacity == std::numeric_limits<qint32>::max())
        throw EJsonError(QStringLiteral("A JSON array or object cannot hold more elements."));
    const qint32 capacity = old->Count < old->Capacity ? old->Capacity  // names of its own, same room
                            : old->Capacity < 4 ? 4
                            : old->Capacity > std::numeric_limits<qint32>::max() / 2
                                ? std::numeric_limits<qint32>::max()
                                : old->Capacity * 2;
    SetItems(JsonAccess::MoveToNewBlock(old, capacity, Kind() == JsonKind::Object));
    return Items();
}

void JsonValue::Squeeze()
{
    if (!JsonAccess::IsContainer(*this))
        return;
    // An object whose names many others have too takes the shared list of them.
    if (Kind() == JsonKind::Object && !Items()->SharedNames)
        if (Block* shared = JsonAccess::MoveToSharedNames(Items())) {
            SetItems(shared);
            return;
        }
    if (Items()->Count == Items()->Capacity)
        return;
    // Over a shared list of names the block keeps its values where they are and gives back
    // the room after them.
    if (Items()->SharedNames) {
        const size_t bytes = sizeof(Block) + size_t(Items()->Count) * sizeof(JsonValue);
        if (void* shrunk = std::realloc(static_cast<void*>(Items()), bytes)) {
            SetItems(static_cast<Block*>(shrunk));
            Items()->Capacity = Items()->Count;
        }
        return;
    }
    // A fresh block rather than shrinking this one in place: a record squeezed right
    // after it grew then takes the room its smaller block left, and the larger block it
    // leaves serves the next record that grows, so preparing a list leaves no holes.
    SetItems(JsonAccess::MoveToNewBlock(Items(), Items()->Count, Kind() == JsonKind::Object));
}

JsonValue& JsonValue::Append(JsonValue value)
{
    if (Kind() != JsonKind::Array)
        throw EJsonError(QStringLiteral("Only a JSON array takes elements."));
    Block* block = Grow();
    JsonValue* slot = block->Values() + block->Count;
    new (slot) JsonValue(std::move(value));
    ++block->Count;
    return *slot;
}

void JsonValue::RemoveAt(int index)
{
    if (!JsonAccess::IsContainer(*this) || index < 0 || index >= Items()->Count)
        return;
    // The shared list stays as it is: the object takes the shared list of the names left,
    // in place, or else names of its own first.
    const NameSlot* fewer = nullptr;
    if (Items()->SharedNames) {
        fewer = NameLists().Without(Items()->SharedNames, Items()->Count, index);
        if (!fewer)
            SetItems(JsonAccess::MoveToNewBlock(Items(), Items()->Capacity, true));
    }
    Block* block = Items();
    JsonValue removed(std::move(block->Values()[index]));
    block->Values()[index].~JsonValue();
    const size_t after = size_t(block->Count - index - 1);
    std::memmove(static_cast<void*>(block->Values() + index), static_cast<const void*>(block->Values() + index + 1),
                 after * sizeof(JsonValue));
    if (fewer) {
        block->SharedNames = fewer;
    } else if (block->Object) {
        ReleaseName(block->OwnNames()[index]);
        std::memmove(static_cast<void*>(block->OwnNames() + index),
                     static_cast<const void*>(block->OwnNames() + index + 1), after * sizeof(NameSlot));
    }
    --block->Count;
}

int JsonValue::IndexOf(QStringView name) const
{
    if (Kind() != JsonKind::Object)
        return -1;
    const NameSlot* names = Items()->Names();
    for (qint32 i = 0; i < Items()->Count; ++i)
        if (NameText(names[i]) == name)
            return int(i);
    return -1;
}

const JsonValue* JsonValue::Find(QStringView name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : Items()->Values() + i;
}

JsonValue* JsonValue::Find(QStringView name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : Items()->Values() + i;
}

JsonValue& JsonValue::Add(const QString& name, JsonValue value)
{
    if (Kind() != JsonKind::Object)
        throw EJsonError(QStringLiteral("Only a JSON object takes members."));
    const NameSlot kept = Names().Slot(name);  // the name may be one of this object's own, which growing moves
    // An object over a shared list of names that has room left (a record read from a list)
    // takes the member in place when the longer list of names can be shared too.
    if (Block* room = Items(); room->SharedNames && room->Count < room->Capacity)
        if (const NameSlot* longer = NameLists().Extended(room->SharedNames, room->Count, kept)) {
            room->SharedNames = longer;
            JsonValue* slot = room->Values() + room->Count;
            new (slot) JsonValue(std::move(value));
            ++room->Count;
            return *slot;
        }
    Block* block;
    try {
        block = Grow();
    } catch (...) {
        ReleaseName(kept);
        throw;
    }
    block->OwnNames()[block->Count] = kept;
    JsonValue* slot = block->Values() + block->Count;
    new (slot) JsonValue(std::move(value));
    ++block->Count;
    return *slot;
}

JsonValue& JsonValue::Set(const QString& name, JsonValue value)
{
    if (JsonValue* existing = Find(name)) {
        *existing = std::move(value);
        return *existing;
    }
    return Add(name, std::move(value));
}

bool JsonValue::Remove(QStringView name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    RemoveAt(i);
    return true;
}

bool JsonValue::operator==(const JsonValue& other) const
{
    if (Kind() != other.Kind())
        return false;
    if (JsonAccess::IsContainer(*this))
        return JsonAccess::SameTree(Items(), other.Items());
    return JsonAccess::SameScalar(*this, other);
}

// ---- reading ---------------------------------------------------------------

namespace {

QString Utf8ToText(const char* str, size_t length);

// UTF-8 to text, keeping a U+FEFF at the start (QString::fromUtf8 would drop it as a
// byte-order mark), in a block of exactly its characters: a value shares that block.
QString TextFromUtf8(const char* str, size_t length)
{
    QString text = Utf8ToText(str, length);
    if (text.capacity() > text.size())
        text.squeeze();
    return text;
}

QString Utf8ToText(const char* str, size_t length)
{
    if (length >= 3 && uchar(str[0]) == 0xEF && uchar(str[1]) == 0xBB && uchar(str[2]) == 0xBF) {
        QString text(qsizetype(length), Qt::Uninitialized);
        text[0] = QChar(0xFEFF);
        const QString rest = QString::fromUtf8(str + 3, qsizetype(length - 3));
        text.resize(1 + rest.size());
        std::memcpy(static_cast<void*>(text.data() + 1), rest.constData(), size_t(rest.size()) * sizeof(QChar));
        return text;
    }
    return QString::fromUtf8(str, qsizetype(length));
}

// A lone surrogate of a file name's byte (U+DC80 to U+DCFF, FileNames.h) as the reader
// hands it over: the three bytes its escape becomes. The reader takes no such bytes
// from the text itself (they are not UTF-8), so they come from an escape.
bool HoldsNameByte(const char* str, size_t length)
{
    for (size_t i = 0; i + 2 < length; ++i)
        if (uchar(str[i]) == 0xED && (uchar(str[i + 1]) == 0xB2 || uchar(str[i + 1]) == 0xB3))
            return true;
    return false;
}

// The text with each such escape as its lone surrogate.
QString TextKeepingNameBytes(const char* str, size_t length)
{
    QString text;
    size_t from = 0;
    for (size_t i = 0; i + 2 < length; ++i) {
        if (uchar(str[i]) != 0xED || (uchar(str[i + 1]) != 0xB2 && uchar(str[i + 1]) != 0xB3))
            continue;
        text += TextFromUtf8(str + from, i - from);
        text += QChar(char16_t(0xD000 | ((uchar(str[i + 1]) & 0x3F) << 6) | (uchar(str[i + 2]) & 0x3F)));
        i += 2;
        from = i + 1;
    }
    text += TextFromUtf8(str + from, length - from);
    return text;
}

// Member names and short texts repeat throughout a list of records; sharing one
// QString (or one name slot) for each repeat saves an allocation and a conversion, and
// the memory of every copy after the first. A two-way set-associative cache of the texts
// met so far: one hash and at most two comparisons per lookup. A text met for the first
// time takes only a free entry, and its hash is noted; a text met again (its hash noted)
// replaces the entry of its set that was used less recently. So the texts that repeat stay
// while the many met once (a host name, a serial) pass through without pushing them out.
// It lives for one parse only.
template <typename T>
class ShortCache {
public:
    static constexpr size_t kShort = 64;  // longer texts are converted every time

    // 1,024 sets for a text of 64 KB or more, else 32; eight noted hashes per entry.
    explicit ShortCache(size_t inputSize)
        : FSetMask(inputSize >= 64 * 1024 ? 1023 : 31), FEntries(2 * (FSetMask + 1)), FMet(16 * (FSetMask + 1))
    {
    }

    // The value kept for these bytes; else make(bytes, length) gives it and it is kept
    // when keep(value) says so.
    template <typename Make, typename Keep>
    T Get(const char* str, size_t length, Make make, Keep keep)
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint8_t(str[i])) * 16777619u;
        Entry* set = &FEntries[2 * (hash & FSetMask)];
        for (int way = 0; way < 2; ++way) {
            Entry& entry = set[way];
            if (entry.Used && entry.Hash == hash && entry.Length == length
                && std::memcmp(entry.Bytes, str, length) == 0) {
                set[0].Recent = way == 0;
                set[1].Recent = way == 1;
                return entry.Value;
            }
        }
        T value = make(str, length);
        uint32_t& met = FMet[(hash >> 16 ^ hash * 8) & (FMet.size() - 1)];
        const bool again = met == hash;
        met = hash;
        const int way = !set[0].Used ? 0 : !set[1].Used ? 1 : !again ? -1 : set[0].Recent ? 1 : 0;
        if (way >= 0 && keep(value)) {
            Entry& entry = set[way];
            entry.Used = true;
            entry.Length = uint32_t(length);
            entry.Hash = hash;
            std::memcpy(entry.Bytes, str, length);
            entry.Value = value;
            set[way].Recent = true;
            set[1 - way].Recent = false;
        }
        return value;
    }

private:
    struct Entry {
        bool Used = false;
        bool Recent = false;  // the way of its set used last
        uint32_t Length = 0;
        uint32_t Hash = 0;
        char Bytes[kShort];
        T Value{};
    };
    size_t FSetMask;
    std::vector<Entry> FEntries;
    std::vector<uint32_t> FMet;  // hashes of texts met, by a part of the hash
};

NameSlot NameFromUtf8(const char* str, size_t length)
{
    return Names().Slot(TextFromUtf8(str, length));
}

// What a scratch stack lets go of when the reading stops halfway.
void Discard(JsonValue& value)
{
    value.~JsonValue();
}

void Discard(NameSlot& name)
{
    ReleaseName(name);
}

// A stack of values or names that hands a run of its top entries over to a block by
// copying their bytes (see JsonValue::Block).
template <typename T>
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch()
    {
        for (size_t i = 0; i < FCount; ++i)
            Discard(FItems[i]);
        std::free(FItems);
    }

    T* Push()
    {
        if (FCount == FCapacity) {
            const size_t capacity = FCapacity ? FCapacity * 2 : 256;
            void* grown = std::realloc(static_cast<void*>(FItems), capacity * sizeof(T));
            if (!grown)
                throw std::bad_alloc();
            FItems = static_cast<T*>(grown);
            FCapacity = capacity;
        }
        return FItems + FCount++;
    }
    size_t Count() const { return FCount; }
    T& Top() { return FItems[FCount - 1]; }
    // The top `count` entries, first to last.
    const T* TopRun(size_t count) const { return FItems + (FCount - count); }
    // Forgets the top `count` entries without letting go of them (another holds them).
    void DropTop(size_t count) { FCount -= count; }
    // Moves the top `count` entries to `target` and forgets them here.
    void MoveTop(size_t count, T* target)
    {
        FCount -= count;
        std::memcpy(static_cast<void*>(target), static_cast<const void*>(FItems + FCount), count * sizeof(T));
    }

private:
    T* FItems = nullptr;
    size_t FCount = 0;
    size_t FCapacity = 0;
};

// Builds the document bottom-up: children gather on the scratch stacks and move into
// their container's block, sized exactly, when it closes.
class DomBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DomBuilder> {
public:
    DomBuilder(size_t inputSize, JsonNameBytes names)
        : FTexts(inputSize), FNameSlots(inputSize), FKeepNameBytes(names == JsonNameBytes::Keep)
    {
    }

    bool TooDeep = false;

    JsonValue TakeRoot()
    {
        JsonValue root;
        if (FValues.Count() == 1)
            FValues.MoveTop(1, &root);
        return root;
    }

    bool Null()
    {
        new (FValues.Push()) JsonValue();
        return true;
    }
    bool Bool(bool b)
    {
        new (FValues.Push()) JsonValue(JsonValue::Bool(b));
        return true;
    }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        JsonValue* slot = FValues.Push();
        new (slot) JsonValue();
        JsonAccess::MakeNumber(slot, str, length);
        return true;
    }
    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        JsonValue* slot = FValues.Push();
        if (FKeepNameBytes && HoldsNameByte(str, length)) {
            new (slot) JsonValue();
            JsonAccess::MakeString(slot, TextKeepingNameBytes(str, length));
        } else if (!JsonAccess::MakeLatin1String(slot, str, length)) {
            new (slot) JsonValue();
            JsonAccess::MakeString(slot, Text(str, length));
        }
        return true;
    }
    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        const NameSlot name = length <= ShortCache<NameSlot>::kShort
                                  ? FNameSlots.Get(str, length, NameFromUtf8, [](NameSlot n) { return !OwnName(n); })
                                  : NameFromUtf8(str, length);
        try {
            *FNames.Push() = name;
        } catch (...) {
            ReleaseName(name);
            throw;
        }
        return true;
    }
    bool StartObject() { return Open(JsonKind::Object); }
    bool EndObject(rapidjson::SizeType count) { return Close(JsonKind::Object, count); }
    bool StartArray() { return Open(JsonKind::Array); }
    bool EndArray(rapidjson::SizeType count) { return Close(JsonKind::Array, count); }

    // The room an object of an array (a record of a list) gets for members still to come,
    // where its names are shared: preparing a list adds a few members to every record
    // (where it came from, how it shows), which then go in place instead of moving the
    // record to a larger block and leaving its first one as a hole among the list's texts.
    static constexpr qint32 kRecordRoom = 4;

private:
    QString Text(const char* str, size_t length)
    {
        return length <= ShortCache<QString>::kShort
                   ? FTexts.Get(str, length, TextFromUtf8, [](const QString&) { return true; })
                   : TextFromUtf8(str, length);
    }
    bool Open(JsonKind kind)
    {
        if (++FDepth > JsonValue::kMaxDepth) {
            TooDeep = true;
            return false;
        }
        FOpen.push_back(kind);
        return true;
    }
    bool Close(JsonKind kind, rapidjson::SizeType count)
    {
        --FDepth;
        FOpen.pop_back();
        if (count > rapidjson::SizeType(std::numeric_limits<qint32>::max() - kRecordRoom))
            throw EJsonError(QStringLiteral("A JSON array or object cannot hold more elements."));
        const bool object = kind == JsonKind::Object;
        // The records of a list share the one list of their names.
        const NameSlot* shared = object ? NameLists().Shared(FNames.TopRun(count), qint32(count)) : nullptr;
        const bool record = shared && !FOpen.empty() && FOpen.back() == JsonKind::Array;
        auto* block = JsonAccess::NewBlock(qint32(count) + (record ? kRecordRoom : 0), object, shared);
        if (count > 0) {  // an empty container shares the one empty block, which stays untouched
            FValues.MoveTop(count, block->Values());
            if (shared)
                FNames.DropTop(count);  // shared names: nobody lets go of them
            else if (object)
                FNames.MoveTop(count, block->OwnNames());
            block->Count = qint32(count);
        }
        JsonAccess::MakeContainer(FValues.Push(), kind, block);
        return true;
    }

    Scratch<JsonValue> FValues;
    Scratch<NameSlot> FNames;
    int FDepth = 0;
    std::vector<JsonKind> FOpen;  // the kinds of the containers open around the reading
    ShortCache<QString> FTexts;
    ShortCache<NameSlot> FNameSlots;
    bool FKeepNameBytes = false;
};

}  // namespace

namespace {

// Reads the text in place: `text` may be changed and ends in a zero byte at `size`.
JsonValue ParseInPlace(char* text, size_t size, JsonNameBytes names)
{
    if (size >= 3 && uchar(text[0]) == 0xEF && uchar(text[1]) == 0xBB && uchar(text[2]) == 0xBF) {
        text += 3;
        size -= 3;
    }
    // A zero byte ends the text for the reader, so the text is read only up to the
    // first one, and a zero byte counts as a fault of its own.
    const char* zero = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t readable = zero ? size_t(zero - text) : size;

    rapidjson::InsituStringStream stream(text);
    rapidjson::Reader reader;
    DomBuilder builder(readable, names);
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag
                     | rapidjson::kParseValidateEncodingFlag>(stream, builder);
    if (builder.TooDeep) {
        throw EJsonError(QStringLiteral("The JSON text is nested too deeply at character %1: "
                                        "arrays and objects may lie at most %2 levels inside one another.")
                             .arg(result.Offset())
                             .arg(JsonValue::kMaxDepth));
    }
    rapidjson::ParseErrorCode code = result.Code();
    size_t offset = result.Offset();
    if (zero && (!result.IsError() || offset >= readable)) {
        code = rapidjson::kParseErrorValueInvalid;
        offset = readable;
    }
    if (code != rapidjson::kParseErrorNone) {
        throw EJsonError(QStringLiteral("The JSON text is not valid at character %1: %2")
                             .arg(offset)
                             .arg(QString::fromUtf8(rapidjson::GetParseError_En(code))));
    }
    return builder.TakeRoot();
}

}  // namespace

// The reader's UTF-8 check takes the three bytes after a lead byte before it looks at
// them, so the text it reads ends in more than one zero byte.
constexpr size_t kZeroTail = 4;

JsonValue JsonValue::Parse(const QByteArray& utf8, JsonNameBytes names)
{
    const size_t size = size_t(utf8.size());
    std::unique_ptr<char[]> copy(new char[size + kZeroTail]);
    std::memcpy(copy.get(), utf8.constData(), size);
    std::memset(copy.get() + size, 0, kZeroTail);
    return ParseInPlace(copy.get(), size, names);
}

JsonValue JsonValue::Parse(const QString& text, JsonNameBytes names)
{
    QByteArray utf8 = text.toUtf8();  // a fresh array of our own
    const size_t size = size_t(utf8.size());
    utf8.append(qsizetype(kZeroTail - 1), '\0');  // with its own ending zero: kZeroTail
    return ParseInPlace(utf8.data(), size, names);
}

// ---- writing ---------------------------------------------------------------

namespace {

// Appends to a QByteArray through a raw pointer, with room made in advance.
class Output {
public:
    explicit Output(QByteArray& out) : FOut(out), FUsed(out.size()) {}
    ~Output() { FOut.resize(FUsed); }

    char* Room(qsizetype bytes)
    {
        const qsizetype wanted = FUsed + bytes;
        if (wanted > FOut.size()) {
            if (wanted > FOut.capacity())
                FOut.reserve(std::max(wanted, FOut.capacity() * 2 + 256));
            FOut.resize(FOut.capacity());
        }
        return FOut.data() + FUsed;
    }
    void Advance(char* end) { FUsed = end - FOut.data(); }
    void Put(const char* text, qsizetype length)
    {
        char* p = Room(length);
        std::memcpy(p, text, size_t(length));
        FUsed += length;
    }
    void Put(char c) { *Room(1) = c, ++FUsed; }
    void Blanks(qsizetype count)
    {
        char* p = Room(count);
        std::memset(p, ' ', size_t(count));
        FUsed += count;
    }
    // With a sink: what was written so far goes to it once it fills a piece.
    void SpillAt(qsizetype pieceBytes, const JsonValue::TPieceSink* sink)
    {
        if (sink && FUsed >= pieceBytes)
            Spill(*sink);
    }
    void Spill(const JsonValue::TPieceSink& sink)
    {
        if (FUsed > 0)
            sink(QByteArrayView(FOut.constData(), FUsed));
        FUsed = 0;
    }

private:
    QByteArray& FOut;
    qsizetype FUsed;
};

// For each ASCII character: 0 when written as it is, else the letter after the
// backslash ('u' for \uXXXX).
constexpr auto kEscapes = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 32; ++c)
        table[size_t(c)] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}();

char* PutHexEscape(char* p, char16_t c)
{
    static const char hex[] = "0123456789ABCDEF";
    p[0] = '\\';
    p[1] = 'u';
    p[2] = hex[(c >> 12) & 15];
    p[3] = hex[(c >> 8) & 15];
    p[4] = hex[(c >> 4) & 15];
    p[5] = hex[c & 15];
    return p + 6;
}

void PutString(Output& out, QStringView text, bool asciiOnly, bool keepNameBytes = false)
{
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    char* p = out.Room(n * 6 + 2);  // the most one UTF-16 unit takes is \uXXXX
    *p++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 128) {
            const char escape = kEscapes[c];
            if (!escape) {
                *p++ = char(c);
            } else if (escape == 'u') {
                p = PutHexEscape(p, c);
            } else {
                p[0] = '\\';
                p[1] = escape;
                p += 2;
            }
            continue;
        }
        // A lone surrogate cannot be read back by any JSON reader: it becomes U+FFFD.
        const bool high = QChar::isHighSurrogate(c);
        const bool pair = high && i + 1 < n && QChar::isLowSurrogate(s[i + 1]);
        const bool lone = QChar::isSurrogate(c) && !pair;
        if (lone && keepNameBytes && c >= 0xDC80 && c <= 0xDCFF) {
            p = PutHexEscape(p, c);  // a file name's byte that is not UTF-8 (JsonNameBytes::Keep)
            continue;
        }
        if (asciiOnly) {
            if (lone) {
                p = PutHexEscape(p, 0xFFFD);
            } else {
                p = PutHexEscape(p, c);
                if (pair)
                    p = PutHexEscape(p, s[++i]);
            }
            continue;
        }
        char32_t code = lone ? 0xFFFD : c;
        if (pair)
            code = QChar::surrogateToUcs4(c, s[++i]);
        if (code < 0x800) {
            *p++ = char(0xC0 | (code >> 6));
            *p++ = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *p++ = char(0xE0 | (code >> 12));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
            *p++ = char(0x80 | (code & 0x3F));
        } else {
            *p++ = char(0xF0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3F));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
            *p++ = char(0x80 | (code & 0x3F));
        }
    }
    *p++ = '"';
    out.Advance(p);
}

}  // namespace

void AppendJsonString(QByteArray& out, QStringView text, bool asciiOnly)
{
    Output output(out);
    PutString(output, text, asciiOnly);
}

namespace {

struct JsonWriter {
    static constexpr qsizetype kPieceBytes = 64 * 1024;

    // Writes the tree without recursion: one frame per open array or object. With a
    // sink, the text goes there in pieces of about kPieceBytes.
    static void Write(const JsonValue& root, Output& out, bool pretty, bool asciiOnly, bool keepNameBytes,
                      const JsonValue::TPieceSink* sink = nullptr)
    {
        struct Frame {
            const JsonAccess::Block* Items;
            qint32 Next;
        };
        std::vector<Frame> open;
        const JsonValue* value = &root;
        for (;;) {
            out.SpillAt(kPieceBytes, sink);
            // One value, then as many closing brackets as are due.
            if (JsonAccess::IsContainer(*value) && JsonAccess::Items(*value)->Count > 0) {
                out.Put(value->IsObject() ? '{' : '[');
                open.push_back({JsonAccess::Items(*value), 0});
            } else {
                Scalar(*value, out, asciiOnly, keepNameBytes);
            }
            while (!open.empty() && open.back().Next == open.back().Items->Count) {
                const Frame done = open.back();
                open.pop_back();
                if (pretty) {
                    out.Put('\n');
                    out.Blanks(qsizetype(open.size()) * 2);
                }
                out.Put(done.Items->Object ? '}' : ']');
            }
            if (open.empty())
                return;
            Frame& frame = open.back();
            if (frame.Next > 0)
                out.Put(',');
            if (pretty) {
                out.Put('\n');
                out.Blanks(qsizetype(open.size()) * 2);
            }
            if (frame.Items->Object) {
                PutString(out, NameText(frame.Items->Names()[frame.Next]), asciiOnly, keepNameBytes);
                if (pretty)
                    out.Put(": ", 2);
                else
                    out.Put(':');
            }
            value = frame.Items->Values() + frame.Next;
            ++frame.Next;
        }
    }

    static void Scalar(const JsonValue& value, Output& out, bool asciiOnly, bool keepNameBytes)
    {
        switch (value.Kind()) {
        case JsonKind::Null:
            out.Put("null", 4);
            return;
        case JsonKind::Bool:
            if (value.BoolValue())
                out.Put("true", 4);
            else
                out.Put("false", 5);
            return;
        case JsonKind::Number: {
            char chars[24];
            if (JsonAccess::IsInt(value)) {
                out.Put(chars, JsonAccess::IntText(value, chars));
            } else if (!JsonAccess::HasPointer(value)) {
                JsonAccess::InlineChars(value, chars);
                out.Put(chars, JsonAccess::InlineLength(value));
            } else {
                const QByteArray text = JsonAccess::HeapView(value).toLatin1();
                out.Put(text.constData(), text.size());
            }
            return;
        }
        case JsonKind::String: {
            if (JsonAccess::HasPointer(value)) {
                PutString(out, JsonAccess::HeapView(value), asciiOnly, keepNameBytes);
            } else {
                char latin1[JsonAccess::kInline];
                char16_t text[JsonAccess::kInline];
                JsonAccess::InlineChars(value, latin1);
                const int length = JsonAccess::InlineLength(value);
                for (int i = 0; i < length; ++i)
                    text[i] = uchar(latin1[i]);
                PutString(out, QStringView(text, length), asciiOnly, keepNameBytes);
            }
            return;
        }
        case JsonKind::Array:
            out.Put("[]", 2);
            return;
        case JsonKind::Object:
            out.Put("{}", 2);
            return;
        }
    }
};

}  // namespace

void JsonValue::Write(QByteArray& out, bool pretty, bool asciiOnly, JsonNameBytes names) const
{
    Output output(out);
    JsonWriter::Write(*this, output, pretty, asciiOnly, names == JsonNameBytes::Keep);
}

void JsonValue::WriteCompact(const TPieceSink& sink) const
{
    QByteArray piece;
    Output output(piece);
    JsonWriter::Write(*this, output, false, true, false, &sink);
    output.Spill(sink);
}

QByteArray JsonValue::ToCompact() const
{
    QByteArray out;
    Write(out, false, true);
    return out;
}

QByteArray JsonValue::ToIndented(bool asciiOnly, JsonNameBytes names) const
{
    QByteArray out;
    Write(out, true, asciiOnly, names);
    return out;
}

}  // namespace pelidor
