/*
 * Saves the page's present filters as a shortcut in a Documents collection. A click fetches the
 * collections, shows them as a menu that folds, and a pick leads to a question for the shortcut's
 * name, whose answer is handed to the Documents page. The collections, their folds and the menu's
 * position stay on the page between showings, so each fold changes that copy and shows the menu
 * again. Menu actions and answers run later, so they hold guarded pointers to the page and do
 * nothing once it is gone.
 */
#include "workbench/computers/ShortcutSave.h"

#include "app/menus/CompAsk.h"
#include "app/EmbeddedPages.h"
#include "app/PageWindow.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "look/AskPanel.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "workbench/computers/ComputersPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace pelidor {

// The cast gives null both for a page that is not there and for one that does not offer shortcuts.
// A pop-out without its own Documents page uses the main window's. Callers must check for null.
IDocsShortcuts* DocsShortcutsOf(TPageWindow& form)
{
    if (auto* docs = dynamic_cast<IDocsShortcuts*>(EmbeddedPage(form, piDocuments)))
        return docs;
    if (form.IsPopOut())
        return dynamic_cast<IDocsShortcuts*>(EmbeddedPage(MainWindowOf(form), piDocuments));
    return nullptr;
}

// ---- the picker's rows ----------------------------------------------------------------------

namespace {

// Depths, Folded and Names may be shorter than Ids: a missing depth counts as 0, a missing fold as
// open and a missing name as empty.
int DepthAt(const TShortcutTargets& targets, int i)
{
    return i < targets.Depths.size() ? targets.Depths[i] : 0;
}

bool FoldedAt(const TShortcutTargets& targets, int i)
{
    return i < targets.Folded.size() && targets.Folded[i];
}

// The collections are listed parent first, so looking at the next entry is enough: with depths 0,
// 1, 1, 0 just the first has children.
bool HasChildren(const TShortcutTargets& targets, int i)
{
    return i + 1 < targets.Ids.size() && DepthAt(targets, i + 1) > DepthAt(targets, i);
}

}  // namespace

// Folded collections hide the deeper entries that follow them. With depths 0, 1, 2, 0 and the
// first folded, entries 1 and 2 are skipped and entry 3, no deeper than the folded one, ends the
// hiding. The rows are then the heading, entries 0 and 3, "New collection...", "Open all" and
// "Fold all".
QList<TPickerRow> SavePickerRows(const TShortcutTargets& targets)
{
    QList<TPickerRow> rows;
    rows << TPickerRow{QStringLiteral("Save a shortcut to these computers in:"), TPickerAction::paNone, -2, 0, -1};
    bool anyChildren = false;
    int hiddenBelow = -1;  // the depth of the folded collection that hides the deeper ones after it
    for (int i = 0; i < targets.Ids.size(); ++i) {
        const int depth = DepthAt(targets, i);
        const bool children = HasChildren(targets, i);
        anyChildren = anyChildren || children;
        if (hiddenBelow >= 0 && depth > hiddenBelow)
            continue;
        hiddenBelow = -1;
        const bool folded = FoldedAt(targets, i);
        if (folded && children)
            hiddenBelow = depth;
        const QString name = i < targets.Names.size() ? targets.Names[i] : QString();
        // The fold mark is 1 for open, 0 for folded and -1 for a collection without children; rows
        // that are no collection have -2. The last value is the index into Ids, which differs from
        // the row number because of the heading and the skipped entries.
        rows << TPickerRow{name, TPickerAction::paCollection, children ? (folded ? 0 : 1) : -1, depth, i};
    }
    rows << TPickerRow{QStringLiteral("New collection..."), TPickerAction::paNewCollection, -2, 0, -1};
    if (anyChildren) {
        rows << TPickerRow{QStringLiteral("Open all"), TPickerAction::paOpenAll, -2, 0, -1};
        rows << TPickerRow{QStringLiteral("Fold all"), TPickerAction::paFoldAll, -2, 0, -1};
    }
    return rows;
}

