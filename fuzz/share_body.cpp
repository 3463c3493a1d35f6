// Shared collection bodies from the server: any body is read without an error and keeps
// only what a body may bring (records with an id, web links to http or https, document
// paths that stay inside their folder); merged into the owner's profile it leaves a
// profile whose text reads back the same.

#include "core/Profile.h"
#include "core/SharedCollections.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

const QString kSharedTop = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");

void RequireSafeRef(const TDocRef& ref)
{
    if (!ref.WebUrl.isEmpty())
        fuzz::Require(IsWebLinkAddress(ref.WebUrl), "a received web link is http or https", ref.WebUrl);
    if (!ref.RelPath.isEmpty())
        fuzz::Require(IsContainedRelPath(ref.RelPath), "a received path stays inside its folder", ref.RelPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString body = QString::fromUtf8(fuzz::Bytes(data, size));
    static const QString fixture = [] {
        QFile file(QStringLiteral(PELIDOR_FIXTURES "/profile-full.json"));
        fuzz::Require(file.open(QIODevice::ReadOnly), "the profile fixture can be read");
        return QString::fromUtf8(file.readAll());
    }();

    QList<TDocCollection> collections;
    QList<TDocRoot> roots;
    QList<TChecklist> checklists;
    QList<TDocNote> notes;
    try {
        ReadShareBody(body, QStringLiteral("colleague"), false, collections, roots, checklists, notes);
    } catch (const std::exception& e) {
        fuzz::Require(false, "reading a share body never raises", QString::fromUtf8(e.what()));
    }
    for (const TDocCollection& c : collections) {
        fuzz::Require(!c.Id.isEmpty() && c.Owner == QLatin1String("colleague"), "a received collection has an id and its owner");
        for (const TDocRef& ref : c.Items)
            RequireSafeRef(ref);
    }
    for (const TChecklist& c : checklists)
        fuzz::Require(!c.Id.isEmpty(), "a received checklist has an id");
    for (const TDocNote& note : notes) {
        fuzz::Require(!note.Text.isEmpty() && !note.Ref.RelPath.isEmpty(), "a received note has a text and a path");
        RequireSafeRef(note.Ref);
    }

    TDocProfile profile;
    profile.FromText(fixture);
    try {
        profile.ApplyShareBody(kSharedTop, body);
    } catch (const std::exception& e) {
        fuzz::Require(false, "merging a share body never raises", QString::fromUtf8(e.what()));
    }
    const QString written = profile.ToText();
    TDocProfile again;
    again.FromText(written);
    fuzz::Require(again.ToText() == written, "a merged profile's text reads back the same", written);
    return 0;
}
