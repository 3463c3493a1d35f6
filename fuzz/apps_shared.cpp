// The server's list of shared items as the Apps page reads it: any answer reads without an
// error; only colleagues' programs with their file and websites with an http or https
// address become apps, each once, named "shared." + the item's id and with an owner. Copied
// into the own list and shared, they are all sent once, and a second publishing sends nothing.

#include "apps/page/AppsShareRules.h"
#include "core/Basics.h"
#include "core/SharedCollections.h"
#include "core/SharedItems.h"
#include "fuzz/FuzzSupport.h"

#include <QDateTime>
#include <QSet>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue answer;
    try {
        answer = JsonValue::Parse(QString::fromUtf8(fuzz::Bytes(data, size)));
    } catch (const EJsonError&) {
        return 0;
    }
    QList<TSharedItem> items;
    if (const JsonValue* list = JArr(answer, u"items"))
        for (int i = 0; i < list->Count(); ++i)
            if (list->At(i).IsObject())
                items << SharedItemFromJson(list->At(i));

    const TSharedAppsRead read = ReadSharedApps(items);
    QSet<QString> ids;
    TAppsProfile profile;
    for (const TAppEntry& app : read.Foreign) {
        fuzz::Require(app.Id.startsWith(QLatin1String("shared.")) && !ids.contains(app.Id.toLower()),
                      "a colleague's app has an id of its own", app.Id);
        ids.insert(app.Id.toLower());
        fuzz::Require(!app.Owner.isEmpty(), "a colleague's app names its owner", app.Id);
        if (app.Kind == TAppKind::akWebsite)
            fuzz::Require(IsWebLinkAddress(app.Url.trimmed()), "a colleague's website is http or https", app.Url);
        else
            fuzz::Require(app.Kind == TAppKind::akProgram && !app.Exe.trimmed().isEmpty(),
                          "a colleague's program has its file", app.Id);
        TAppEntry copy = OwnCopyOf(app, QStringLiteral("{%1}").arg(profile.Entries.size()), QDateTime());
        copy.Shared = true;
        profile.Entries << copy;
    }

    QHash<QString, QString> published;
    for (const QString& id : read.Mine)
        published.insert(id, QString());
    const TShareRound round = PlanShareRound(profile, published);
    fuzz::Require(round.Puts.size() == profile.Entries.size(), "every own shared app is sent once");
    fuzz::Require(published.size() == profile.Entries.size(), "the published texts are those of the list");
    fuzz::Require(PlanShareRound(profile, published).IsEmpty(), "a second publishing sends nothing");
    return 0;
}
