/*
 * Turns a profile of app entries, group order, favorites and view settings into indented JSON text
 * and back, and does the same for one shared entry in compact JSON. Writing works from the leaves
 * up: each value is rendered to bytes first, then wrapped by the object or array that holds it.
 * Reading clears the profile, takes what it can use and drops entries that break the rule of their
 * kind or repeat an id. Entries are found by id, and the functions that ensure an entry return its
 * index in Entries.
 */
#include "apps/AppsList.h"

#include "apps/AppCatalog.h"
#include "apps/ToolCatalog.h"
#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <utility>
#include <vector>

namespace pelidor {

namespace {

// Indexed by the number of the TAppKind: AppKindText reads it by kind and KindOfText turns a
// position back into a kind. The order must therefore match the enum, and a new kind needs its
// text at the same position.
const char16_t* const KindTexts[] = {u"catalog", u"program", u"website", u"game", u"tool"};

const QString ProfileNote = QStringLiteral(
    "Pelidorion Apps list. Kept by Pelidorion; safe to delete (Pelidorion then shows the apps it finds by itself).");

// ---- the file's layout -----------------------------------------------------
// Objects and arrays open on their member's line and close at its indentation; one
// member or element per line; CR LF; two blanks per level.

void Indent(QByteArray& out, int level)
{
    out.append(qsizetype(level) * 2, ' ');
}

QByteArray Str(QStringView text)
{
    QByteArray out;
    AppendJsonString(out, text, false);
    return out;
}

QByteArray Bool(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

using TMembers = std::vector<std::pair<const char*, QByteArray>>;

// The lines are finished JSON, and level is that of the line on which the block opens. The opening
// bracket gets no indentation because it follows a member name or an indentation already written.
// At level 1 the elements stand after four blanks and the closing bracket after two. No line break
// follows the closing bracket, so the enclosing block can put its comma there.
QByteArray Block(char open, char close, const QList<QByteArray>& lines, int level)
{
    QByteArray out(1, open);
    out += "\r\n";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Indent(out, level + 1);
        out += lines[i];
        if (i + 1 < lines.size())
            out += ',';
        out += "\r\n";
    }
    Indent(out, level);
    out += close;
    return out;
}

// Names are written without escaping, so they must be plain literals; values must already be JSON
// text.
QByteArray ObjectText(const TMembers& members, int level)
{
    QList<QByteArray> lines;
    for (const auto& [name, value] : members)
        lines << '"' + QByteArray(name) + "\": " + value;
    return Block('{', '}', lines, level);
}

QByteArray TextArray(const QStringList& texts, int level)
{
    QList<QByteArray> lines;
    for (const QString& text : texts)
        lines << Str(text);
    return Block('[', ']', lines, level);
}

// Key, exe and url are left out when empty, and shared when false; the other members are always
// written.
QByteArray EntryText(const TAppEntry& e, int level)
{
    TMembers m;
    m.emplace_back("id", Str(e.Id));
    m.emplace_back("kind", Str(AppKindText(e.Kind)));
    if (!e.Key.isEmpty())
        m.emplace_back("key", Str(e.Key));
    m.emplace_back("name", Str(e.Name));
    m.emplace_back("group", Str(e.Group));
    if (!e.Exe.isEmpty())
        m.emplace_back("exe", Str(e.Exe));
    if (!e.Url.isEmpty())
        m.emplace_back("url", Str(e.Url));
    m.emplace_back("args", Str(e.Args));
    m.emplace_back("hidden", Bool(e.Hidden));
    if (e.Shared)
        m.emplace_back("shared", Bool(true));
    m.emplace_back("added", Str(IsoDateText(e.Added)));
    return ObjectText(m, level);
}

// ---- reading ---------------------------------------------------------------

// The text as a JSON object, or a null value when it is none.
JsonValue ParseObject(const QString& text)
{
    // Text that does not parse and JSON that is no object both end as the null value, so callers
    // need only test IsObject.
    try {
        JsonValue value = JsonValue::Parse(text);
        if (value.IsObject())
            return value;
    } catch (const std::exception&) {
    }
    return {};
}

// An unknown or missing kind reads as a program, so such an entry survives loading only if it also
// names an exe.
TAppKind KindOfText(QStringView text)
{
    for (size_t i = 0; i < std::size(KindTexts); ++i)
        if (SameTextAscii(text, QStringView(KindTexts[i])))
            return TAppKind(i);
    return TAppKind::akProgram;
}

bool HasText(const QString& text)
{
    return !TrimText(text).isEmpty();
}

// A program needs its file and a website its address; others ask nothing of these.
bool HasTarget(const TAppEntry& e)
{
    if (e.Kind == TAppKind::akWebsite)
        return HasText(e.Url);
    if (e.Kind == TAppKind::akProgram)
        return HasText(e.Exe);
    return true;
}

// Decides which entries FromText keeps. A tool's id must continue after the five characters of
// "tool." with an id that ToolIndex finds. A kind without a case here would be dropped on loading.
bool KindKeepsItsRule(const TAppEntry& e)
{
    switch (e.Kind) {
    case TAppKind::akCatalog:
        return CatalogIndex(e.Key) != -1;
    case TAppKind::akGame:
        return e.Id.startsWith(QLatin1String("game."));
    case TAppKind::akTool:
        return e.Id.startsWith(QLatin1String("tool.")) && ToolIndex(QStringView(e.Id).mid(5)) != -1;
    case TAppKind::akProgram:
    case TAppKind::akWebsite:
        return HasTarget(e);
    }
    return false;
}

TAppEntry EntryOf(const JsonValue& o)
{
    TAppEntry e;
    e.Id = JStr(o, u"id");
    e.Kind = KindOfText(JStr(o, u"kind"));
    e.Key = JStr(o, u"key");
    e.Name = JStr(o, u"name");
    e.Group = JStr(o, u"group");
    e.Exe = JStr(o, u"exe");
    e.Url = JStr(o, u"url");
    e.Args = JStr(o, u"args");
    e.Hidden = JBool(o, u"hidden");
    // Needs Kind to be set already: the mark counts only for programs and websites and is cleared
    // for other kinds.
    e.Shared = JBool(o, u"shared") && (e.Kind == TAppKind::akProgram || e.Kind == TAppKind::akWebsite);
    e.Added = ParseIsoDate(JStr(o, u"added"));
    return e;
}

// The trimmed, non-empty texts of an array member.
QStringList TextsOf(const JsonValue* array)
{
    QStringList texts;
    // A null array, for a member that is absent, gives an empty list.
    for (int i = 0; array && i < array->Count(); ++i) {
        const JsonValue& item = array->At(i);
        if (!item.IsString())
            continue;
        const QString text = TrimText(item.Text());
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

}  // namespace

QString AppKindText(TAppKind kind)
{
    return QString::fromUtf16(KindTexts[int(kind)]);
}

void TAppsProfile::Clear()
{
    Entries.clear();
    GroupOrder.clear();
    Favorites.clear();
    View = QStringLiteral("groups");
    ShowMissing = false;
}

QString TAppsProfile::ToText() const
{
    QList<QByteArray> apps;
    // Entries with an owner came from someone else through SharedAppEntry and are not saved with
    // the profile.
    for (const TAppEntry& e : Entries)
        if (e.Owner.isEmpty())
            apps << EntryText(e, 2);
    const TMembers root = {
        {"version", "1"},
        {"note", Str(ProfileNote)},
        {"view", Str(View)},
        {"showMissing", Bool(ShowMissing)},
        {"groupOrder", TextArray(GroupOrder, 1)},
        {"favorites", TextArray(Favorites, 1)},
        {"apps", Block('[', ']', apps, 1)},
    };
    return QString::fromUtf8(ObjectText(root, 0));
}

bool TAppsProfile::FromText(const QString& text)
{
    // Clearing comes first, so blank text succeeds with the defaults, while text that is no JSON
    // object returns false with the earlier contents already gone.
    Clear();
    if (TrimText(text).isEmpty())
        return true;
    const JsonValue root = ParseObject(text);
    if (!root.IsObject())
        return false;
    if (JStr(root, u"view") == QLatin1String("az"))
        View = QStringLiteral("az");
    ShowMissing = JBool(root, u"showMissing");
    GroupOrder = TextsOf(JArr(root, u"groupOrder"));
    // IsFavorite searches the list being built, so the first of several equal ids stays. An id
    // needs no matching entry.
    for (const QString& id : TextsOf(JArr(root, u"favorites")))
        if (!IsFavorite(id))
            Favorites << id;
    const JsonValue* apps = JArr(root, u"apps");
    for (int i = 0; apps && i < apps->Count(); ++i) {
        const JsonValue& item = apps->At(i);
        if (!item.IsObject())
            continue;
        TAppEntry e = EntryOf(item);
        // Of entries with the same id the first one wins.
        if (!e.Id.isEmpty() && IndexOfId(e.Id) == -1 && KindKeepsItsRule(e))
            Entries << std::move(e);
    }
    return true;
}

int TAppsProfile::IndexOfId(QStringView id) const
{
    for (qsizetype i = 0; i < Entries.size(); ++i)
        if (SameTextAscii(Entries[i].Id, id))
            return int(i);
    return -1;
}

// An entry that exists is returned unchanged, whatever kind and key are passed. A new one has its
// date but no name or group. The index holds only until entries are removed or reordered.
int TAppsProfile::EnsureEntry(const QString& id, TAppKind kind, const QString& key)
{
    const int found = IndexOfId(id);
    if (found != -1)
        return found;
    TAppEntry e;
    e.Id = id;
    e.Kind = kind;
    e.Key = key;
    e.Added = CurrentClock()->Now();
    Entries << e;
    return int(Entries.size() - 1);
}

// The key "gimp" gives the id "cat.gimp". The key is not checked here, but FromText drops a
// catalog entry whose key CatalogIndex does not find.
int TAppsProfile::CatalogEntry(const QString& key)
{
    return EnsureEntry(QStringLiteral("cat.") + key, TAppKind::akCatalog, key);
}

// The id must already begin with "game.", or the saved entry is dropped at the next load.
int TAppsProfile::GameEntry(const QString& id)
{
    return EnsureEntry(id, TAppKind::akGame, QString());
}

int TAppsProfile::ToolEntry(const QString& id)
{
    return EnsureEntry(id, TAppKind::akTool, QString());
}

bool TAppsProfile::IsFavorite(QStringView id) const
{
    for (const QString& f : Favorites)
        if (SameTextAscii(f, id))
            return true;
    return false;
}

// Carries only what the receiver needs to start the app; id, hidden mark and date stay behind. Any
// kind but a website is sent as a program.
QString SharedAppText(const TAppEntry& entry)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("kind"), JsonValue::String(entry.Kind == TAppKind::akWebsite ? QStringLiteral("website")
                                                                                      : QStringLiteral("program")));
    o.Add(QStringLiteral("name"), JsonValue::String(entry.Name));
    o.Add(QStringLiteral("group"), JsonValue::String(entry.Group));
    o.Add(QStringLiteral("exe"), JsonValue::String(entry.Exe));
    o.Add(QStringLiteral("url"), JsonValue::String(entry.Url));
    o.Add(QStringLiteral("args"), JsonValue::String(entry.Args));
    return o.ToCompactText();
}

// An empty Id in the result means the text was unusable, either no JSON object or without the exe
// or url its kind needs; in the second case the other fields are filled all the same.
TAppEntry SharedAppEntry(const QString& itemId, const QString& text, const QString& owner)
{
    TAppEntry e;
    const JsonValue o = ParseObject(text);
    if (!o.IsObject())
        return e;
    e.Kind = SameTextAscii(JStr(o, u"kind"), u"website") ? TAppKind::akWebsite : TAppKind::akProgram;
    e.Name = JStr(o, u"name");
    e.Group = JStr(o, u"group");
    e.Exe = JStr(o, u"exe");
    e.Url = JStr(o, u"url");
    e.Args = JStr(o, u"args");
    // Never left empty, since ToText tells shared entries from the user's own by the owner.
    e.Owner = owner.isEmpty() ? QStringLiteral("someone") : owner;
    if (HasTarget(e))
        e.Id = QStringLiteral("shared.") + itemId;
    return e;
}

QString IsoDateText(const QDateTime& when)
{
    // An invalid date becomes empty text, which ParseIsoDate reads back as an invalid date.
    return when.isValid() ? IsoLocalText(when) : QString();
}

QDateTime ParseIsoDate(const QString& text)
{
    QDateTime local;
    if (text.isEmpty() || !ParseIso8601(text, local))
        return {};
    return local;
}

}  // namespace pelidor
