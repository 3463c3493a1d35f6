#pragma once
// The technician's apps list: the catalogue apps, own programs and websites, games and
// built-in tools added to the Apps page, with their names, groups and hidden marks, the
// favourites, the order of the groups and two view settings. It is kept as one JSON text
// ("pelidor-apps.json"); TAppsProfile reads and writes that text and nothing else (the
// page's store saves it).
//
// Reading forgives: members of the wrong type read as empty, entries that break a rule
// (no id, an id read before, an unknown catalogue key or tool, a program without its
// file, a website without its address) are dropped. FromText tells its caller when a
// non-empty text was no apps list at all, so that the caller does not save an empty list
// over a file it could not read.
//
// An own program or website can be shared with everybody as a small compact JSON text
// (SharedAppText); such a text from someone else becomes an entry with an Owner, which
// the list's own file never holds.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

enum class TAppKind { akCatalog, akProgram, akWebsite, akGame, akTool };

// "catalog", "program", "website", "game", "tool".
QString AppKindText(TAppKind kind);

struct TAppEntry {
    QString Id;     // unique without regard to case: "cat.<key>", "game.<key>", "tool.<key>", "shared.<id>" or a GUID
    TAppKind Kind = TAppKind::akProgram;
    QString Key;    // the catalogue key of a catalogue entry
    QString Name;   // empty: the default name
    QString Group;  // empty: the default group
    QString Exe;    // a program's file
    QString Url;    // a website's address
    QString Args;   // arguments of the program
    bool Hidden = false;
    QDateTime Added;  // local time; invalid when not set
    bool Shared = false;
    QString Owner;  // who shared it (someone else's entry); never written to the file
};

class TAppsProfile {
public:
    QList<TAppEntry> Entries;
    QStringList GroupOrder;
    QStringList Favorites;
    QString View;  // "groups" or "az"
    bool ShowMissing = false;

    TAppsProfile() { Clear(); }

    void Clear();
    // The file text (CR LF line breaks, two blanks per level; no line break at the end).
    QString ToText() const;
    // Replaces the whole content; never raises. False when the text is not empty or blank
    // and is no JSON object: the profile is then cleared but holds nothing of the text.
    bool FromText(const QString& text);

    int IndexOfId(QStringView id) const;
    // The index of the entry "cat." + key, appended first (added now) when there is none.
    int CatalogEntry(const QString& key);
    // The same with the id unchanged, for a game or a built-in tool.
    int GameEntry(const QString& id);
    int ToolEntry(const QString& id);
    bool IsFavorite(QStringView id) const;

private:
    int EnsureEntry(const QString& id, TAppKind kind, const QString& key);
};

// The compact JSON text that shares an own program or website with everybody.
QString SharedAppText(const TAppEntry& entry);
// Someone else's shared item as an entry ("shared." + the item's id); the id stays empty
// when the text is unusable (no JSON object, a program without its file, a website
// without its address).
TAppEntry SharedAppEntry(const QString& itemId, const QString& text, const QString& owner);

// "2025-03-01T14:05:09.123+01:00" (local time, "Z" for a zero offset); empty for an invalid date.
QString IsoDateText(const QDateTime& when);
// The local time of an ISO 8601 text; invalid for an empty or unreadable text.
QDateTime ParseIsoDate(const QString& text);

}  // namespace pelidor
