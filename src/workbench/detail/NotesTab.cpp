/*
 * Works out where a computer's branch tags place it, what to suggest and how to correct them, and
 * saves tags and description. The free functions take plain text and the branch database; the
 * panel methods read the controls, call them and show the result. After an edit,
 * RefreshBranchPlacement compares the box with FPanel.FShownBranchTags to tell saved text from
 * unsaved. Fix depends on order: FixClick keeps a proposal, FixUseClick makes its branches before
 * saving the tags, and UndoFixClick restores the tags before deleting branches.
 */
#include "workbench/detail/NotesTab.h"

#include "app/PageWindow.h"
#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Async.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "workbench/detail/DetailPanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// Both arrays are read with the same index, so a new variable needs its name and its text at the
// same place in each.
const char* const kVarNames[BranchVarCount] = {"Customer", "FormFactor", "Manufacturer", "Model"};
const char* const kVarTexts[BranchVarCount] = {"the computer's customer", "its form factor (Desktop, Laptop...)",
                                               "its manufacturer", "its model"};

QString VarTag(int index)
{
    return QStringLiteral("[%") + QLatin1String(kVarNames[index]) + QStringLiteral("%]");
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Qt reads a single "&" in a button's caption as a mnemonic mark.
QString DoubledAmpersands(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The place of the last tag separator (";" or a line break); -1 when none.
qsizetype LastTagBreak(const QString& text)
{
    // A missing separator counts as -1, so the result is -1 when none is found. Callers add 1 and
    // then start at 0, which takes the whole text as one tag.
    return std::max({text.lastIndexOf(u';'), text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r')});
}

// The place of the last ":" or ">"; -1 when none.
qsizetype LastPartBreak(const QString& text)
{
    return std::max(text.lastIndexOf(u':'), text.lastIndexOf(u'>'));
}

// Branch tags one per line as the text box holds them.
QString BoxLines(const QString& text)
{
    // The edit box returns line breaks as a single "\n". With CR LF left in, comparing the stored
    // tags with the box would find a difference in equal text.
    QString s = BranchTagsToLines(text);
    return s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The text without the blank lines at its start and end.
QString TrimBlankEdgeLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Lines of blanks count as empty here, but blank lines between text stay, and so does the
    // indent of the first line: "\n  a\n\nb\n" becomes "  a\n\nb".
    while (!lines.isEmpty() && TrimText(lines.first()).isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && TrimText(lines.last()).isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// ---- placement ----------------------------------------------------------------------------------

QString FirstUnplacedTagProblem(TBranchDb& db, const QString& text, const JsonValue* record)
{
    const TBranchVarValues values = BranchVarValuesOf(record);
    for (const TBranchTag& tag : ParseBranchTags(text)) {
        // Tags are looked up one at a time, so that a tag without a place is not hidden by another
        // tag that has one, and the message can quote it.
        const QString normal = BranchTagText(tag);
        if (db.Placements(normal, values).isEmpty())
            return Quoted(normal) + QStringLiteral(" matches no branch. Write it top down like ") +
                   QStringLiteral("the tree, with > between the parts; the last part is the branch the computer ") +
                   QStringLiteral("goes in. Press Fix... and Pelidorion guesses what you meant.");
    }
    return {};
}

QString FirstOldFormTag(TBranchDb& db, const QString& text, const JsonValue* record)
{
    const TBranchVarValues values = BranchVarValuesOf(record);
    for (const TBranchTag& tag : ParseBranchTags(text)) {
        // Tags already top down, and tags without selectors, need no rewrite. The others are
        // compared in their normal form, so the user's own spacing does not make a tag look old.
        if (tag.TopDown || tag.Selectors.isEmpty())
            continue;
        const QString normal = BranchTagText(tag);
        if (db.AsTopDown(normal, values) != normal)
            return normal;
    }
    return {};
}

TPlacementView BranchPlacementView(TBranchDb& db, const QString& text, const JsonValue* record,
                                   const QString& shownTags)
{
    TPlacementView view;
    view.Problem = FirstUnplacedTagProblem(db, text, record);
    // The old form is looked for after all tags have found a place, so the view carries one
    // problem at a time, the unplaced tag first.
    if (view.Problem.isEmpty()) {
        const QString old = FirstOldFormTag(db, text, record);
        if (!old.isEmpty())
            view.Problem = Quoted(old) + QStringLiteral(" is in the old form, read from the right. Fix... writes it ") +
                           QStringLiteral("top down like the tree.");
    }
    QStringList lines;
    if (TrimText(text).isEmpty()) {
        lines << QStringLiteral("In no branch yet.");
    } else {
        const QList<qint32> placements = db.Placements(text, BranchVarValuesOf(record));
        if (placements.isEmpty())
            lines << QStringLiteral("Placed in: nothing yet.");
        for (qsizetype i = 0; i < placements.size(); ++i)
            lines << (i == 0 ? QStringLiteral("Placed in: ") : QString(17, QLatin1Char(' '))) +
                         db.PathText(placements[i]);
    }
    if (!view.Problem.isEmpty())
        lines << view.Problem;
    // Both texts are compared as one line, so tags on separate lines in the box are not taken for
    // a change against the same tags with semicolons.
    if (BranchTagsToLine(text) != BranchTagsToLine(shownTags))
        lines << QStringLiteral("(not saved yet: press Save or Ctrl+Enter)");
    view.Text = lines.join(QLatin1Char('\n'));
    return view;
}

// ---- suggestions and the Pick list ------------------------------------------------------------------

QString TypedFragment(const QString& text)
{
    // "Lab; Customers > Ma" gives the tag " Customers > Ma" and then the fragment "Ma". Text that
    // ends in a separator gives an empty fragment.
    const QString tag = text.mid(LastTagBreak(text) + 1);
    return TrimText(QStringView(tag).mid(LastPartBreak(tag) + 1));
}

QStringList BranchSuggestions(TBranchDb& db, const QString& text)
{
    const QString tag = text.mid(LastTagBreak(text) + 1);
    const QString fragment = TypedFragment(text);
    QStringList variables;
    for (int i = 0; i < BranchVarCount; ++i)
        variables << VarTag(i);
    const QStringList names = db.BranchNames();
    // The order matters because the list stops at four. Straight after ">" the fragment is empty
    // and matches everything, so variables fill the four places; at the start of a tag the branch
    // names come first.
    const QStringList candidates = LastPartBreak(tag) >= 0 ? variables + names : names + variables;
    const QString wanted = fragment.toLower();
    QStringList chosen;
    for (const QString& candidate : candidates) {
        if (chosen.size() == 4)
            break;
        // The fragment may match anywhere in a name, in any letter case: "off" finds
        // "Main-Office". A name already typed in full is passed over, as a click on it would add
        // nothing.
        if (!wanted.isEmpty() && !candidate.toLower().contains(wanted))
            continue;
        if (candidate.compare(fragment, Qt::CaseInsensitive) == 0)
            continue;
        chosen << candidate;
    }
    return chosen;
}

QString InsertSuggestion(const QString& text, const QString& name)
{
    const qsizetype cut = LastTagBreak(text);
    QString head = text.left(cut + 1);
    QString tail = text.mid(cut + 1);
    const qsizetype part = LastPartBreak(tail);
    // The tail includes the blank after ";", so replacing it loses that blank and the head gets it
    // back: "Lab; ma" becomes "Lab; Main-Office". With a part break the earlier parts stay:
    // "Customers > ma" becomes "Customers > Main-Office". After ":" no blank is added.
    if (part < 0) {
        if (head.endsWith(QLatin1Char(';')))
            head += QLatin1Char(' ');
        tail = name;
    } else if (tail[part] == QLatin1Char('>')) {
        tail = tail.left(part + 1) + QLatin1Char(' ') + name;
    } else {
        tail = tail.left(part + 1) + name;
    }
    return head + tail;
}

QList<TPickRow> BranchPickRows(TBranchDb& db)
{
    QList<TPickRow> rows;
    for (int i = 0; i < BranchVarCount; ++i)
        rows.append({VarTag(i) + QStringLiteral("   ") + QLatin1String(kVarTexts[i]), VarTag(i)});
    for (const QString& name : db.BranchNames())
        rows.append({name + QStringLiteral("   (branch)"), name});
    return rows;
}

QString InsertPicked(const QString& text, int pos, const QString& name, int& caret)
{
    // FPickPos starts at -1, and the text can have become shorter since the list opened; in both
    // cases the name goes to the end.
    if (pos < 0 || pos > text.size())
        pos = int(text.size());
    // This shortened copy serves to choose the separator; the result is built from the untouched
    // text. A caret at the start of a line begins a new tag, so the copy is emptied and no ">" is
    // put in front.
    QString before = text.left(pos);
    while (before.endsWith(QLatin1Char(' ')) || before.endsWith(QLatin1Char('\t')))
        before.chop(1);
    if (before.endsWith(QLatin1Char('\n')) || before.endsWith(QLatin1Char('\r')))
        before.clear();
    QString inserted;
    if (before.isEmpty() || before.endsWith(QLatin1Char(':')))
        inserted = name;
    else if (before.endsWith(QLatin1Char(';')) || before.endsWith(QLatin1Char('>')))
        inserted = QLatin1Char(' ') + name;
    else
        inserted = QStringLiteral(" > ") + name;
    // Picking Main at position 9 of "Customers" inserts " > Main", 7 characters, so the caret
    // lands at 16.
    caret = pos + int(inserted.size());
    return text.left(pos) + inserted + text.mid(pos);
}

// ---- Fix -------------------------------------------------------------------------------------------------

TFixProposal ProposeBranchFix(TBranchDb& db, const QString& text, const JsonValue* record)
{
    // A tag that places is at most rewritten top down; one that does not is replaced by a guess. A
    // tag without a guess still goes into the line unchanged, so accepting the proposal drops no
    // tag.
    TFixProposal fix;
    const TBranchVarValues values = BranchVarValuesOf(record);
    QStringList line;
    QStringList noGuess;
    QString notes;
    bool changed = false;
    bool rewritten = false;
    for (const TBranchTag& tag : ParseBranchTags(text)) {
        QString t = BranchTagText(tag);
        if (!db.Placements(t, values).isEmpty()) {
            const QString r = db.AsTopDown(t, values);
            if (r != t) {
                t = r;
                changed = true;
                rewritten = true;
            }
        } else {
            const TTagGuess guess = db.GuessTag(t, values);
            if (!guess.Tag.isEmpty()) {
                t = guess.Tag;
                changed = true;
                if (!guess.Spelling.isEmpty())
                    notes += QStringLiteral(" Spelling: ") + guess.Spelling + QLatin1Char('.');
                // Two tags can ask for the same new branch. It is planned once per parent and
                // name, ignoring ASCII letter case, and the two lists grow together because
                // FixUseClick reads them by the same index.
                bool planned = false;
                for (qsizetype i = 0; i < fix.NewNames.size() && !planned; ++i)
                    planned = fix.NewParents[i] == guess.NewParent && SameTextAscii(fix.NewNames[i], guess.NewName);
                if (!guess.NewName.isEmpty() && !planned) {
                    fix.NewNames << guess.NewName;
                    fix.NewParents << guess.NewParent;
                    notes += QStringLiteral(" There is no branch ") + Quoted(guess.NewName) +
                             QStringLiteral(" yet: it is made ") +
                             (guess.NewParent != 0 ? QStringLiteral("under ") + db.PathText(guess.NewParent)
                                                   : QStringLiteral("at the top of the tree")) +
                             QLatin1Char('.');
                }
            } else {
                noGuess << Quoted(t);
            }
        }
        line << t;
    }
    const QString noGuessText = noGuess.join(QStringLiteral(", "));
    QStringList message;
    if (changed) {
        fix.Line = line.join(QStringLiteral("; "));
        message << QStringLiteral("Did you mean:  ") + fix.Line;
        // The resulting places can be shown here when no branch has to be made first; a planned
        // branch is not in the tree yet, so its path could not be looked up.
        if (fix.NewNames.isEmpty()) {
            QStringList paths;
            for (const qint32 id : db.Placements(fix.Line, values))
                paths << db.PathText(id);
            if (!paths.isEmpty())
                message << QStringLiteral("This puts the computer in: ") + paths.join(QStringLiteral(";  ")) +
                               QLatin1Char('.');
        }
        if (rewritten)
            notes += QStringLiteral(" Written top down, like the tree.");
        if (!notes.isEmpty())
            message << TrimText(notes);
        if (!noGuessText.isEmpty())
            message << QStringLiteral("Still no guess for ") + noGuessText + QLatin1Char('.');
    } else {
        message << QStringLiteral("Could not guess what ") + noGuessText +
                       QStringLiteral(" was meant to be. Write the path top down ") +
                       QStringLiteral("like the tree, with > between the parts and the branch the computer goes in "
                                      "last, ") +
                       QStringLiteral("for example Customers > [%Customer%] > Main-Office. Pick ") +
                       QStringLiteral("\u25BE") + QStringLiteral(" lists the branch names.");
    }
    fix.Message = message.join(QLatin1Char('\n'));
    return fix;
}

bool BranchInUse(qint32 id)
{
    const JsonValue* computers = ComputerStore().Computers();
    TBranchDb& db = BranchDb();
    for (int i = 0; computers && i < computers->Count(); ++i) {
        // Tags are resolved with the values of their own record, because a tag with [%Customer%]
        // can lead to a different branch for each computer. The scan ends at the first hit, but a
        // free branch costs a pass over the whole list.
        const JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        const QString tags = JStr(record, u"branch_tags");
        if (!TrimText(tags).isEmpty() && db.Placements(tags, BranchVarValuesOf(&record)).contains(id))
            return true;
    }
    return false;
}

// ---- the tab on a panel ------------------------------------------------------------------------------------

const JsonValue* TNotesTab::Record() const
{
    // The record is looked up anew at each call and not kept, since the computer can leave the
    // list between two clicks. Callers check for null before they act.
    return FPanel.FId != 0 ? ComputerStore().Find(FPanel.FId) : nullptr;
}

void TNotesTab::SaveNotesClick()
{
    const JsonValue* record = Record();
    if (!record)
        return;
    // The answer of the API call arrives later, when the panel may show another computer, so the
    // id is kept by value along with the tags and description.
    const int id = FPanel.FId;
    const QStringList tags = SplitTags(FPanel.FTagsEdit->text());
    const QString description = TrimBlankEdgeLines(FPanel.FDescMemo->toPlainText());
    // A computer with a syncro id is saved through the API and the store is updated after success;
    // any other computer is saved directly in the store on this PC.
    if (HasSyncroId(*record)) {
        const TAppSettings* settings = FPanel.FSettings ? FPanel.FSettings : ProcessSettings();
        if (!settings)
            return;
        JsonValue list = JsonValue::Array();
        for (const QString& tag : tags)
            list.Append(JsonValue::String(tag));
        JsonValue body = JsonValue::Object();
        body.Add(QStringLiteral("tags"), std::move(list));
        body.Add(QStringLiteral("description"), JsonValue::String(description));
        const QString text = QString::fromUtf8(body.ToCompact());
        RunApi(
            *settings, FPanel.FAlive,
            [id, text](TPelidorApi& api) -> std::optional<JsonValue> { return api.SaveNotes(id, text); },
            [this, id, tags, description](JsonValue*) {
                ComputerStore().ApplyNotes(id, tags, description);
                // The store gets the new notes for the saved computer in any case; the panel is
                // redrawn when it still shows that computer.
                if (FPanel.FId == id)
                    FPanel.Redraw(true);
                FPanel.Status(QStringLiteral("Saved tags and description"), false);
            },
            FPanel.FStatus);
        return;
    }
    try {
        ComputerStore().SaveLocalNotes(id, tags, description);
        FPanel.Redraw(true);
        FPanel.Status(QStringLiteral("Saved tags and description on this PC"), false);
    } catch (const std::exception& e) {
        FPanel.Status(QStringLiteral("Could not save the tags and description: ") + ExceptionClassName(e), true);
    }
}

bool TNotesTab::SaveBranchTags()
{
    if (!Record())
        return false;
    const QString line = BranchTagsToLine(FPanel.FBranchEdit->toPlainText());
    const QString shownBefore = FPanel.FShownBranchTags;
    // Taken before the store is told, so that the redraw its notice starts counts the
    // box as saved and shows what the store keeps.
    FPanel.FShownBranchTags = BoxLines(line);
    try {
        ComputerStore().SetBranchTags(FPanel.FId, line);
        // The store's own form of the tags is read back and shown. The box is set just when it
        // differs, because setPlainText moves the caret to the start and clears the box's undo
        // history.
        const QString stored = BoxLines(JStr(Record(), u"branch_tags"));
        if (FPanel.FBranchEdit->toPlainText() != stored)
            FPanel.FBranchEdit->setPlainText(stored);
        FPanel.FShownBranchTags = stored;
        RefreshBranchPlacement();
        FPanel.Status(QStringLiteral("Saved branch tags"), false);
        return true;
    } catch (const std::exception& e) {
        // The box keeps the typed tags and says they are not saved.
        FPanel.FShownBranchTags = shownBefore;
        RefreshBranchPlacement();
        FPanel.Status(QStringLiteral("Could not save the branch tags: ") + ExceptionClassName(e), true);
        return false;
    }
}

bool TNotesTab::BranchEditKeyDown(QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. The key counts as taken even
    // when saving fails, and the status line then tells why.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        SaveBranchTags();
        return true;
    }
    return false;
}

void TNotesTab::BranchEditChanging()
{
    // The proposal was worked out from the text before this edit, so it closes instead of offering
    // to overwrite what was typed since.
    if (!FPanel.FFixBox->isHidden())
        FPanel.ShowFixBox(false);
    RefreshBranchPlacement();
}

void TNotesTab::RefreshBranchPlacement()
{
    const JsonValue* record = Record();
    if (!record)
        return;
    const QString text = FPanel.FBranchEdit->toPlainText();
    const TPlacementView view = BranchPlacementView(BranchDb(), text, record, FPanel.FShownBranchTags);
    FPanel.FBranchFixButton->setVisible(!view.Problem.isEmpty());
    if (!FPanel.FBranchUndoButton->isHidden()) {
        // Undo fix stays while the box holds the applied line or the saved tags, and goes once the
        // user types something else. FixUseClick sets FUndoApplied after its save and then sets
        // the button's visibility itself, so a refresh during the save does not decide it.
        const QString line = BranchTagsToLine(text);
        if (line != BranchTagsToLine(FUndoApplied) && line != BranchTagsToLine(FPanel.FShownBranchTags))
            FPanel.FBranchUndoButton->hide();
    }
    if (FPanel.FBranchPlaced->text() != view.Text)
        FPanel.FBranchPlaced->setText(view.Text);
    RefreshSuggestions(text);
}

void TNotesTab::RefreshSuggestions(const QString& text)
{
    const QStringList names = BranchSuggestions(BranchDb(), text);
    const int rowWidth = FPanel.FSuggestRow->width();
    for (int i = 0; i < int(FPanel.FBranchSuggest.size()); ++i) {
        QPushButton* button = FPanel.FBranchSuggest[size_t(i)];
        // The buttons are a fixed set that is reused; those beyond the number of names are hidden,
        // not deleted.
        if (i >= names.size()) {
            button->hide();
            continue;
        }
        const QString& name = names[i];
        const QString caption = DoubledAmpersands(name);
        int width = int(std::lround(MeasureTextWidth(caption, 16, 7 * int(name.size()) + 16, false)));
        // A row of 60 or less is not used as a limit, so a row without a width yet does not
        // squeeze the buttons. A caption of 300 is cut to 240 in a row of 240 but stays 300 in a
        // row of 0.
        if (rowWidth > 60)
            width = std::min(width, rowWidth);
        if (button->text() != caption)
            button->setText(caption);
        // The caption of "A&B" is "A&&B", so SuggestionClick takes the name from this property and
        // not from the button's text.
        button->setProperty("Name", name);
        // setFixedWidth sets the minimum and maximum together, so the maximum tells which width
        // was set last.
        if (button->maximumWidth() != width)
            button->setFixedWidth(width);
        button->setToolTip(name + QStringLiteral(": click to put this name in the tag ") +
                           QStringLiteral("you are typing"));
        button->show();
    }
    FPanel.SizeFlows();
}

void TNotesTab::SuggestionClick(int index)
{
    if (index < 0 || index >= int(FPanel.FBranchSuggest.size()) || !Record())
        return;
    // The name is copied before the box changes, since a refresh gives the buttons new names.
    // InsertSuggestion works on the last tag, so the caret goes to the end afterwards;
    // setPlainText alone would leave it at the start.
    const QString name = FPanel.FBranchSuggest[size_t(index)]->property("Name").toString();
    QPlainTextEdit* box = FPanel.FBranchEdit;
    box->setPlainText(InsertSuggestion(box->toPlainText(), name));
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    RefreshBranchPlacement();
}

void TNotesTab::PickClick()
{
    QListWidget* list = FPanel.FBranchPickList;
    if (!list->isHidden()) {
        FPanel.ShowPickList(false);
        return;
    }
    // The caret's place is taken when the list opens and used by PickListItemClick for the
    // insertion.
    FPickPos = FPanel.FBranchEdit->textCursor().position();
    list->setUpdatesEnabled(false);
    list->clear();
    for (const TPickRow& row : BranchPickRows(BranchDb())) {
        // Passing the list as parent adds the item and makes the list its owner; the clear() above
        // deletes the earlier ones.
        auto* item = new QListWidgetItem(row.Text, list);
        item->setData(Qt::UserRole, row.Name);
    }
    list->setUpdatesEnabled(true);
    FPanel.ShowPickList(true);
}

void TNotesTab::PickListItemClick(int row)
{
    QListWidgetItem* item = FPanel.FBranchPickList->item(row);
    if (!item)
        return;
    QPlainTextEdit* box = FPanel.FBranchEdit;
    int caret = 0;
    const QString text = InsertPicked(box->toPlainText(), FPickPos, item->data(Qt::UserRole).toString(), caret);
    box->setPlainText(text);
    FPanel.ShowPickList(false);
    box->setFocus();
    // setPlainText has put the caret at the start, so it is moved behind the inserted name last,
    // kept within the text.
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(std::clamp(caret, 0, int(text.size())));
    box->setTextCursor(cursor);
    RefreshBranchPlacement();
}

void TNotesTab::FixClick()
{
    const JsonValue* record = Record();
    if (!record)
        return;
    const TFixProposal fix = ProposeBranchFix(BranchDb(), FPanel.FBranchEdit->toPlainText(), record);
    // The proposal is kept as shown, so "Use this" applies what the user read. An empty line
    // replaces an older proposal too, and FixUseClick then just closes the box.
    FFixLine = fix.Line;
    FFixNewNames = fix.NewNames;
    FFixNewParents = fix.NewParents;
    FPanel.FFixLabel->setText(fix.Message);
    if (!fix.Line.isEmpty()) {
        FPanel.FFixUse->setText(fix.NewNames.isEmpty() ? QStringLiteral("Use this")
                                                       : QStringLiteral("Make the branch and use this"));
        FPanel.FFixUse->show();
        FPanel.FFixCancel->setText(QStringLiteral("Cancel"));
    } else {
        FPanel.FFixUse->hide();
        FPanel.FFixCancel->setText(QStringLiteral("Close"));
    }
    FPanel.ShowFixBox(true);
}

void TNotesTab::FixUseClick()
{
    if (FFixLine.isEmpty() || !Record()) {
        FPanel.ShowFixBox(false);
        return;
    }
    // Two texts are kept before anything changes, because Fix may be used on unsaved tags: the
    // typed one goes back into the box on undo, the saved one into the store.
    FUndoTyped = FPanel.FBranchEdit->toPlainText();
    FUndoSaved = FPanel.FShownBranchTags;
    TBranchDb& db = BranchDb();
    QList<int> made;
    try {
        for (qsizetype i = 0; i < FFixNewNames.size(); ++i)
            if (!db.SiblingExists(FFixNewParents[i], FFixNewNames[i], 0))
                made << db.AddBranch(FFixNewParents[i], FFixNewNames[i]);
    } catch (const std::exception& e) {
        // When the second of two branches fails, the first is already in the tree. It is
        // remembered so that Undo fix can remove it; the tags have not been touched at this point.
        FPanel.FUndoBranches = made;
        FPanel.FBranchUndoButton->setVisible(!made.isEmpty());
        FPanel.Status(QStringLiteral("Could not make the branch: ") + ExceptionMessage(e), true);
        return;
    }
    if (!made.isEmpty())
        ComputerStore().BranchesChanged();
    FPanel.FUndoBranches = made;
    FPanel.ShowFixBox(false);
    FPanel.FBranchEdit->setFocus();
    // The branches exist by now. Saving the line earlier would make the placement refresh report
    // its tags as matching no branch.
    FPanel.FBranchEdit->setPlainText(BoxLines(FFixLine));
    const bool saved = SaveBranchTags();
    // Taken after the save, which may have put the store's form of the tags into the box;
    // RefreshBranchPlacement compares later text with this one.
    FUndoApplied = FPanel.FBranchEdit->toPlainText();
    // A failed save keeps its error; Undo fix is offered only to take away branches made.
    FPanel.FBranchUndoButton->setVisible(saved || !made.isEmpty());
    // This status replaces the plain "Saved branch tags" that SaveBranchTags has just set.
    if (saved)
        FPanel.Status(made.isEmpty() ? QStringLiteral("Fixed the branch tags. Undo fix puts them back.")
                                     : QStringLiteral("Made the new branch and fixed the branch tags. Undo fix puts "
                                                      "them back."),
                      false);
}

void TNotesTab::UndoFixClick()
{
    FPanel.FBranchUndoButton->hide();
    if (!Record())
        return;
    TBranchDb& db = BranchDb();
    try {
        // The tags go back before the branches are checked. Otherwise this computer would still be
        // placed in a branch made by Fix, and BranchInUse would keep that branch.
        ComputerStore().SetBranchTags(FPanel.FId, BranchTagsToLine(FUndoSaved));
        bool deleted = false;
        for (const int id : std::as_const(FPanel.FUndoBranches))
            if (db.Find(id) && db.DescendantCount(id) == 0 && !BranchInUse(id)) {
                db.DeleteBranch(id);
                deleted = true;
            }
        FPanel.FUndoBranches.clear();
        if (deleted)
            ComputerStore().BranchesChanged();
    } catch (const std::exception& e) {
        // The list of made branches is still complete here, so the next click repeats the whole
        // undo; branches already deleted are passed over by Find.
        FPanel.FBranchUndoButton->show();
        FPanel.Status(QStringLiteral("Could not put the branch tags back: ") + ExceptionClassName(e), true);
        return;
    }
    // The saved tags come from the store and the box gets the typed text. Tags that were unsaved
    // before Fix therefore show as not saved again.
    FPanel.FShownBranchTags = BoxLines(JStr(Record(), u"branch_tags"));
    if (FPanel.FBranchEdit->toPlainText() != FUndoTyped)
        FPanel.FBranchEdit->setPlainText(FUndoTyped);
    RefreshBranchPlacement();
    FPanel.Status(QStringLiteral("Put the branch tags back as they were before Fix."), false);
}

}  // namespace pelidor