void SetAllFolded(TShortcutTargets& targets, bool folded)
{
    targets.Folded = QList<bool>(targets.Ids.size(), folded);
}

// Changes the fold of the collection behind a row. Rows without a collection have target -1 and
// give false, as does a row out of range, so the caller does not show the menu again. Folded is
// first filled up to the length of Ids, since it may be shorter.
bool FoldPickerRow(TShortcutTargets& targets, const QList<TPickerRow>& rows, int row)
{
    if (row < 0 || row >= rows.size() || rows[row].Target < 0 || rows[row].Target >= targets.Ids.size())
        return false;
    const int target = rows[row].Target;
    while (targets.Folded.size() < targets.Ids.size())
        targets.Folded << false;
    targets.Folded[target] = !targets.Folded[target];
    return true;
}

// ---- the page's save button -------------------------------------------------------------------

void TComputersPage::SaveFilterClick(QWidget* sender)
{
    IDocsShortcuts* docs = DocsShortcutsOf(FForm);
    if (!docs) {
        FForm.ShowStatus(QStringLiteral("Shortcuts are kept in Documents collections, and the Documents page is not "
                                        "there for this account."),
                         true);
        return;
    }
    // Fetched anew at each click, so folds made in the menu last until the next click on the
    // button.
    FPickTargets = docs->ShortcutTargets();
    // The menu opens at the button's lower left corner, in the window's coordinates; without a
    // sender it opens at a fixed point.
    FPickAt = sender ? QPointF(sender->mapTo(&FForm, QPoint(0, sender->height()))) : QPointF(200, 200);
    ShowSavePicker();
}

// Items, actions, folds and depths run in parallel with the rows, so every row must add one entry
// to each, even the heading with its null action. Otherwise a click would run the action of
// another row.
void TComputersPage::ShowSavePicker()
{
    const QList<TPickerRow> rows = SavePickerRows(FPickTargets);
    QStringList items;
    TMenuActions actions;
    QList<int> folds;
    QList<int> depths;
    QPointer<TComputersPage> self(this);
    for (const TPickerRow& row : rows) {
        items << row.Caption;
        folds << row.Fold;
        depths << row.Depth;
        switch (row.Action) {
        case TPickerAction::paNone:
            actions << nullptr;
            break;
        case TPickerAction::paCollection: {
            // The id itself is captured, not the row's index, so the action does not depend on
            // FPickTargets staying the same.
            const QString id = FPickTargets.Ids[row.Target];
            actions << [self, id] {
                if (self)
                    self->SaveFilterTo(id, QString());
            };
            break;
        }
        case TPickerAction::paNewCollection:
            // Leads to two questions in turn on the same bar: first the collection's name, then
            // the shortcut's. An empty id together with a name stands for a new collection.
            actions << [self] {
                if (self)
                    self->ShowCompAsk(QStringLiteral("Name of the new collection (for example Customers to check):"),
                                      QString(), [self](const QString& name) {
                                          if (self)
                                              self->SaveFilterTo(QString(), name);
                                      });
            };
            break;
        case TPickerAction::paOpenAll:
        case TPickerAction::paFoldAll: {
            const bool folded = row.Action == TPickerAction::paFoldAll;
            actions << [self, folded] {
                if (!self)
                    return;
                SetAllFolded(self->FPickTargets, folded);
                self->ShowSavePicker();
            };
            break;
        }
        }
    }
    ShowFoldMenu(
        FForm, items, actions, folds, depths,
        [self, rows](int row) {
            if (self && FoldPickerRow(self->FPickTargets, rows, row))
                self->ShowSavePicker();
        },
        FPickAt);
}

