// The apps list text and the shared-app texts of colleagues: any text reads without an
// error; what is read keeps only entries that meet the list's rules, and its own text
// is JSON that reads back to the same text. A shared item becomes an entry only with
// what it needs to start, and always names its owner.

#include "apps/AppsList.h"
#include "fuzz/FuzzSupport.h"

#include <QSet>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

bool HasTarget(const TAppEntry& e)
{
    return e.Kind == TAppKind::akWebsite ? !e.Url.trimmed().isEmpty() : !e.Exe.trimmed().isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));

    TAppsProfile profile;
    const bool readable = profile.FromText(text);
    fuzz::Require(readable || profile.Entries.isEmpty(), "an unreadable text leaves the list empty");
    QSet<QString> ids;
    for (const TAppEntry& e : profile.Entries) {
        const QString id = e.Id.toLower();
        fuzz::Require(!e.Id.isEmpty() && !ids.contains(id), "every entry has an id of its own", e.Id);
        ids.insert(id);
        if (e.Kind == TAppKind::akProgram || e.Kind == TAppKind::akWebsite)
            fuzz::Require(HasTarget(e), "a program has its file and a website its address", e.Id);
        else
            fuzz::Require(!e.Shared, "only programs and websites are shared", e.Id);
    }
    fuzz::Require(profile.View == QLatin1String("groups") || profile.View == QLatin1String("az"), "the view is known");

    const QString written = profile.ToText();
    fuzz::ParseWritten(written.toUtf8(), "the apps list text");
    TAppsProfile again;
    fuzz::Require(again.FromText(written), "the list's own text is readable", written);
    fuzz::Require(again.ToText() == written, "the list's text reads back to the same text", written);

    const TAppEntry shared = SharedAppEntry(QStringLiteral("1"), text, QString());
    fuzz::Require(shared.Owner == QLatin1String("someone") || shared.Id.isEmpty(), "a shared app names its owner");
    if (!shared.Id.isEmpty()) {
        fuzz::Require(shared.Id == QLatin1String("shared.1") && HasTarget(shared), "a shared app can be started");
        const TAppEntry back = SharedAppEntry(QStringLiteral("1"), SharedAppText(shared), QStringLiteral("someone"));
        fuzz::Require(back.Name == shared.Name && back.Exe == shared.Exe && back.Url == shared.Url &&
                          back.Args == shared.Args && back.Kind == shared.Kind,
                      "a shared app's text reads back to the same app");
    }
    return 0;
}
