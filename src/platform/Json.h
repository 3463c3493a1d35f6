#pragma once
// The program's JSON document: null, bool, number (kept as the text it was written
// with, so 1.50 stays "1.50"), string, array, and object whose members keep their
// order and may repeat a name (lookup gives the first). Copying a value clones it
// deeply; members and elements are handed out as references into their owner.
//
// A reference (or pointer) to an element, a member or a member's name stays valid
// while its container lives and is not changed in length: Append, Add, Set of a new
// name, RemoveAt and Remove on the container invalidate the references into it, and so
// do assigning to the container and destroying it. Moving the container elsewhere keeps
// them valid. A value shares nothing that changes with another one, so a document built
// on one thread may be moved to another: member names the program meets often are kept
// once for the whole program and shared by every member of that name, and an object
// whose names are all such names (as read, or once squeezed) shares the list of them
// with every object of the same names in the same order, as the records of a list have;
// such a text or list never changes and lives until the program ends. A value takes 8
// bytes: a number written as a plain integer below 2^55, or a text of up to seven Latin-1
// characters, lies in the value; a longer text shares its characters with the QString it
// came from, as copies of a QString do (one with room to spare is first fitted or copied).
//
// Nothing here recurses: copying, destroying, comparing and writing walk the tree with
// a stack of their own, so a document of any depth is safe. The reader refuses text
// nested deeper than JsonValue::kMaxDepth arrays and objects.

#include "platform/Errors.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pelidor {

class EJsonError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EJsonError"; }
};

enum class JsonKind : unsigned char { Null, Bool, Number, String, Array, Object };

// A file name's bytes that are not UTF-8 are held in a text as the lone surrogates U+DC80
// to U+DCFF (platform/FileNames.h). Replace, the default, writes every lone surrogate as
// U+FFFD, which any JSON reader takes, and reads an escaped one as replacement
// characters. Keep writes
// those of U+DC80 to U+DCFF as their escapes (\uDCE9) and reads such an escape back as
// itself, so that such a name comes back from the program's own files byte for byte;
// any other lone surrogate still becomes U+FFFD. A text without them is the same either way.
enum class JsonNameBytes : unsigned char { Replace, Keep };

class JsonValue {
public:
    // Arrays and objects the reader accepts inside one another.
    static constexpr int kMaxDepth = 1024;

    JsonValue() noexcept = default;  // null
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue() { Release(); }

    static JsonValue Null() { return {}; }
    static JsonValue Bool(bool value);
    static JsonValue Number(const QString& text);  // the text must be a JSON number
    static JsonValue Number(qint64 value);
    static JsonValue Number(double value);          // shortest round-trip text
    static JsonValue String(const QString& text);
    static JsonValue Array();
    static JsonValue Object();

    JsonKind Kind() const { return JsonKind(FBits & kKindBits); }
    bool IsNull() const { return Kind() == JsonKind::Null; }
    bool IsBool() const { return Kind() == JsonKind::Bool; }
    bool IsNumber() const { return Kind() == JsonKind::Number; }
    bool IsString() const { return Kind() == JsonKind::String; }
    bool IsArray() const { return Kind() == JsonKind::Array; }
    bool IsObject() const { return Kind() == JsonKind::Object; }

    // The string's text, the number's text as written, "true"/"false", empty otherwise.
    QString Text() const;
    bool BoolValue() const { return (FBits & (kKindBits | kFlag)) == (quint64(JsonKind::Bool) | kFlag); }

    // Arrays and objects: number of elements or members (0 for other kinds).
    int Count() const;
    // Arrays: element access; objects: the value of member i. An index out of range
    // (or a value that is neither) raises std::out_of_range.
    const JsonValue& At(int index) const;
    JsonValue& At(int index);
    // Objects: the name of member i (std::out_of_range as At).
    const QString& NameAt(int index) const;

    // Arrays.
    JsonValue& Append(JsonValue value);
    // Arrays and objects: gives back the room kept for elements or members still to come
    // (adding grows a container by doubling it); an object takes the shared list of its
    // names where it can. References into it are invalidated as by Append.
    void Squeeze();
    void RemoveAt(int index);  // arrays and objects

    // Objects. Find gives the first member of that exact name, or nullptr.
    const JsonValue* Find(QStringView name) const;
    JsonValue* Find(QStringView name);
    int IndexOf(QStringView name) const;  // -1 when missing
    JsonValue& Add(const QString& name, JsonValue value);  // appends, duplicates allowed
    JsonValue& Set(const QString& name, JsonValue value);  // replaces the first, else appends
    bool Remove(QStringView name);                          // removes the first; false when missing

    // Reading. Skips a UTF-8 byte-order mark at the start of the text (only there: a
    // U+FEFF inside a string stays); raises EJsonError on any fault, nesting deeper
    // than kMaxDepth included.
    static JsonValue Parse(const QByteArray& utf8, JsonNameBytes names = JsonNameBytes::Replace);
    static JsonValue Parse(const QString& text, JsonNameBytes names = JsonNameBytes::Replace);

    // Writing. Compact: no blanks, every character below 32 or above 127 as \uXXXX
    // (upper-case hex) except \b \t \n \f \r. Indented: two blanks per level. A lone
    // surrogate, which not every JSON reader takes back, is written as U+FFFD (but see
    // JsonNameBytes).
    QByteArray ToCompact() const;
    QByteArray ToIndented(bool asciiOnly = true, JsonNameBytes names = JsonNameBytes::Replace) const;
    QString ToCompactText() const { return QString::fromLatin1(ToCompact()); }
    // The compact text handed to the sink in pieces, one after another, so that a large
    // document is never held as one text (to hash it, for one).
    using TPieceSink = std::function<void(QByteArrayView)>;
    void WriteCompact(const TPieceSink& sink) const;

    bool operator==(const JsonValue& other) const;
    bool operator!=(const JsonValue& other) const { return !(*this == other); }

private:
    friend struct JsonAccess;
    struct Block;  // a container's elements and, for an object, their names, in one allocation
    // A value takes 8 bytes, FBits. Its low byte: the kind in bits 0-2; kPointer where the
    // upper six bytes hold a pointer (a container's block, or a text's QString data); kFlag
    // for true, or for a number kept as an integer in the upper seven bytes; the length of
    // a text of up to kInlineLength characters kept in the upper seven bytes in bits 5-7.
    static constexpr quint64 kKindBits = 7;
    static constexpr quint64 kPointer = 8;
    static constexpr quint64 kFlag = 16;
    static constexpr int kInlineLength = 7;

    void Release() noexcept
    {
        if (FBits & kPointer)
            ReleaseSlow();
    }
    void ReleaseSlow() noexcept;
    // Arrays and objects: the block in the upper six bytes.
    Block* Items() const { return reinterpret_cast<Block*>(static_cast<quintptr>(FBits >> 16)); }
    void SetItems(Block* block) { FBits = (FBits & 0xFF) | (quint64(reinterpret_cast<quintptr>(block)) << 16); }
    Block* Grow();
    void Write(QByteArray& out, bool pretty, bool asciiOnly, JsonNameBytes names = JsonNameBytes::Replace) const;

    quint64 FBits = 0;
};

// Writes one JSON string literal (with quotes) the way ToCompact does.
void AppendJsonString(QByteArray& out, QStringView text, bool asciiOnly = true);

}  // namespace pelidor
