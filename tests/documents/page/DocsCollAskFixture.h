#pragma once
// What the tests of the ask bar and the collection menus share: a shown page over a profile
// of collections, the menus it hands to the window, and the status lines it shows.

#include "documents/page/DocsPage.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DocsPageFixture.h"

namespace pelidor::test {

inline TDocRef DocItem(const QString& rootId, const QString& rel, const QString& sheet = {})
{
    TDocRef ref;
    ref.RootId = rootId;
    ref.RelPath = rel;
    ref.Sheet = sheet;
    return ref;
}

inline TDocRef ChecklistItem(const QString& id)
{
    TDocRef ref;
    ref.ChecklistId = id;
    return ref;
}

class DocsCollAskFixture : public DocsPageFixture {
protected:
    // The root "{R1}" is this folder.
    QString Folder() const { return Env.Path(QStringLiteral("office")); }

    // A loaded, shown page over these collections.
    TDocsPage& PageWith(const QList<TDocCollection>& collections)
    {
        QDir().mkpath(Folder());
        TDocProfile profile;
        TDocRoot root;
        root.Id = QStringLiteral("{R1}");
        root.Name = QStringLiteral("Office");
        root.FullPath = Folder();
        profile.Roots << root;
        profile.Collections = collections;
        Store->Text = profile.ToText();
        Store->Has = true;
        Host.Status = [this](const QString& text, bool problem) {
            Statuses << (problem ? QStringLiteral("! ") : QString()) + text;
        };
        Host.TextMenu = [this](const QStringList& items, const TPageActions& actions, const QPointF&) {
            Menus << items;
            MenuActions << actions;
        };
        TDocsPage& page = Loaded();
        // Colleagues' collections arrive from the server, not from the stored text.
        page.Profile().Collections = collections;
        page.resize(1200, 800);
        page.show();
        QCoreApplication::processEvents();
        return page;
    }
    // Runs the entry of the last menu with this caption; false when there is none.
    bool Choose(const QString& caption)
    {
        if (Menus.isEmpty())
            return false;
        const qsizetype at = Menus.last().indexOf(caption);
        if (at < 0 || !MenuActions.last()[at])
            return false;
        MenuActions.last()[at]();
        return true;
    }
    // The stored profile, after the page's saves have ended.
    TDocProfile Stored()
    {
        Settle();
        TDocProfile profile;
        profile.FromText(Store->Text);
        return profile;
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last(); }

    template <class T>
    T* Child(const QString& name) const
    {
        return Page->findChild<T*>(name);
    }
    QLineEdit* AskEdit() const { return Child<QLineEdit>(QStringLiteral("AskEdit")); }
    QPlainTextEdit* AskMemo() const { return Child<QPlainTextEdit>(QStringLiteral("AskMemo")); }
    QString AskQuestion() const { return Child<QLabel>(QStringLiteral("AskQuestion"))->text(); }
    // A key pressed on the control, as the keyboard would.
    static void Press(QWidget* control, int key, Qt::KeyboardModifiers shift = Qt::NoModifier,
                      const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, shift, text);
        QApplication::sendEvent(control, &down);
    }
    // Answers the open one-line question.
    void Answer(const QString& text)
    {
        AskEdit()->setText(text);
        Press(AskEdit(), Qt::Key_Return);
    }

    QStringList Statuses;
    QList<QStringList> Menus;
    QList<TPageActions> MenuActions;
};

}  // namespace pelidor::test

using pelidor::test::ChecklistItem;
using pelidor::test::Coll;
using pelidor::test::DocItem;
using pelidor::test::DocsCollAskFixture;
