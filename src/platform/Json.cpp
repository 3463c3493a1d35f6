#include "platform/Json.h"

#include <QLocale>
#include <cmath>
#include <cstring>
#include <iterator>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace pelidor {

JsonValue::JsonValue(const JsonValue& other)
    : FKind(other.FKind), FBool(other.FBool), FText(other.FText),
      FItems(other.FItems ? std::make_unique<Container>(*other.FItems) : nullptr)
{
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other) {
        JsonValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValue::~JsonValue() = default;

JsonValue JsonValue::Bool(bool value)
{
    JsonValue v;
    v.FKind = JsonKind::Bool;
    v.FBool = value;
    return v;
}

JsonValue JsonValue::Number(const QString& text)
{
    JsonValue v;
    v.FKind = JsonKind::Number;
    v.FText = text;
    return v;
}

JsonValue JsonValue::Number(qint64 value)
{
    return Number(QString::number(value));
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
    v.FKind = JsonKind::String;
    v.FText = text;
    return v;
}

JsonValue JsonValue::Array()
{
    JsonValue v;
    v.FKind = JsonKind::Array;
    v.FItems = std::make_unique<Container>();
    return v;
}

JsonValue JsonValue::Object()
{
    JsonValue v;
    v.FKind = JsonKind::Object;
    v.FItems = std::make_unique<Container>();
    return v;
}

QString JsonValue::Text() const
{
    switch (FKind) {
    case JsonKind::String:
    case JsonKind::Number:
        return FText;
    case JsonKind::Bool:
        return FBool ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

int JsonValue::Count() const
{
    return FItems ? int(FItems->Values.size()) : 0;
}

const JsonValue& JsonValue::At(int index) const
{
    return FItems->Values.at(size_t(index));
}

JsonValue& JsonValue::At(int index)
{
    return FItems->Values.at(size_t(index));
}

const QString& JsonValue::NameAt(int index) const
{
    return FItems->Names.at(size_t(index));
}

JsonValue& JsonValue::Append(JsonValue value)
{
    if (FKind != JsonKind::Array)
        throw EJsonError(QStringLiteral("Only a JSON array takes elements."));
    FItems->Values.push_back(std::move(value));
    return FItems->Values.back();
}

void JsonValue::RemoveAt(int index)
{
    if (!FItems || index < 0 || index >= Count())
        return;
    FItems->Values.erase(FItems->Values.begin() + index);
    if (FKind == JsonKind::Object)
        FItems->Names.erase(FItems->Names.begin() + index);
}

int JsonValue::IndexOf(QStringView name) const
{
    if (FKind != JsonKind::Object)
        return -1;
    const auto& names = FItems->Names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

const JsonValue* JsonValue::Find(QStringView name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &FItems->Values[size_t(i)];
}

JsonValue* JsonValue::Find(QStringView name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &FItems->Values[size_t(i)];
}

JsonValue& JsonValue::Add(const QString& name, JsonValue value)
{
    if (FKind != JsonKind::Object)
        throw EJsonError(QStringLiteral("Only a JSON object takes members."));
    FItems->Names.push_back(name);
    FItems->Values.push_back(std::move(value));
    return FItems->Values.back();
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
    if (FKind != other.FKind)
        return false;
    switch (FKind) {
    case JsonKind::Null:
        return true;
    case JsonKind::Bool:
        return FBool == other.FBool;
    case JsonKind::Number:
    case JsonKind::String:
        return FText == other.FText;
    case JsonKind::Array:
        return FItems->Values == other.FItems->Values;
    case JsonKind::Object:
        return FItems->Names == other.FItems->Names && FItems->Values == other.FItems->Values;
    }
    return false;
}

// ---- reading ---------------------------------------------------------------

struct JsonAccess {
    static auto* Items(JsonValue& value) { return value.FItems.get(); }
};

namespace {

// Member names and short texts repeat throughout a list of records; sharing one
// QString for each repeat saves an allocation and a conversion. A direct-mapped cache:
// one hash and one comparison per lookup, a miss simply replaces the slot.
class TextCache {
public:
    static constexpr size_t kShort = 32;  // longer texts are converted every time

    QString Get(const char* str, size_t length)
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint8_t(str[i])) * 16777619u;
        Slot& slot = FSlots[hash & (kSlots - 1)];
        if (slot.Length == length && std::memcmp(slot.Bytes, str, length) == 0 && !slot.Text.isNull())
            return slot.Text;
        slot.Text = QString::fromUtf8(str, qsizetype(length));
        slot.Length = length;
        std::memcpy(slot.Bytes, str, length);
        return slot.Text;
    }

private:
    static constexpr size_t kSlots = 1024;
    struct Slot {
        size_t Length = 0;
        char Bytes[kShort];
        QString Text;
    };
    std::vector<Slot> FSlots = std::vector<Slot>(kSlots);
};

// Builds the document bottom-up: children gather on one scratch stack and move into
// their container, sized exactly, when it closes.
class DomBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DomBuilder> {
public:
    JsonValue Root;

    DomBuilder()
    {
        FValues.reserve(1024);
        FNames.reserve(256);
    }

    bool Null() { return Put(JsonValue()); }
    bool Bool(bool b) { return Put(JsonValue::Bool(b)); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        return Put(JsonValue::Number(QString::fromLatin1(str, qsizetype(length))));
    }
    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        return Put(JsonValue::String(length <= TextCache::kShort ? FTexts.Get(str, length)
                                                                  : QString::fromUtf8(str, qsizetype(length))));
    }
    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        FNames.push_back(length <= TextCache::kShort ? FTexts.Get(str, length) : QString::fromUtf8(str, qsizetype(length)));
        return true;
    }
    bool StartObject() { return Open(true); }
    bool EndObject(rapidjson::SizeType count) { return Close(JsonValue::Object(), count); }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType count) { return Close(JsonValue::Array(), count); }

private:
    bool Put(JsonValue value)
    {
        if (FOpen == 0)
            Root = std::move(value);
        else
            FValues.push_back(std::move(value));
        return true;
    }
    bool Open(bool)
    {
        ++FOpen;
        return true;
    }
    bool Close(JsonValue container, rapidjson::SizeType count)
    {
        --FOpen;
        auto& items = *JsonAccess::Items(container);
        const size_t first = FValues.size() - count;
        items.Values.reserve(count);
        std::move(FValues.begin() + qsizetype(first), FValues.end(), std::back_inserter(items.Values));
        FValues.resize(first);
        if (container.IsObject()) {
            const size_t firstName = FNames.size() - count;
            items.Names.reserve(count);
            std::move(FNames.begin() + qsizetype(firstName), FNames.end(), std::back_inserter(items.Names));
            FNames.resize(firstName);
        }
        return Put(std::move(container));
    }

    std::vector<JsonValue> FValues;
    std::vector<QString> FNames;
    int FOpen = 0;
    TextCache FTexts;
};

}  // namespace

