#pragma once
// Which preview programs a file type has, and what they are called. The answers come from
// an association store: the keys and values of the file-type associations, read the way
// the lookup needs them (a key's default or named value, a key's value names, and the
// shell's own query for a type's handler). Keys are compared without regard to case.
//
// This system keeps one real preview program, the PDF preview (PdfPreview.h), in the
// store that CurrentAssocStore gives by default; tests put a table of their own in place.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace pelidor {

// The interface every preview program answers to, as the associations name it.
inline constexpr char16_t PreviewHandlerIid[] = u"{8895b1c6-b41f-4c1c-a562-0d564250836f}";

enum class TAssocRoot { ClassesRoot, CurrentUser };

// The association reads of the lookup. A key or value that is missing reads as empty.
class IAssocStore {
public:
    virtual ~IAssocStore() = default;
    // The shell's own answer for the extension (as written) and an interface: a CLSID text or empty.
    virtual QString ShellExtension(const QString& extension, const QString& iid) const = 0;
    // A value of a key; the empty name is the key's default value.
    virtual QString Value(TAssocRoot root, const QString& key, const QString& name) const = 0;
    // The names of a key's values (the default value left out).
    virtual QStringList ValueNames(TAssocRoot root, const QString& key) const = 0;
};

// An association store held as a table: the store of this system and the tests' registry.
class TAssocTable : public IAssocStore {
public:
    // Key paths use "\" between their parts; an empty name sets the default value.
    void Set(TAssocRoot root, const QString& key, const QString& name, const QString& value);
    void SetShellExtension(const QString& extension, const QString& iid, const QString& value);

    QString ShellExtension(const QString& extension, const QString& iid) const override;
    QString Value(TAssocRoot root, const QString& key, const QString& name) const override;
    QStringList ValueNames(TAssocRoot root, const QString& key) const override;

private:
    struct TKey {
        std::map<QString, std::pair<QString, QString>> Values;  // lower-case name -> (name, value)
    };
    std::map<std::pair<int, QString>, TKey> FKeys;  // (root, lower-case key path)
    std::map<QString, QString> FShell;              // lower-case "extension|iid" -> value
};

// The store in force; never null. Replaced only while no preview runs (tests set it up front).
std::shared_ptr<IAssocStore> CurrentAssocStore();
// Replaces the store (nullptr restores this system's own).
void SetAssocStore(std::shared_ptr<IAssocStore> store);
// This system's associations: the PDF preview for ".pdf".
std::shared_ptr<IAssocStore> SystemAssocStore();

// The CLSID texts of the preview programs for the path's file type, in the order of trial;
// empty when there is none or the path has no extension.
QStringList PreviewHandlersFor(const IAssocStore& store, const QString& path);
QStringList PreviewHandlersFor(const QString& path);
// The program's name for messages: its registered name, else "The preview program " + clsid.
QString PreviewProgramName(const IAssocStore& store, const QString& clsid);
QString PreviewProgramName(const QString& clsid);

}  // namespace pelidor
