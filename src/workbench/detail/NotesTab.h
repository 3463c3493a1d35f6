#pragma once
// The Notes tab of the detail panel: the technician's own tags and description, and the
// computer's branch tags with their placement line, the suggestions while typing, the
// Pick list, and Fix with Undo fix.
//
// The rules are plain functions over the branch database and the computer's record, so
// that tests call them without a panel: where a branch-tags text places the computer
// and what is wrong with it, the four suggestions for the tag being typed and where a
// chosen name goes, the rows of the Pick list, and the corrected line Fix proposes.
// TNotesTab carries them out on the panel's controls and keeps what Fix and Undo fix
// need between clicks. Texts here are plain; only captions of buttons double "&".
//
// Fix proposes, "Use this" makes the branches the proposal needs, writes the line and
// saves it; "Undo fix" puts the saved tags back first, then deletes only the branches it
// made that still exist, have nothing below them and hold no computer.

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

class QKeyEvent;

namespace pelidor {

class TBranchDb;
class TDetailPanel;

// ---- placement ----------------------------------------------------------------------------

// The first tag that places the computer nowhere, as the sentence that says so; empty
// when every tag places.
QString FirstUnplacedTagProblem(TBranchDb& db, const QString& text, const JsonValue* record);
// The first old-form tag whose top-down rewrite differs, in its normal form; empty when none.
QString FirstOldFormTag(TBranchDb& db, const QString& text, const JsonValue* record);

struct TPlacementView {
    QString Text;     // the placement line, lines joined with "\n"
    QString Problem;  // what Fix can mend; empty: Fix hides
};
// shownTags: the branch tags last taken from the store or saved.
TPlacementView BranchPlacementView(TBranchDb& db, const QString& text, const JsonValue* record,
                                   const QString& shownTags);

// ---- suggestions and the Pick list ---------------------------------------------------------

// The fragment of the tag being typed: after the last ";" or line break, then after the
// last ":" or ">", trimmed.
QString TypedFragment(const QString& text);
// Up to four names for the tag being typed.
QStringList BranchSuggestions(TBranchDb& db, const QString& text);
// The text with the suggested name put into the tag being typed.
QString InsertSuggestion(const QString& text, const QString& name);

struct TPickRow {
    QString Text;  // what the row shows
    QString Name;  // what a click inserts
};
QList<TPickRow> BranchPickRows(TBranchDb& db);
// The text with the picked name inserted at pos (the end when pos is outside the text);
// caret: the place just after the inserted text.
QString InsertPicked(const QString& text, int pos, const QString& name, int& caret);

// ---- Fix ---------------------------------------------------------------------------------------

struct TFixProposal {
    QString Line;             // the proposed branch-tags line; empty: no proposal
    QString Message;          // lines joined with "\n"
    QStringList NewNames;     // branches to make, in the order the tags asked for them
    QList<qint32> NewParents;  // ... and their parents (0: the top of the tree)
};
TFixProposal ProposeBranchFix(TBranchDb& db, const QString& text, const JsonValue* record);

// Whether any computer of the store is placed in the branch.
bool BranchInUse(qint32 id);

// ---- the tab on a panel -------------------------------------------------------------------------

class TNotesTab {
public:
    explicit TNotesTab(TDetailPanel& panel) : FPanel(panel) {}

    void SaveNotesClick();
    // Saves the box; false (and the error status given) when saving failed.
    bool SaveBranchTags();
    // Ctrl+Enter saves; true when the key was taken.
    bool BranchEditKeyDown(QKeyEvent* event);
    void BranchEditChanging();
    void RefreshBranchPlacement();
    void SuggestionClick(int index);
    void PickClick();
    void PickListItemClick(int row);
    void FixClick();
    void FixUseClick();
    void UndoFixClick();

private:
    void RefreshSuggestions(const QString& text);
    const JsonValue* Record() const;

    TDetailPanel& FPanel;
    int FPickPos = -1;
    QString FFixLine;
    QStringList FFixNewNames;
    QList<qint32> FFixNewParents;
    QString FUndoTyped;
    QString FUndoSaved;
    QString FUndoApplied;
};

}  // namespace pelidor
