#pragma once
// What the tests of moving and picking collection items share: a shown page over collections
// of documents that exist in the folder {R1}, clicks and keys on the main list, and the item
// names of a collection as stored.

#include "DocsCollAskFixture.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/reading/DocsSearch.h"

#include <QFile>
#include <QListView>
#include <QMouseEvent>

namespace pelidor::test {

// Documents a.txt, b.txt ... as items of {R1}.
inline QList<TDocRef> Docs(const QStringList& names)
{
    QList<TDocRef> refs;
    for (const QString& name : names)
        refs << DocItem(QStringLiteral("{R1}"), name);
    return refs;
}

inline TDocRef WebItem(const QString& id, const QString& url)
{
    TDocRef ref;
    ref.WebId = id;
    ref.WebUrl = url;
    ref.WebName = id;
    return ref;
}

class DocsMoveFixture : public DocsCollAskFixture {
protected:
    // The page over the collections, the first shown, opening on double clicks; every
    // document item's file exists.
    TDocsPage& ShownWith(const QList<TDocCollection>& collections, qint32 shown = 0)
    {
        QDir().mkpath(Folder());
        for (const TDocCollection& c : collections)
            for (const TDocRef& ref : c.Items)
                if (IsPlainFileRef(ref) && !ref.RelPath.startsWith(QLatin1String("gone")))
                    QFile(Folder() + QLatin1Char('/') + ref.RelPath).open(QIODevice::WriteOnly);
        TDocsPage& page = PageWith(collections);
        page.Profile().OpenDoubleClick = true;  // a click picks, it does not open
        page.SetShownCollIndex(shown);
        page.Search().ShowCurrent();
        QCoreApplication::processEvents();
        Statuses.clear();
        return page;
    }
    // The rows' titles as the list shows them.
    QStringList Titles() const
    {
        QStringList titles;
        for (const TDocRow& row : Page->ListModel().Rows())
            titles << row.Title;
        return titles;
    }
    qint32 RowTitled(const QString& title) const { return qint32(Titles().indexOf(title)); }
    QString SelectedTitle() const
    {
        const qint32 row = Page->SelectedRow();
        return row < 0 ? QString() : Page->ListModel().Row(row).Title;
    }
    // The titles of the rows that carry the pick mark.
    QStringList MarkedTitles() const
    {
        QStringList marked;
        for (qint32 row = 0; row < Page->ListModel().Count(); ++row)
            if (Page->ListModel().Picked(row))
                marked << Page->ListModel().Row(row).Title;
        return marked;
    }
    // The items of the collection in the page's profile, by their path (or web address).
    QStringList Items(const QString& id) const
    {
        QStringList names;
        const qint32 c = Page->Profile().CollectionIndex(id);
        if (c >= 0)
            for (const TDocRef& ref : Page->Profile().Collections[c].Items)
                names << (ref.WebId.isEmpty() ? ref.RelPath + (ref.Sheet.isEmpty() ? QString() : "@" + ref.Sheet)
                                              : ref.WebUrl);
        return names;
    }
    // A click with the keys held, released over the middle of the row.
    void ClickRow(qint32 row, Qt::KeyboardModifiers keys = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        QListView* list = Page->Ui().List;
        const QPoint local = list->visualRect(list->model()->index(row, 0)).center();
        const QPoint global = list->viewport()->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(global), button, button, keys);
        QCoreApplication::sendEvent(list->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), button, Qt::NoButton, keys);
        QCoreApplication::sendEvent(list->viewport(), &release);
        QCoreApplication::processEvents();
    }
    // A right press over the middle of the row, as the window hands it on.
    void RightClickRow(qint32 row)
    {
        QListView* list = Page->Ui().List;
        const QPoint local = list->visualRect(list->model()->index(row, 0)).center();
        EXPECT_TRUE(Page->RightClickAt(list->viewport()->mapToGlobal(local)));
        QCoreApplication::processEvents();
    }
    void KeyInSearch(int key, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        Press(Page->Ui().SearchBox, key, keys);
        QCoreApplication::processEvents();
    }
    // The last menu's captions, without blanks at their start.
    QStringList LastMenu() const
    {
        QStringList captions;
        if (!Menus.isEmpty())
            for (const QString& caption : Menus.last())
                captions << caption.trimmed();
        return captions;
    }
    // Runs the entry of the last menu whose trimmed caption is this one.
    bool ChooseTrimmed(const QString& caption)
    {
        const qsizetype at = LastMenu().indexOf(caption);
        if (at < 0 || !MenuActions.last()[at])
            return false;
        MenuActions.last()[at]();
        QCoreApplication::processEvents();
        return true;
    }
};

}  // namespace pelidor::test

using pelidor::test::Docs;
using pelidor::test::DocsMoveFixture;
using pelidor::test::WebItem;
