#pragma once
// Items shared with every user of the same server: collection trees of the Documents
// page (kind "collection") and apps and web sites of the Apps page ("app", "website").
// The owner lets everybody change an item ("edit") or only use it ("read"). This is the
// client side: the item record, the one normal form of share ids, listing, sharing and
// withdrawing, and the rules of the small label that pages put on shared rows.
// Sharing exists only in server mode; the server calls run on background work.

#include <QList>
#include <QRgb>
#include <QString>

namespace pelidor {

struct TSharedItem {
    QString Id;          // normal form (NormalShareId)
    QString Kind;
    QString Name;
    QString OwnerName;
    bool Mine = false;
    QString Body;        // compact JSON text of "body"; "{}" when the member is missing
    bool CanEdit = false;
    qint32 Version = 0;
    QString UpdatedBy;
    QString UpdatedAt;   // as the server wrote it
    bool Merged = false;
    qint32 Conflicts = 0;
    bool operator==(const TSharedItem&) const = default;
};

class JsonValue;

bool SharingAvailable();
// Trimmed, without "{" and "}", lower case: the form every share id is sent and compared in.
QString NormalShareId(const QString& id);
// One item from an object of the server's answer.
TSharedItem SharedItemFromJson(const JsonValue& object);

// Each raises "Sharing needs the Pelidorion server (Server mode)." outside server mode,
// and the server client's errors otherwise.
QList<TSharedItem> ListSharedItems(const QString& kind);
// Raises "The shared item could not be made." when the body is no JSON object.
void ShareItem(const QString& id, const QString& kind, const QString& name, const QString& body);
TSharedItem ShareItemVersioned(const QString& id, const QString& kind, const QString& name, const QString& body,
                               bool edit, qint32 baseVersion);
// An item the server no longer has counts as withdrawn.
void StopSharingItem(const QString& id);

// ---- the share label ------------------------------------------------------------

// What the label on a shared row looks like; the widget is made from it.
struct TShareBadge {
    QString Text;
    QString FontFamily;  // empty: the label's usual font
    int FontSize = 9;
    int Width = 44;
    int RightMargin = 6;
    QRgb Color = 0;      // the look's accent colour
    QString Hint;
    QString Tag = QStringLiteral("share");
};

// In the current look's accent colour, with the icon font's glyphs when one is installed
// and plain words otherwise (core/LookServices.h). UI thread.
TShareBadge ShareBadgeLook(bool mine, const QString& ownerName, bool edit);

}  // namespace pelidor