void TComputersPage::SaveFilterTo(const QString& collectionId, const QString& newCollection)
{
    const QString filterJson = ComputersShortcutJson();  // the state at this moment is what is saved
    // The page's header text is offered as the name, or "Computers" when there is no header or it
    // is empty.
    QString proposed = FComputersHeader ? FComputersHeader->text() : QString();
    if (proposed.isEmpty())
        proposed = QStringLiteral("Computers");
    QPointer<TComputersPage> self(this);
    ShowCompAsk(QStringLiteral("Name of the shortcut (shown in the collection):"), proposed,
                [self, collectionId, newCollection, filterJson](const QString& name) {
                    if (!self)
                        return;
                    TPageWindow& form = self->FForm;
                    // Looked up again instead of kept from the click, since the Documents page may
                    // have gone while the question was open.
                    IDocsShortcuts* docs = DocsShortcutsOf(form);
                    if (!docs)
                        return;
                    // The result is the collection's name for the message; an empty one means that
                    // nothing was saved.
                    const QString collection = docs->SaveShortcut(collectionId, newCollection, name, filterJson);
                    if (!collection.isEmpty())
                        form.ShowStatus(QStringLiteral("Saved the shortcut ") + name.trimmed() +
                                            QStringLiteral(" in the collection ") + collection +
                                            QStringLiteral(". Click it on the Documents page to open these computers "
                                                           "in a new window."),
                                        false);
                    else
                        form.ShowStatus(QStringLiteral("The shortcut could not be saved there (see the Documents page)."),
                                        true);
                });
}

// ---- the ask bar ------------------------------------------------------------------------------

void TComputersPage::BuildCompAsk()
{
    TAskCard* bar = MakeAskPanel(FForm.ZoomRoot());
    bar->setObjectName(QStringLiteral("SaveFilterAsk"));
    // A plain-text label: a "&" in the question shows as it is.
    QLabel* label = NewLabel(bar, QString(), 12, ThemeTextColor(), false);
    label->setObjectName(QStringLiteral("AskQuestion"));
    const TFixedRow askRow = NewFixedRow(bar, ToPixels(30), ToPixels(8));
    QWidget* row = askRow.Row;  // not a structured binding: the button maker captures both
    QHBoxLayout* layout = askRow.Line;
    row->setObjectName(QStringLiteral("AskRow"));
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("AskEdit"));
    edit->setFixedWidth(ToPixels(380));
    edit->setPlaceholderText(QStringLiteral("Type here. Enter: OK. Esc: cancel."));
    edit->setToolTip(QStringLiteral("Type here. Enter: OK. Esc: cancel."));
    layout->addWidget(edit);
    const auto button = [row, layout](const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, row);
        b->setObjectName(caption);
        b->setFixedWidth(ToPixels(MeasureTextWidth(caption, 28, 80, false)));
        b->setToolTip(hint);
        layout->addWidget(b);
        return b;
    };
    QPushButton* ok = button(QStringLiteral("OK"), QStringLiteral("Save"));
    QPushButton* cancel = button(QStringLiteral("Cancel"), QStringLiteral("Close without saving"));
    FitButtonWidths(row);
    // Comes last because it takes the finished controls. ShowCompAsk uses the Bar, Label and Edit
    // of CompAskOf right after this without checking them.
    WireCompAsk(FForm, bar, label, edit, ok, cancel);
}

void TComputersPage::ShowCompAsk(const QString& question, const QString& text,
                                 std::function<void(const QString& text)> action)
{
    // The bar belongs to the window and is built at the first question; later ones reuse it. A new
    // question replaces the action of one that was not answered.
    if (!CompAskOf(FForm).Bar)
        BuildCompAsk();
    TCompAsk& ask = CompAskOf(FForm);
    ask.Done = std::move(action);
    ask.Label->setText(question);
    ask.Edit->setText(text);
    ask.Bar->raise();
    ShowAskPanel(ask.Bar, ask.Label, ask.Edit->parentWidget());
    QPointer<QWidget> bar(ask.Bar);
    QPointer<QLineEdit> edit(ask.Edit);
    // The focus is set once control is back in the event loop, after the code that asked has
    // finished, so a focus change made there does not undo it. The bar may be closed or destroyed
    // by then, hence the guarded pointers and the visibility checks.
    QMetaObject::invokeMethod(
        this,
        [bar, edit] {
            if (bar && bar->isVisible() && edit && edit->isVisible()) {
                edit->setFocus();
                edit->selectAll();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace pelidor
