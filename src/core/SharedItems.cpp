/*
 * Carries shared items to and from the server and works out the look of the label on shared rows.
 * A call that reaches the server makes its own client through SharingApi, puts an item's id into
 * the form of NormalShareId, and reads returned items with SharedItemFromJson. Sharing builds its
 * request with ShareRequest before it asks for a client, so a bad body is refused before anything
 * is sent. ShareBadgeLook stands apart and makes no request.
 */
#include "core/SharedItems.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/ServerState.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <memory>

namespace pelidor {

namespace {

// The link is read anew for every client, so a call uses the address and token in force when it
// starts. The caller owns the client.
std::unique_ptr<TPelidorApi> SharingApi()
{
    const TServerLink link = GetServerLink();
    if (!link.Active)
        throw Exception(QStringLiteral("Sharing needs the Pelidorion server (Server mode)."));
    return std::make_unique<TPelidorApi>(link.Url, link.Token);
}

JsonValue ShareRequest(const QString& kind, const QString& name, const QString& body)
{
    JsonValue parsed;
    try {
        parsed = JsonValue::Parse(body);
    } catch (const EJsonError&) {
        parsed = JsonValue();
    }
    // Text that parses to something else, such as "[1]", is refused with the same message as text
    // that does not parse. The parsed value goes into the request as a nested object, not as a
    // quoted string.
    if (!parsed.IsObject())
        throw Exception(QStringLiteral("The shared item could not be made."));
    JsonValue request = JsonValue::Object();
    request.Add(QStringLiteral("kind"), JsonValue::String(kind));
    request.Add(QStringLiteral("name"), JsonValue::String(name));
    request.Add(QStringLiteral("body"), std::move(parsed));
    return request;
}

}  // namespace

bool SharingAvailable()
{
    return GetServerLink().Active;
}

// For example " {AB-12} " becomes "ab-12".
QString NormalShareId(const QString& id)
{
    QString out = TrimText(id);
    out.remove(QLatin1Char('{'));
    out.remove(QLatin1Char('}'));
    return out.toLower();
}

TSharedItem SharedItemFromJson(const JsonValue& object)
{
    TSharedItem item;
    item.Id = NormalShareId(JStr(object, u"id"));
    item.Kind = JStr(object, u"kind");
    item.Name = JStr(object, u"name");
    item.OwnerName = JStr(object, u"owner_name");
    item.Mine = JBool(object, u"mine");
    // Find is called on an object alone; for any other value the pointer stays null and the body
    // becomes "{}".
    const JsonValue* body = object.IsObject() ? object.Find(u"body") : nullptr;
    item.Body = body ? body->ToCompactText() : QStringLiteral("{}");
    // Whatever is not "edit" in some letter case, a missing mode included, leaves the item
    // read-only.
    item.CanEdit = JStr(object, u"mode").compare(QLatin1String("edit"), Qt::CaseInsensitive) == 0;
    item.Version = JInt(object, u"version");
    item.UpdatedBy = JStr(object, u"updated_by_name");
    item.UpdatedAt = JStr(object, u"updated_at");
    item.Merged = JBool(object, u"merged");
    const JsonValue* conflicts = JArr(object, u"conflicts");
    item.Conflicts = conflicts ? conflicts->Count() : 0;
    return item;
}

QList<TSharedItem> ListSharedItems(const QString& kind)
{
    QList<TSharedItem> out;
    const std::unique_ptr<TPelidorApi> api = SharingApi();
    const JsonValue answer = api->GetShared(kind);
    // An answer without an "items" array gives an empty list, and members that are no objects are
    // skipped.
    if (const JsonValue* items = JArr(answer, u"items")) {
        for (int i = 0; i < items->Count(); ++i) {
            if (items->At(i).IsObject())
                out.append(SharedItemFromJson(items->At(i)));
        }
    }
    return out;
}

void ShareItem(const QString& id, const QString& kind, const QString& name, const QString& body)
{
    const JsonValue request = ShareRequest(kind, name, body);
    const std::unique_ptr<TPelidorApi> api = SharingApi();
    api->PutShared(NormalShareId(id), request.ToCompactText());
}

TSharedItem ShareItemVersioned(const QString& id, const QString& kind, const QString& name, const QString& body,
                               bool edit, qint32 baseVersion)
{
    JsonValue request = ShareRequest(kind, name, body);
    request.Add(QStringLiteral("mode"), JsonValue::String(edit ? QStringLiteral("edit") : QStringLiteral("read")));
    // A base version of 0 or less is left out of the request instead of being sent as a number.
    if (baseVersion > 0)
        request.Add(QStringLiteral("base_version"), JsonValue::Number(qint64(baseVersion)));
    const std::unique_ptr<TPelidorApi> api = SharingApi();
    const JsonValue answer = api->PutShared(NormalShareId(id), request.ToCompactText());
    // The record comes from the server's answer, so Version, Merged and Conflicts are what the
    // server reports and not what was sent.
    return SharedItemFromJson(answer);
}

void StopSharingItem(const QString& id)
{
    const std::unique_ptr<TPelidorApi> api = SharingApi();
    try {
        api->StopSharing(NormalShareId(id));
    } catch (const EPelidorApi& e) {
        // 404 means the item is already gone, which is the result wanted here. Other statuses go
        // on to the caller.
        if (e.StatusCode != 404)
            throw;
    }
}

TShareBadge ShareBadgeLook(bool mine, const QString& ownerName, bool edit)
{
    TShareBadge badge;
    badge.Color = ThemeAccentColor();
    const QString iconFont = IconFontName();
    if (!iconFont.isEmpty()) {
        badge.FontFamily = iconFont;
        badge.FontSize = 14;
        badge.Width = 22;
        badge.Text = mine ? QString(QChar(0xE72D)) : QString(QChar(0xE716));
        // The edit mark is a second glyph, so the width grows from 22 to 38; with words it grows
        // from 44 to 66. Text and width must change together.
        if (edit) {
            badge.Text += QChar(0xE70F);
            badge.Width = 38;
        }
    } else {
        badge.FontSize = 9;
        badge.Width = 44;
        badge.Text = mine ? QStringLiteral("sharing") : QStringLiteral("shared");
        if (edit) {
            badge.Text += QStringLiteral(", edit");
            badge.Width = 66;
        }
    }
    // The case with both flags comes first, because the plain test for mine below would also take
    // it and show the wrong rights.
    if (mine && edit)
        badge.Hint = QStringLiteral(
            "You share this with everybody, and everybody can change what is in it. Only you can rename it, delete it "
            "or stop sharing it.");
    else if (mine)
        badge.Hint = QStringLiteral("You share this with everybody. Only you can change it.");
    else if (edit)
        badge.Hint = QStringLiteral("Shared by ") + ownerName + QStringLiteral(". Everybody can change what is in it; only ")
                     + ownerName + QStringLiteral(" can rename it, delete it or stop sharing it.");
    else
        badge.Hint = QStringLiteral("Shared by ") + ownerName + QStringLiteral(". You can use it; only ") + ownerName
                     + QStringLiteral(" can change it.");
    return badge;
}

}  // namespace pelidor