JsonValue JsonValue::Parse(const QByteArray& utf8)
{
    const char* begin = utf8.constData();
    size_t size = size_t(utf8.size());
    if (size >= 3 && uchar(begin[0]) == 0xEF && uchar(begin[1]) == 0xBB && uchar(begin[2]) == 0xBF) {
        begin += 3;
        size -= 3;
    }
    rapidjson::MemoryStream raw(begin, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(raw);
    rapidjson::Reader reader;
    DomBuilder builder;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag>(stream, builder);
    if (result.IsError()) {
        throw EJsonError(QStringLiteral("The JSON text is not valid at character %1: %2")
                             .arg(result.Offset())
                             .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code()))));
    }
    return std::move(builder.Root);
}

JsonValue JsonValue::Parse(const QString& text)
{
    return Parse(text.toUtf8());
}

// ---- writing ---------------------------------------------------------------

void AppendJsonString(QByteArray& out, QStringView text, bool asciiOnly)
{
    static const char hex[] = "0123456789ABCDEF";
    out.append('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'"': out.append("\\\""); continue;
        case u'\\': out.append("\\\\"); continue;
        case u'\b': out.append("\\b"); continue;
        case u'\t': out.append("\\t"); continue;
        case u'\n': out.append("\\n"); continue;
        case u'\f': out.append("\\f"); continue;
        case u'\r': out.append("\\r"); continue;
        default: break;
        }
        if (c < 32 || (asciiOnly && c > 127)) {
            const char escaped[6] = {'\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
            out.append(escaped, 6);
        } else if (c < 128) {
            out.append(char(c));
        } else {
            qsizetype end = i + 1;  // a run of characters above 127, written as UTF-8 together
            while (end < n && text[end].unicode() > 127)
                ++end;
            out.append(text.mid(i, end - i).toUtf8());
            i = end - 1;
        }
    }
    out.append('"');
}

void JsonValue::Write(QByteArray& out, int indent, bool asciiOnly) const
{
    const bool pretty = indent >= 0;
    auto newline = [&](int level) {
        out.append('\n');
        out.append(QByteArray(level * 2, ' '));
    };
    switch (FKind) {
    case JsonKind::Null: out.append("null"); return;
    case JsonKind::Bool: out.append(FBool ? "true" : "false"); return;
    case JsonKind::Number: out.append(FText.toLatin1()); return;
    case JsonKind::String: AppendJsonString(out, FText, asciiOnly); return;
    case JsonKind::Array:
    case JsonKind::Object: {
        const bool object = FKind == JsonKind::Object;
        out.append(object ? '{' : '[');
        const int count = Count();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out.append(',');
            if (pretty)
                newline(indent + 1);
            if (object) {
                AppendJsonString(out, FItems->Names[size_t(i)], asciiOnly);
                out.append(pretty ? ": " : ":");
            }
            FItems->Values[size_t(i)].Write(out, pretty ? indent + 1 : -1, asciiOnly);
        }
        if (pretty && count > 0)
            newline(indent);
        out.append(object ? '}' : ']');
        return;
    }
    }
}

QByteArray JsonValue::ToCompact() const
{
    QByteArray out;
    Write(out, -1, true);
    return out;
}

QByteArray JsonValue::ToIndented(bool asciiOnly) const
{
    QByteArray out;
    Write(out, 0, asciiOnly);
    return out;
}

}  // namespace pelidor
