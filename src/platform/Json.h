#pragma once
// The program's JSON document: null, bool, number (kept as the text it was written
// with, so 1.50 stays "1.50"), string, array, and object whose members keep their
// order and may repeat a name (lookup gives the first). Copying a value clones it
// deeply; members and elements are handed out as references into their owner.

#include "platform/Errors.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace pelidor {

class EJsonError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EJsonError"; }
};

enum class JsonKind : unsigned char { Null, Bool, Number, String, Array, Object };

class JsonValue {
public:
    JsonValue() = default;  // null
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept = default;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept = default;
    ~JsonValue();

    static JsonValue Null() { return {}; }
    static JsonValue Bool(bool value);
    static JsonValue Number(const QString& text);  // the text must be a JSON number
    static JsonValue Number(qint64 value);
    static JsonValue Number(double value);          // shortest round-trip text
    static JsonValue String(const QString& text);
    static JsonValue Array();
    static JsonValue Object();

    JsonKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == JsonKind::Null; }
    bool IsBool() const { return FKind == JsonKind::Bool; }
    bool IsNumber() const { return FKind == JsonKind::Number; }
    bool IsString() const { return FKind == JsonKind::String; }
    bool IsArray() const { return FKind == JsonKind::Array; }
    bool IsObject() const { return FKind == JsonKind::Object; }

    // The string's text, the number's text as written, "true"/"false", empty otherwise.
    QString Text() const;
    bool BoolValue() const { return FKind == JsonKind::Bool && FBool; }

    // Arrays and objects: number of elements or members (0 for other kinds).
    int Count() const;
    // Arrays: element access; objects: the value of member i.
    const JsonValue& At(int index) const;
    JsonValue& At(int index);
    // Objects: the name of member i.
    const QString& NameAt(int index) const;

    // Arrays.
    JsonValue& Append(JsonValue value);
    void RemoveAt(int index);  // arrays and objects

    // Objects. Find gives the first member of that exact name, or nullptr.
    const JsonValue* Find(QStringView name) const;
    JsonValue* Find(QStringView name);
    int IndexOf(QStringView name) const;  // -1 when missing
    JsonValue& Add(const QString& name, JsonValue value);  // appends, duplicates allowed
    JsonValue& Set(const QString& name, JsonValue value);  // replaces the first, else appends
    bool Remove(QStringView name);                          // removes the first; false when missing

    // Reading. Skips a UTF-8 byte-order mark; raises EJsonError on any fault.
    static JsonValue Parse(const QByteArray& utf8);
    static JsonValue Parse(const QString& text);

    // Writing. Compact: no blanks, every character below 32 or above 127 as \uXXXX
    // (upper-case hex) except \b \t \n \f \r. Indented: two blanks per level.
    QByteArray ToCompact() const;
    QByteArray ToIndented(bool asciiOnly = true) const;
    QString ToCompactText() const { return QString::fromLatin1(ToCompact()); }

    bool operator==(const JsonValue& other) const;
    bool operator!=(const JsonValue& other) const { return !(*this == other); }

private:
    friend struct JsonAccess;
    struct Container;
    void Write(QByteArray& out, int indent, bool asciiOnly) const;

    JsonKind FKind = JsonKind::Null;
    bool FBool = false;
    QString FText;                         // string or number text
    std::unique_ptr<Container> FItems;     // array elements or object members
};

struct JsonValue::Container {
    std::vector<QString> Names;  // objects only, parallel to Values
    std::vector<JsonValue> Values;
};

// Writes one JSON string literal (with quotes) the way ToCompact does.
void AppendJsonString(QByteArray& out, QStringView text, bool asciiOnly = true);

}  // namespace pelidor
