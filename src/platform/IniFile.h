#pragma once
// An INI file read whole into memory and written back whole.
//
// - Sections and keys keep the order in which they were read or first written; a new
//   section goes to the end of the file, a new key to the end of its section.
// - Section and key names are compared ignoring the case of the ASCII letters only.
// - Every line of the file survives a save unless the program changes it: unknown
//   sections and keys, comment lines (';' or '#') and other lines without '=' stay in
//   place. Blank lines are not kept; one blank line separates sections on writing.
// - A line "key=value" splits at the first '='; name and value are trimmed (every
//   character up to U+0020 at both ends). Values are stored as they are: no quoting and
//   no escaping, so blanks at either end of a value do not survive a read. A line break
//   inside a value written by the program becomes a blank, so a value can never add
//   lines (keys or sections) to the file.
// - Lines before the first section header belong to an unnamed section (name "") that
//   is written first, without a header.
// - When a section header appears twice the later lines join the first section; when a
//   key appears twice in a section the first one is read and written, the other stays.
// - The file is read as UTF-8 (a byte-order mark is skipped; CR LF, LF and CR all end a
//   line) and written as UTF-8 without a byte-order mark, with LF line ends.
// - A missing file reads as empty. A file that exists but cannot be read raises
//   EFileError. UpdateFile writes under a temporary name in the same folder and renames
//   it into place; it does not create the folder.

#include <QString>
#include <QStringList>
#include <vector>

namespace pelidor {

class IniFile {
public:
    // Reads the file; raises EFileError when it exists but cannot be read.
    explicit IniFile(const QString& fileName);
    // An in-memory INI with the given text and no file name (UpdateFile then raises).
    static IniFile FromText(const QString& text);

    QString FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A decimal integer with an optional sign that fits 32 bits; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Read as an integer: non-zero is true; a value that is no integer gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);  // "1" or "0"

    // Removes every line of the key in the section; the section stays.
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    // The key names of a section in file order, each name once.
    QStringList Keys(const QString& section) const;

    // The whole text as UpdateFile writes it.
    QString Text() const;
    // Replaces the content with the given text (the file name stays).
    void SetText(const QString& text);
    // Writes the file whole; raises EFileError when it cannot be written.
    void UpdateFile() const;

private:
    IniFile() = default;

    struct Line {
        QString Key;    // empty for a line that is not "key=value"
        QString Value;  // the value, or the whole trimmed line when Key is empty
    };
    struct Section {
        QString Name;
        std::vector<Line> Lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& SectionFor(const QString& name);
    static const Line* FindLine(const Section& section, const QString& key);

    QString FFileName;
    std::vector<Section> FSections;
};

}  // namespace pelidor
