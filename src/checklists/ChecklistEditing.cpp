// Editing a checklist in the view: what a right click lands on and which menu it opens, the
// step menu and the note and script menu, the questions that rename the checklist and add,
// change, move and delete steps, and ticks.
//
// A menu action or a question's answer keeps the checklist's and the step's ids, never
// their indexes: it finds them again when it runs (the technician may have moved on to
// another checklist, or a step may have moved) and does nothing when either is gone.

#include "checklists/ChecklistEditRules.h"
#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistView.h"
#include "checklists/ChecklistWidgets.h"
#include "core/Remote.h"

#include <QFileDialog>
#include <QPushButton>
#include <QScrollArea>

namespace pelidor {

using namespace checklist;

// ---- finding steps again ------------------------------------------------------------------------

qint32 TChecklistView::StepIndexOf(const TChecklist& checklist, const QString& id)
{
    // Ids are compared without regard to case, and the first match wins.
    for (qint32 i = 0; i < checklist.Steps.size(); ++i)
        if (checklist.Steps[i].Id.compare(id, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TStepKey TChecklistView::KeyOf(qint32 step) const
{
    const TChecklist* checklist = Shown();
    // A step out of range gives an empty key. FindStep refuses a key without a list id, so an
    // action built from it does nothing.
    if (!checklist || step < 0 || step >= checklist->Steps.size())
        return {};
    return {checklist->Id, checklist->Steps[step].Id};
}

// Both results may be read only after true. On false, index can be untouched or -1, and checklist
// may already be filled when the list was found but the step was not.
bool TChecklistView::FindStep(const TStepKey& key, TChecklist& checklist, qint32& index) const
{
    if (key.List.isEmpty())
        return false;
    const qint32 found = FProfile->ChecklistIndex(key.List);
    if (found < 0)
        return false;
    // The caller gets a copy. It can be changed freely, and the profile sees nothing of it until
    // StoreChecklist.
    checklist = FProfile->Checklists[found];
    index = StepIndexOf(checklist, key.Step);
    return index >= 0;
}

QPointF TChecklistView::BelowOf(QWidget* widget) const
{
    // The widget's lower left corner in window coordinates, the same system as the position
    // RightClickAt receives.
    return QPointF(widget->mapTo(window(), QPoint(0, widget->height())));
}

// ---- right clicks -------------------------------------------------------------------------------

bool TChecklistView::RightClickAt(const QPointF& at)
{
    // The result tells whether the click fell on this view, not whether a menu opened: false for a
    // hidden view or a point outside it, true from there on even when nothing is shown. Positions
    // are compared in global coordinates because the widgets tested have different parents.
    const QPoint p = window()->mapToGlobal(at.toPoint());
    if (!isVisible() || !QRect(mapToGlobal(QPoint(0, 0)), size()).contains(p))
        return false;
    // While one of these covers the cards, or no checklist is shown, the click is taken without
    // opening a menu.
    if (!FZoom->isHidden() || !FPick->isHidden() || FHistory || !Shown())
        return true;
    // Cards scrolled out of the body lie under the header: only the body's window counts.
    QWidget* viewport = FScroll->viewport();
    if (!QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()).contains(p))
        return true;
    QWidget* part = FindTaggedPart(FContent, p);
    // Climbing from the part found to its card makes sure that the click belongs to a step. A
    // tagged part outside any card opens nothing.
    QWidget* card = part;
    while (card && PartOf(card) != QStringLiteral("step"))
        card = card->parentWidget();
    if (!card)
        return true;
    const QString tag = PartOf(part);
    // Pictures, links and websites pack two indexes into one tag, step * 1000 + item: 2003 is item
    // 3 of step 2. This holds only while a step has fewer than 1000 of each. Notes, scripts and
    // results carry the step index alone.
    const qint32 number = TagOf(part);
    if (tag == QStringLiteral("picture"))
        ShowPictureMenu(number / 1000, number % 1000, at);
    else if (tag == QStringLiteral("link"))
        ShowLinkMenu(number / 1000, number % 1000, at);
    else if (tag == QStringLiteral("web"))
        ShowWebMenu(number / 1000, number % 1000, at);
    else if (tag == QStringLiteral("note") || tag == QStringLiteral("script"))
        ShowTextMenu(number, tag == QStringLiteral("script"), at);
    else if (tag == QStringLiteral("result"))
        ShowResultMenu(number, at);
    else
        ShowStepMenu(TagOf(card), at);
    return true;
}

QWidget* TChecklistView::FindTaggedPart(QWidget* container, const QPoint& at) const
{
    static const QStringList items = {QStringLiteral("picture"), QStringLiteral("link"), QStringLiteral("web"),
                                      QStringLiteral("note"),    QStringLiteral("script"), QStringLiteral("result")};
    const QObjectList& children = container->children();
    // Qt keeps siblings in stacking order with the topmost last, so going backwards finds the
    // widget the user sees where two overlap.
    for (qint32 i = qint32(children.size()) - 1; i >= 0; --i) {
        auto* child = qobject_cast<QWidget*>(children[i]);
        if (!child || !child->isVisible() || !QRect(child->mapToGlobal(QPoint(0, 0)), child->size()).contains(at))
            continue;
        const QString part = PartOf(child);
        // The search stops at a tagged item, so a label or button inside a link still counts as
        // the link.
        if (items.contains(part))
            return child;
        // A card is the answer only when no tagged item inside it lies under the point. That is
        // how a click on a card's empty area reaches the step menu.
        if (part == QStringLiteral("step")) {
            QWidget* inside = FindTaggedPart(child, at);
            return inside ? inside : child;
        }
        // Containers without a known tag are looked through, and when they hold nothing the search
        // goes on with the next sibling.
        if (QWidget* inside = FindTaggedPart(child, at))
            return inside;
    }
    return nullptr;
}

// ---- the step menu ------------------------------------------------------------------------------

void TChecklistView::ShowStepMenu(qint32 step, const QPointF& at)
{
    const TChecklist* checklist = Shown();
    // The read-only test has to stay ahead of the size test. The pointer has no null test of its
    // own here, so this relies on IsReadOnly() being true when no checklist is shown.
    if (!OnMenu || IsReadOnly() || step < 0 || step >= checklist->Steps.size())
        return;
    const TCheckStep& s = checklist->Steps[step];
    TStepMenuFacts facts;
    facts.Step = step;
    facts.Count = qint32(checklist->Steps.size());
    facts.HasNote = !s.Note.isEmpty();
    facts.HasScript = !s.Script.isEmpty();
    // The clipboard is read each time the menu opens, so the paste entry names what would be
    // pasted at that moment.
    const TPasteWhat paste = WhatToPaste(ClipboardText(), CopiedLink());
    if (paste.Kind != pkNothing)
        facts.PasteName = paste.Name.isEmpty() ? paste.Text : paste.Name;
    const TStepKey key = KeyOf(step);
    // Captions and actions are parallel lists: each entry adds one to both, or the menu would run
    // the wrong action. The heading adds an empty action.
    QStringList captions;
    QList<TCheckAction> actions;
    for (const TStepEntry& entry : StepMenuEntries(facts)) {
        TCheckAction action;
        switch (entry.Do) {
        case TStepDo::Heading: break;
        case TStepDo::Kind: action = [this, kind = entry.Kind, key] { RunStepKind(kind, key); }; break;
        case TStepDo::CopyNote:
        case TStepDo::CopyScript:
            action = [this, key, script = entry.Do == TStepDo::CopyScript] {
                TChecklist found;
                qint32 index;
                if (FindStep(key, found, index) && found.Id.compare(FId, Qt::CaseInsensitive) == 0)
                    CopyStepText(index, script, false);
            };
            break;
        case TStepDo::PasteLink: action = [this, key] { PasteLink(key); }; break;
        }
        captions << entry.Caption;
        actions << action;
    }
    OnMenu(captions, actions, at);
}

TCheckAction TChecklistView::StepAction(qint32 kind, qint32 step)
{
    // The key is taken when the action is made, not when it runs, so the action stays with its
    // step even after the step has moved.
    return [this, kind, key = KeyOf(step)] { RunStepKind(kind, key); };
}

void TChecklistView::RunStepKind(qint32 kind, const TStepKey& key)
{
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index))
        return;
    // The operations below work on the shown checklist: an action for another one is stale.
    if (checklist.Id.compare(FId, Qt::CaseInsensitive) != 0)
        return;
    // From here index is the step's present place, which may differ from the one it had when the
    // menu opened.
    switch (kind) {
    case skText: EditStepText(index); break;
    case skNote: EditStepNote(index); break;
    case skLinkFolder: AddLink(key, true); break;
    case skLinkDocument: AddLink(key, false); break;
    case skPasteScreenshot: PastePicture(key); break;
    case skPictureFile: AddPictureFile(key); break;
    // The target is worked out from the present index and count. In a list of five, index 2 goes
    // to 1, 3, 0 or 4. If the step has meanwhile become the last one, "Move down" gives 5 and
    // MoveStep ignores it.
    case skMoveUp:
    case skMoveDown:
    case skMoveTop:
    case skMoveBottom: MoveStep(index, MoveTarget(kind, index, qint32(checklist.Steps.size()))); break;
    case skAddBelow: AddStep(index); break;
    case skDelete: DeleteStep(index); break;
    case skWebsite: AddWebsite(key); break;
    case skScript: EditStepScript(index); break;
    default: break;
    }
}

// ---- the note and script menu -------------------------------------------------------------------

void TChecklistView::ShowTextMenu(qint32 step, bool script, const QPointF& at)
{
    const TChecklist* checklist = Shown();
    // Unlike the step menu, this one also opens for a read-only checklist, where TextMenuEntries
    // leaves only the copy entries.
    if (!OnMenu || !checklist || step < 0 || step >= checklist->Steps.size())
        return;
    const TStepKey key = KeyOf(step);
    const bool ticked = IsStepTicked(key.Step);
    QStringList captions;
    QList<TCheckAction> actions;
    for (const TTextEntry& entry : TextMenuEntries(step, script, ticked, IsReadOnly())) {
        TCheckAction action;
        switch (entry.Do) {
        case TTextDo::Copy:
        case TTextDo::CopyAndTick:
            // CopyStepText takes an index into the shown checklist, so the step must be found
            // again and its list must still be the one on view.
            action = [this, key, script, tick = entry.Do == TTextDo::CopyAndTick] {
                TChecklist found;
                qint32 index;
                if (FindStep(key, found, index) && found.Id.compare(FId, Qt::CaseInsensitive) == 0)
                    CopyStepText(index, script, tick);
            };
            break;
        case TTextDo::Change: action = [this, key, script] { RunStepKind(script ? skScript : skNote, key); }; break;
        case TTextDo::TakeAway:
            // Taking away stores an empty text at once, without a question: field 2 is the script,
            // field 1 the note.
            action = [this, key, script] { SetStepText(key, QString(), script ? 2 : 1); };
            break;
        case TTextDo::More:
            // The full step menu opens at the spot of the first click, with the step's index
            // looked up anew.
            action = [this, key, at] {
                TChecklist found;
                qint32 index;
                if (FindStep(key, found, index) && found.Id.compare(FId, Qt::CaseInsensitive) == 0)
                    ShowStepMenu(index, at);
            };
            break;
        }
        captions << entry.Caption;
        actions << action;
    }
    OnMenu(captions, actions, at);
}

// ---- questions ----------------------------------------------------------------------------------

void TChecklistView::SetStepText(const TStepKey& key, const QString& answer, int field)
{
    TChecklist checklist;
    qint32 index;
    // The list need not be the one on view, so an answer given after switching still reaches its
    // own checklist. For the same reason the read-only rule is asked of the copy found here and
    // not of the shown checklist.
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    TCheckStep& step = checklist.Steps[index];
    switch (field) {
    case 0:
        // A step cannot lose its text: an empty answer leaves it as it was. An empty note or
        // script is stored and so removes the old one.
        if (answer.trimmed().isEmpty())
            return;
        step.Text = answer.trimmed();
        break;
    case 1: step.Note = answer.trimmed(); break;
    default: step.Script = answer; break;  // kept exactly as received, never run
    }
    StoreChecklist(checklist);
}

void TChecklistView::Rename()
{
    const TChecklist* checklist = Shown();
    if (!checklist || !OnAsk)
        return;
    OnAsk(kRenamePrompt, checklist->Title,
          [this, id = checklist->Id](const QString& answer) {
              // The answer arrives later, so only the id is kept. A pointer to the checklist could
              // be stale by then.
              const qint32 index = FProfile->ChecklistIndex(id);
              if (index < 0 || answer.trimmed().isEmpty())
                  return;
              TChecklist copy = FProfile->Checklists[index];
              copy.Title = answer.trimmed();
              StoreChecklist(copy);
          },
          false);
}

void TChecklistView::AddStep(qint32 after)
{
    const TChecklist* checklist = Shown();
    if (IsReadOnly() || !OnAsk)
        return;
    // The new step follows the step it was asked after, wherever that is by then.
    const QString afterId = after >= 0 && after < checklist->Steps.size() ? checklist->Steps[after].Id : QString();
    // Three cases are settled before asking: a step to follow, the end of the list (after at or
    // beyond the count), and a negative after, which leaves both the id empty and atEnd false and
    // puts the new step first.
    const bool atEnd = after >= checklist->Steps.size();
    OnAsk(kAddStepPrompt, QString(),
          [this, id = checklist->Id, afterId, atEnd](const QString& answer) {
              const qint32 index = FProfile->ChecklistIndex(id);
              if (index < 0 || answer.trimmed().isEmpty())
                  return;
              TChecklist copy = FProfile->Checklists[index];
              if (checklist::IsReadOnly(&copy))
                  return;
              qint32 previous = -1;
              if (atEnd) {
                  // The end is taken when the answer comes, so steps added in the meantime stay
                  // ahead of the new one.
                  previous = qint32(copy.Steps.size()) - 1;
              } else if (!afterId.isEmpty()) {
                  // When the step to follow has been deleted meanwhile, nothing is added, rather
                  // than placing the new step somewhere unasked.
                  previous = StepIndexOf(copy, afterId);
                  if (previous < 0)
                      return;
              }
              TCheckStep step;
              step.Id = NewGuidText();
              step.Text = answer.trimmed();
              // With previous 1 among 4 steps the new one goes in at index 2, and with previous -1
              // at index 0.
              copy.Steps.insert(InsertIndex(previous, qint32(copy.Steps.size())), step);
              StoreChecklist(copy);
          },
          false);
}

void TChecklistView::EditStepText(qint32 step)
{
    const TChecklist* checklist = Shown();
    if (!checklist || step < 0 || step >= checklist->Steps.size() || !OnAsk)
        return;
    OnAsk(StepTextPrompt(step + 1), checklist->Steps[step].Text,
          [this, key = KeyOf(step)](const QString& answer) { SetStepText(key, answer, 0); }, false);
}

void TChecklistView::EditStepNote(qint32 step)
{
    const TChecklist* checklist = Shown();
    if (IsReadOnly() || step < 0 || step >= checklist->Steps.size())
        return;
    AskLines(NotePrompt(step + 1), checklist->Steps[step].Note,
             [this, key = KeyOf(step)](const QString& answer) { SetStepText(key, answer, 1); }, false);
}

void TChecklistView::EditStepScript(qint32 step)
{
    const TChecklist* checklist = Shown();
    if (IsReadOnly() || step < 0 || step >= checklist->Steps.size())
        return;
    // The closing true marks the text as code, which a note does not do.
    AskLines(ScriptPrompt(step + 1), checklist->Steps[step].Script,
             [this, key = KeyOf(step)](const QString& answer) { SetStepText(key, answer, 2); }, true);
}

void TChecklistView::AskLines(const QString& prompt, const QString& text, std::function<void(const QString&)> answer,
                              bool code)
{
    // Without OnAskLines the question falls back to OnAsk and the code mark is lost. Only one
    // branch runs, so moving answer in both is fine. With neither handler set, nothing is asked.
    if (OnAskLines)
        OnAskLines(prompt, text, std::move(answer), true, code);
    else if (OnAsk)
        OnAsk(prompt, text, std::move(answer), true);
}

// ---- moving and deleting ------------------------------------------------------------------------

void TChecklistView::MoveStep(qint32 from, qint32 to)
{
    const TChecklist* checklist = Shown();
    // This check also catches the -1 and the past-the-end targets that MoveTarget can return.
    if (!checklist || from == to || from < 0 || to < 0 || from >= checklist->Steps.size() ||
        to >= checklist->Steps.size())
        return;
    TChecklist copy = *checklist;
    // The step is taken out before it goes back in, so to is its final index and needs no
    // correction. In A B C D, moving 1 to 3 leaves A C D and then gives A C D B.
    const TCheckStep step = copy.Steps.takeAt(from);
    copy.Steps.insert(to, step);
    StoreChecklist(copy);
}

void TChecklistView::DeleteStep(qint32 step)
{
    if (!Shown() || !OnMenu || step < 0 || step >= Shown()->Steps.size())
        return;
    // The step is deleted by its key. The number in the question is the one it had when asked.
    const TStepKey key = KeyOf(step);
    // After the menu that asked has closed.
    QMetaObject::invokeMethod(
        this,
        [this, key, step] {
            // The queued call runs later from the event loop, when the handler may be gone. With
            // this as its context, the call is dropped if the view is destroyed first.
            if (!OnMenu)
                return;
            const QPointF at(FScroll->mapTo(window(), QPoint(Px(40), Px(40))));
            OnMenu({QStringLiteral("Yes, delete step %1").arg(step + 1), QStringLiteral("No, keep it")},
                   {[this, key] {
                        // Looked up once more on "Yes", since the question can stay open while the
                        // list changes. The removal is done on a copy, and a step already gone
                        // ends it here.
                        TChecklist checklist;
                        qint32 index;
                        if (!FindStep(key, checklist, index))
                            return;
                        checklist.Steps.removeAt(index);
                        StoreChecklist(checklist);
                    },
                    [] {}},
                   at);
        },
        Qt::QueuedConnection);
}

// ---- ticks --------------------------------------------------------------------------------------

void TChecklistView::ClearTicks()
{
    if (!Shown())
        return;
    // The empty set replaces all ticks of this checklist. It is stored before the notice and the
    // rebuild, so that both see the cleared state.
    FProfile->SetTicks(FId, {});
    NotifyChanged();
    Rebuild();
}

}  // namespace pelidor
