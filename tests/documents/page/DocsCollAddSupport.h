#pragma once
// A loaded Documents page with one document folder, "Office" at docs/ in the temporary
// folders, and a status line and log that keep every message; builders of references and
// collections for the tests of putting things into collections and favourites.

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsPageFixture.h"
#include "documents/page/collections/DocsCollAdd.h"

#include <QDir>
#include <QFileInfo>

namespace pelidor::test {

inline const QString kOfficeId = QStringLiteral("{0FF1CE00-0000-0000-0000-000000000001}");

inline TDocRef DocRef(const QString& rootId, const QString& relPath, const QString& sheet = {},
                      const QString& cell = {})
{
    TDocRef ref;
    ref.RootId = rootId;
    ref.RelPath = relPath;
    ref.Sheet = sheet;
    ref.Cell = cell;
    return ref;
}

inline TDocCollection Collection(const QString& id, const QString& name, const QString& owner = {},
                                 bool canEdit = false)
{
    return Coll(id, name, {}, owner, canEdit);
}

struct TStatusSeen {
    QString Text;
    bool Problem = false;
};

class DocsCollAddTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        Host.Status = [this](const QString& text, bool problem) { Statuses.append({text, problem}); };
        Host.Dialog = [this](bool open) { Dialogs << open; };
        TDocsPage& page = Loaded();
        TDocRoot root;
        root.Id = kOfficeId;
        root.Name = QStringLiteral("Office");
        root.FullPath = Env.Path(QStringLiteral("docs"));
        page.Profile().Roots = {root};
        QDir().mkpath(root.FullPath);
        auto snapshot = std::make_unique<TDocSnapshot>();
        TFoundRoot found;
        found.Id = root.Id;
        found.Name = root.Name;
        found.Path = root.FullPath;
        snapshot->Roots = {found};
        page.SetOwnSnapshot(MakeSnapshotRef(std::move(snapshot)));
        Statuses.clear();
    }
    void TearDown() override
    {
        DocsPageFixture::TearDown();
        TDocsPage::PickFolderSeam() = OldPickFolder;
        TDocsCollAdd::PickFileSeam() = OldPickFile;
        SetLogPath(QString());
    }

    TDocProfile& Profile() { return Page->Profile(); }
    // A file in the temporary folders, with its folders made.
    QString File(const QString& relative)
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, "text");
        return path;
    }
    QString Folder(const QString& relative)
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(path);
        return path;
    }
    // Adds the collection and answers its index.
    qint32 AddCollection(const TDocCollection& collection)
    {
        Profile().Collections << collection;
        return Profile().Collections.size() - 1;
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last().Text; }
    QStringList StatusTexts() const
    {
        QStringList texts;
        for (const TStatusSeen& seen : Statuses)
            texts << seen.Text;
        return texts;
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }
    // The saved profile text, once every write has ended.
    QString Saved()
    {
        Settle();
        std::lock_guard lock(Store->Lock);
        return Store->Text;
    }

    QList<TStatusSeen> Statuses;
    QList<bool> Dialogs;
    std::function<QString(QWidget*, const QString&)> OldPickFolder = TDocsPage::PickFolderSeam();
    std::function<QString(QWidget*, const QString&)> OldPickFile = TDocsCollAdd::PickFileSeam();
};

}  // namespace pelidor::test
