/*
 * Finds the preview programs of a file type by walking association keys in a fixed order and
 * gathering CLSID texts without repeats. PreviewHandlersFor takes the shell's answer first, then
 * the extension's own keys, then those of a sister extension. The lookups read through
 * IAssocStore, so the same walk serves the built-in table and one given to SetAssocStore. The
 * store in force is shared state behind a mutex and is handed out as a shared pointer, so a
 * replaced store lives on while a caller holds it.
 */
#include "documents/preview/PreviewHandlers.h"

#include "documents/preview/PdfPreview.h"

#include <QFileInfo>
#include <mutex>

namespace pelidor {

// ---- the table -------------------------------------------------------------

void TAssocTable::Set(TAssocRoot root, const QString& key, const QString& name, const QString& value)
{
    // The lower-case name is the map key and the name as written is kept beside it for ValueNames.
    // Setting "ProgId" and then "progid" leaves one entry, spelled "progid".
    FKeys[{int(root), key.toLower()}].Values[name.toLower()] = {name, value};
}

void TAssocTable::SetShellExtension(const QString& extension, const QString& iid, const QString& value)
{
    FShell[extension.toLower() + QLatin1Char('|') + iid.toLower()] = value;
}

QString TAssocTable::ShellExtension(const QString& extension, const QString& iid) const
{
    const auto it = FShell.find(extension.toLower() + QLatin1Char('|') + iid.toLower());
    return it == FShell.end() ? QString() : it->second;
}

QString TAssocTable::Value(TAssocRoot root, const QString& key, const QString& name) const
{
    const auto it = FKeys.find({int(root), key.toLower()});
    if (it == FKeys.end())
        return {};
    const auto value = it->second.Values.find(name.toLower());
    return value == it->second.Values.end() ? QString() : value->second.second;
}

QStringList TAssocTable::ValueNames(TAssocRoot root, const QString& key) const
{
    QStringList names;
    const auto it = FKeys.find({int(root), key.toLower()});
    if (it == FKeys.end())
        return names;
    // Names come out in the order of their lower-case form, not in the order they were set;
    // AddExtension tries OpenWithProgids in this order.
    for (const auto& [lower, value] : it->second.Values)
        if (!lower.isEmpty())
            names << value.first;
    return names;
}

// ---- the store in force ----------------------------------------------------

namespace {

// Guards gStore, where null stands for this system's own store.
std::mutex gStoreLock;
std::shared_ptr<IAssocStore> gStore;

}  // namespace

std::shared_ptr<IAssocStore> SystemAssocStore()
{
    // Built at the first call. C++ initialises a local static once even when threads arrive
    // together, so this needs no gStoreLock.
    static const std::shared_ptr<IAssocStore> store = [] {
        auto table = std::make_shared<TAssocTable>();
        const QString iid = QString::fromUtf16(PreviewHandlerIid);
        // This path must match what ShellExKey builds for ".pdf", or the lookup would miss it. The
        // second entry gives PreviewProgramName its text.
        table->Set(TAssocRoot::ClassesRoot, QStringLiteral(".pdf\\ShellEx\\") + iid, {}, PdfPreviewClsid());
        table->Set(TAssocRoot::ClassesRoot, QStringLiteral("CLSID\\") + PdfPreviewClsid(), {}, PdfPreviewName());
        return table;
    }();
    return store;
}

std::shared_ptr<IAssocStore> CurrentAssocStore()
{
    std::lock_guard lock(gStoreLock);
    return gStore ? gStore : SystemAssocStore();
}

void SetAssocStore(std::shared_ptr<IAssocStore> store)
{
    std::lock_guard lock(gStoreLock);
    gStore = std::move(store);
}

// ---- the lookup ------------------------------------------------------------

namespace {

// Keeps CLSIDs in the order first met. Blank values are dropped here, so callers can pass a
// missing key's empty value straight in; a repeat in other case keeps the earlier place.
class THandlerList {
public:
    void Add(const QString& value)
    {
        const QString clsid = value.trimmed();
        if (!clsid.isEmpty() && !FList.contains(clsid, Qt::CaseInsensitive))
            FList << clsid;
    }
    QStringList FList;
};

QString ShellExKey(const QString& key)
{
    return key + QStringLiteral("\\ShellEx\\") + QString::fromUtf16(PreviewHandlerIid);
}

// Adds the ProgId's own handler, then that of the version its CurVer names. CurVer is followed one
// step only, so keys that point at each other cannot make a loop.
void AddProgId(const IAssocStore& store, const QString& progId, THandlerList& list)
{
    const QString id = progId.trimmed();
    if (id.isEmpty())
        return;
    list.Add(store.Value(TAssocRoot::ClassesRoot, ShellExKey(id), {}));
    const QString current = store.Value(TAssocRoot::ClassesRoot, id + QStringLiteral("\\CurVer"), {}).trimmed();
    if (!current.isEmpty() && current.compare(id, Qt::CaseInsensitive) != 0)
        list.Add(store.Value(TAssocRoot::ClassesRoot, ShellExKey(current), {}));
}

// The order of these reads is the order of trial, so moving one changes which program is tried
// first.
void AddExtension(const IAssocStore& store, const QString& ext, THandlerList& list)
{
    const auto root = TAssocRoot::ClassesRoot;
    list.Add(store.Value(root, ShellExKey(ext), {}));
    AddProgId(store, store.Value(root, ext, {}), list);
    AddProgId(store,
              store.Value(TAssocRoot::CurrentUser,
                          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + ext +
                              QStringLiteral("\\UserChoice"),
                          QStringLiteral("ProgId")),
              list);
    // Here the value names are themselves the ProgIds; what the values hold is not read.
    for (const QString& progId : store.ValueNames(root, ext + QStringLiteral("\\OpenWithProgids")))
        AddProgId(store, progId, list);
    list.Add(store.Value(root, ShellExKey(QStringLiteral("SystemFileAssociations\\") + ext), {}));
    const QString perceived = store.Value(root, ext, QStringLiteral("PerceivedType")).trimmed();
    if (!perceived.isEmpty())
        list.Add(store.Value(root, ShellExKey(QStringLiteral("SystemFileAssociations\\") + perceived), {}));
}

// The extension whose preview program also shows files of this one; empty when none.
QString SisterExtension(const QString& ext)
{
    static const std::pair<const char*, const char*> sisters[] = {
        {".xlsb", ".xlsx"}, {".xls", ".xlsx"},  {".xltx", ".xlsx"}, {".xlt", ".xlsx"}, {".doc", ".docx"},
        {".dotx", ".docx"}, {".dot", ".docx"},  {".rtf", ".docx"},  {".ppt", ".pptx"}, {".ppsx", ".pptx"},
        {".pps", ".pptx"},  {".potx", ".pptx"}, {".pot", ".pptx"},
    };
    // An exact comparison is enough, because the caller passes the extension in lower case, as the
    // table is written.
    for (const auto& [from, to] : sisters)
        if (ext == QLatin1String(from))
            return QLatin1String(to);
    return {};
}

}  // namespace

QStringList PreviewHandlersFor(const IAssocStore& store, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return {};
    // The shell is asked with the case as written, the rest uses lower case: "REPORT.XLS" gives
    // ".XLS" for the shell, ".xls" for the keys and ".xlsx" as sister.
    const QString written = QLatin1Char('.') + suffix;
    const QString ext = written.toLower();
    THandlerList list;
    // The shell's answer arrives in 64 characters with the closing zero; a longer one fails.
    const QString shell = store.ShellExtension(written, QString::fromUtf16(PreviewHandlerIid));
    // 63 characters pass and 64 do not. A refused answer is only left out; the walk through the
    // keys still follows.
    if (shell.size() < 64)
        list.Add(shell);
    AddExtension(store, ext, list);
    // The sister comes last, so programs registered for the file's own type are tried before
    // borrowed ones.
    const QString sister = SisterExtension(ext);
    if (!sister.isEmpty())
        AddExtension(store, sister, list);
    return list.FList;
}

QStringList PreviewHandlersFor(const QString& path)
{
    // The temporary shared pointer lives until the call returns, which keeps the store alive
    // through the lookup.
    return PreviewHandlersFor(*CurrentAssocStore(), path);
}

QString PreviewProgramName(const IAssocStore& store, const QString& clsid)
{
    // WOW6432Node is where 64-bit Windows keeps the registrations of 32-bit programs; it is read
    // only when the first place gives no name or a blank one.
    for (const char* prefix : {"CLSID\\", "WOW6432Node\\CLSID\\"}) {
        const QString name = store.Value(TAssocRoot::ClassesRoot, QLatin1String(prefix) + clsid, {}).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("The preview program ") + clsid;
}

QString PreviewProgramName(const QString& clsid)
{
    return PreviewProgramName(*CurrentAssocStore(), clsid);
}

}  // namespace pelidor
