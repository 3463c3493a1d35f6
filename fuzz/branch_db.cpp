// The branch database file: any bytes in "pelidor-db.json" give a database (an unusable
// file is kept aside as ".bad" and the database starts empty); branch paths, counts and
// placements never hang on odd parent links; a new branch gets an id no branch has; and
// the file written after a change reads back as the same database.

#include "computers/BranchDb.h"
#include "fuzz/FuzzSupport.h"

#include <QFileInfo>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

// The database as one text: branches in file order, then tags and notes by key.
QString Summary(TBranchDb& db, const QStringList& keys)
{
    QString text;
    for (const auto& branch : db.Branches())
        text += QStringLiteral("%1<%2 %3|").arg(branch->Id).arg(branch->ParentId).arg(branch->Name);
    for (const QString& key : keys) {
        TAssetNote note;
        const bool hasNote = db.NoteOf(key, note);
        text += key + QLatin1Char('=') + db.TagsOf(key) + QLatin1Char('/')
                + (hasNote ? note.Tags.join(u',') + QLatin1Char(':') + note.Description : QString()) + QLatin1Char('|');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    const QString path = TBranchDb::FileName();
    fuzz::RemoveFile(path + QStringLiteral(".bad"));
    fuzz::WriteFile(path, input);
    testing::ResetBranchDb();
    TBranchDb& db = BranchDb();

    // The keys the file names, read the way the database reads them.
    QStringList keys;
    JsonValue root;
    if (fuzz::OwnErrorsOnly([&] { root = JsonValue::Parse(input); }) && root.IsObject())
        for (const char16_t* list : {u"asset_branch_tags", u"asset_notes"})
            if (const JsonValue* items = root.Find(list); items && items->IsArray())
                for (int i = 0; i < items->Count() && keys.size() < 32; ++i)
                    if (const JsonValue* key = items->At(i).Find(u"asset_key"))
                        keys.append(key->Text());

    const int count = db.Count();
    if (QFileInfo::exists(path + QStringLiteral(".bad"))) {
        fuzz::Require(count == 0, "an unusable file gives an empty database");
        fuzz::Require(fuzz::ReadFileBytes(path + QStringLiteral(".bad")) == input, "an unusable file is kept aside unchanged");
    }
    fuzz::Require(fuzz::ReadFileBytes(path) == input, "reading never changes the file");

    TBranchVarValues values;
    values.fill(QStringLiteral("Acme"));
    int walked = 0;
    for (const auto& branch : db.Branches()) {
        if (++walked > 64)
            break;
        db.PathText(branch->Id);
        db.DescendantCount(branch->Id);
        db.IsInside(branch->Id, branch->ParentId);
        db.Children(branch->Id);
    }
    db.Children(0);
    db.BranchNames();
    for (const QString& key : keys)
        db.Placements(db.TagsOf(key), values);

    // A change saves the whole database; the new id is one no branch had.
    const QString before = Summary(db, keys);
    qint32 added = 0;
    if (!fuzz::OwnErrorsOnly([&] { added = db.AddBranch(0, QStringLiteral("Fuzz")); }))
        return 0;
    int withId = 0;
    for (const auto& branch : db.Branches())
        withId += branch->Id == added ? 1 : 0;
    fuzz::Require(added > 0 && withId == 1, "a new branch gets an id no other branch has", QString::number(added));
    const QString after = Summary(db, keys);
    QString kept = after;
    kept.remove(QStringLiteral("%1<0 Fuzz|").arg(added));
    fuzz::Require(kept == before, "a new branch changes nothing else", before + QStringLiteral("\n") + after);
    testing::ResetBranchDb();
    fuzz::Require(Summary(BranchDb(), keys) == after, "the database written after a change reads back the same",
                  QString::fromUtf8(fuzz::ReadFileBytes(path).left(2000)));
    return 0;
}
