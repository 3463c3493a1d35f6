#pragma once
// The rules of the folder tree at the left of the Documents page, without widgets: the top
// entries (Quick access from the GTK bookmarks, the cloud places, This PC with the user
// folders and the drives), the nodes with their open, loading and loaded states, the rows
// they make, and what a click on a row does.
//
// A node is known by its key: a group's "#quick" or "#pc", a top folder's path in lower
// case, a node under a group or a parent that key + ">" + its own. The open keys are kept
// in "TreeOpen" (at most 200, joined by "|"); closing an ordinary folder forgets its
// sub-folders so that opening it again reads the disk again, while a group keeps its
// entries. Results of reads are taken only for the generation they were asked in.

#include "core/DocPlaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pelidor {

// Code points of the icon font.
inline constexpr char16_t kGlyphQuick = 0xE734;
inline constexpr char16_t kGlyphFolder = 0xE8B7;
inline constexpr char16_t kGlyphCloud = 0xE753;
inline constexpr char16_t kGlyphPc = 0xE7F4;
inline constexpr char16_t kGlyphDownloads = 0xE896;
inline constexpr char16_t kGlyphRemovable = 0xE88E;
inline constexpr char16_t kGlyphNetwork = 0xE8CE;
inline constexpr char16_t kGlyphOptical = 0xE958;
inline constexpr char16_t kGlyphDisk = 0xEDA2;

inline const QString kQuickKey = QStringLiteral("#quick");
inline const QString kPcKey = QStringLiteral("#pc");
inline const QString kTreeOpenDefault = QStringLiteral("#quick|#pc");
inline constexpr int kTreeOpenMost = 200;
inline constexpr int kQuickMost = 60;
inline constexpr int kSubFoldersMost = 5000;

// One top entry as read on the background thread.
struct TTreeEntry {
    QString Name;
    QString Path;   // empty for a group
    char16_t Glyph = kGlyphFolder;
    bool Group = false;
    int Level = 0;  // 1: under the last group
    QString Key;
    bool operator==(const TTreeEntry&) const = default;
};

// The path without a trailing "/" (but "/" itself) in lower case.
QString TreePathKey(const QString& path);

// What the top entries are made of; TreeTopSources() reads them from this computer.
struct TTreeUserFolder {
    QString Name;
    QString Path;  // empty or no folder: left out
    char16_t Glyph = kGlyphFolder;
};
struct TTreeTopSources {
    QStringList Quick;                  // Quick access folders, in order
    QList<TFoundKind> Clouds;           // Dropbox, Dropbox (business), OneDrive, OneDrive (work)
    QList<TTreeUserFolder> UserFolders; // Desktop, Documents, Downloads, Music, Pictures, Videos
    QList<TVolumeEntry> Volumes;
};
TTreeTopSources TreeTopSources();
QList<TTreeEntry> BuildTopEntries(const TTreeTopSources& sources);

// The local folders of a GTK bookmarks file ("file://" addresses, each with an optional
// name after a blank), their "." and ".." steps resolved, in order, each once, at most
// `most`; exists says which are folders.
QStringList GtkBookmarkFolders(const QByteArray& text, int most,
                               const std::function<bool(const QString&)>& exists);
// The row of a drive: its label or the name of its kind, and its mount point in brackets;
// false for a volume that is no drive.
bool DriveEntry(const TVolumeEntry& volume, TTreeEntry& entry);
// The sub-folders of a folder, hidden ones (a name starting with ".") left out, at most
// kSubFoldersMost, sorted by name without regard to case; full paths.
QStringList SubFolders(const QString& path);

// "TreeOpen": the stored text's keys (the default when nothing is stored) and the text
// that keeps them (the first 200; "|" when none is open, so that it does not read as the
// default).
QStringList ReadOpenKeys(const QString& stored);
QString OpenKeysText(const QStringList& keys);

struct TFolderNode {
    QString Name, Path, Key, PathKey;
    char16_t Glyph = kGlyphFolder;
    bool Group = false;
    int Depth = 0;
    bool Expanded = false;
    bool Loaded = false;
    bool Loading = false;
    std::vector<std::unique_ptr<TFolderNode>> Kids;
};

// One visible row of the tree.
struct TTreeRow {
    TFolderNode* Node = nullptr;
    QString Arrow;  // "▾", "▸", "…" or empty
};

// What a left click on a row does.
enum class TTreeClick { Nothing, Toggle, ToggleAndSelect, Pick };
// x: the click's x in the row; second: the same key clicked within 499 ms.
TTreeClick TreeClickOf(const TFolderNode& node, double x, bool second);
// The right end of a row's arrow zone.
inline double TreeArrowZone(int depth) { return depth * 14 + 20; }

// The nodes of the tree and its open keys. Reads are asked for through loads: the keys
// of the nodes whose sub-folders must be read now.
class TFolderTreeState {
public:
    explicit TFolderTreeState(const QStringList& openKeys) : FOpen(openKeys) {}

    // New top nodes from the entries; open ones are opened again (their keys come in loads).
    void SetTops(const QList<TTreeEntry>& entries, QStringList& loads);
    // Opens or closes a node; a node to read comes in loads.
    void SetExpanded(TFolderNode& node, bool open, QStringList& loads);
    // The sub-folders of the node with that key, when it is still being read.
    bool SetKids(const QString& key, const QStringList& folders, QStringList& loads);
    TFolderNode* Find(const QString& key) const;
    // Depth first: a node, then its children when it is open.
    QList<TTreeRow> Rows() const;
    const QStringList& OpenKeys() const { return FOpen; }
    bool IsOpen(const QString& key) const { return FOpen.contains(key); }
    bool HasTops() const { return !FTops.empty(); }

private:
    std::vector<std::unique_ptr<TFolderNode>> FTops;
    QStringList FOpen;  // in the order they were opened
};

}  // namespace pelidor
