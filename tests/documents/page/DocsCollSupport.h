#pragma once
// Builders for tests of shown collections and the Deleted list: items, and a
// page whose one document folder is found in a temporary folder.

#include "documents/index/DocIndex.h"
#include "documents/page/DocsPageFixture.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/reading/DocsSearch.h"

#include <QDir>
#include <QFile>

namespace pelidor::test {

inline TDocRef Doc(const QString& rel, const QString& root = QStringLiteral("{R1}"))
{
    TDocRef ref;
    ref.RootId = root;
    ref.RelPath = rel;
    return ref;
}

inline TDocRef FolderRef(const QString& rel, const QString& root = QStringLiteral("{R1}"))
{
    TDocRef ref = Doc(rel, root);
    ref.IsFolder = true;
    return ref;
}

// A loaded page with the document folder {R1} "Docs" found at <temp>/docs; statuses and
// menus are recorded.
class DocsCollFixture : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        Host.TextMenu = [this](const QStringList& items, const TPageActions& actions, const QPointF&) {
            MenuItems = items;
            MenuActions = actions;
            ++Menus;
        };
        Docs = Env.Path(QStringLiteral("docs"));
        QDir().mkpath(Docs);
        Host.Status = [this](const QString& text, bool problem) {
            Statuses << (problem ? QStringLiteral("!") : QString()) + text;
        };
        TDocsPage& page = Loaded();
        Statuses.clear();
        TDocRoot root;
        root.Id = QStringLiteral("{R1}");
        root.Name = QStringLiteral("Docs");
        root.FullPath = Docs;
        page.Profile().Roots = {root};
        auto snapshot = std::make_unique<TDocSnapshot>();
        TFoundRoot found;
        found.Id = root.Id;
        found.Name = root.Name;
        found.Path = Docs;
        snapshot->Roots = {found};
        page.SetOwnSnapshot(MakeSnapshotRef(std::move(snapshot)));
    }
    // Shows the collection with the id in the main list.
    void Show(const QString& id)
    {
        Page->SetShownCollIndex(Page->Profile().CollectionIndex(id));
        Page->Search().ShowCurrent();
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const TDocRow& row : Page->ListModel().Rows())
            titles << row.Title;
        return titles;
    }
    TDocRow RowTitled(const QString& title) const
    {
        for (const TDocRow& row : Page->ListModel().Rows())
            if (row.Title == title)
                return row;
        ADD_FAILURE() << "no row " << title.toStdString();
        return {};
    }
    QString File(const QString& rel)
    {
        const QString path = Docs + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    QString Docs;
    QStringList Statuses;
    QStringList MenuItems;
    TPageActions MenuActions;
    int Menus = 0;
};

}  // namespace pelidor::test
