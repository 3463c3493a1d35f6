// A step's links, websites and pictures in the checklist view: their menus, making a link
// from a typed or pasted path or address, copying a link in one step and pasting it into
// another, the sheet a workbook link opens at, asking a website's address and name, and
// adding pictures from the clipboard or a file.
//
// Actions and answers keep the step's key and the item itself (not its index) and find both
// again when they run. Web addresses become websites only through TryWebAddress, so nothing
// but http and https is ever stored.

#include "checklists/ChecklistEditRules.h"
#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistView.h"
#include "checklists/server/ChecklistPictures.h"
#include "core/Remote.h"
#include "documents/open/DocOpen.h"
#include "documents/open/SheetLinks.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QFileDialog>

namespace pelidor {

using namespace checklist;

namespace {

// The item's index now: where it was when it is still there, else its first equal.
template <typename T>
qint32 ItemIndex(const QList<T>& items, qint32 was, const T& item)
{
    // Of equal items the one at the old place wins. For the last a of [a, b, a], was is 2 and the
    // answer is 2; once b is gone, 2 is out of range and the first a, at 0, is taken. Callers
    // without a place pass -1, and -1 comes back when no equal item is left.
    if (was >= 0 && was < items.size() && items[was] == item)
        return was;
    return qint32(items.indexOf(item));
}

}  // namespace

// ---- adding links and websites ------------------------------------------------------------------

void TChecklistView::AddStepLink(const TStepKey& key, const TDocRef& link)
{
    // FindStep fills a local checklist and the step's index in it. The change is made there and
    // takes effect through StoreChecklist, so an early return leaves nothing half done.
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    QList<TDocRef>& links = checklist.Steps[index].Links;
    // A link that SameLink finds in the step is refused with a status line instead of being stored
    // twice. Index 0 is told to the user as step 1.
    for (const TDocRef& have : links)
        if (SameLink(have, link)) {
            ShowStatus(QStringLiteral("Step %1 has that link already.").arg(index + 1), false);
            return;
        }
    TDocRef added = link;
    // The time of adding is stamped on a copy, after the duplicate check, so a refused link gets
    // none.
    added.At = DaysFromDateTime(CurrentClock()->Now());
    links.append(added);
    StoreChecklist(checklist);
    ShowStatus(QStringLiteral("The link is now in step %1.").arg(index + 1), false);
}

void TChecklistView::AddStepWebsite(const TStepKey& key, const TWebLink& web)
{
    // Works as AddStepLink does, with SameWebsite as the test for duplicates. The address is taken
    // as given, so callers pass one that TryWebAddress has accepted or that came from a stored
    // website.
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    QList<TWebLink>& webs = checklist.Steps[index].Webs;
    for (const TWebLink& have : webs)
        if (SameWebsite(have, web)) {
            ShowStatus(QStringLiteral("Step %1 has that website already.").arg(index + 1), false);
            return;
        }
    webs.append(web);
    StoreChecklist(checklist);
    ShowStatus(QStringLiteral("The website is now in step %1.").arg(index + 1), false);
}

void TChecklistView::LinkFromText(const TStepKey& key, const QString& text)
{
    const QString pasted = PathFromPastedText(text);
    // The path test comes first. Text that is no path is tried as a web address, and when that
    // fails too, the user is told and the step stays as it is.
    if (!LooksLikeFilePath(pasted)) {
        QString address;
        if (TryWebAddress(pasted, address))
            AddStepWebsite(key, {address, QString()});
        else
            ShowStatus(kNotPathOrWebsite, true);
        return;
    }
    // Making a reference from a path is the owner's work. Without a handler nothing can be linked,
    // so the method ends here.
    if (!OnMakeRef)
        return;
    QString path, sheet, cell;
    // A path may carry a sheet and a cell. When it has none, the whole text is the path and both
    // parts are emptied, whatever the failed split left in them.
    if (!SplitSheetLink(pasted, path, sheet, cell)) {
        path = pasted;
        sheet.clear();
        cell.clear();
    }
    // The answer may come after the view is gone. The callback holds a weak token and touches the
    // view only once the token says it still lives.
    std::weak_ptr<IAlive> alive = FAlive;
    OnMakeRef(path, [this, alive, key, sheet, cell](const TDocRef& made) {
        const IAlivePtr token = alive.lock();
        if (!token || !token->IsAlive())
            return;
        TDocRef link = made;
        // The sheet and cell were split off before the path was resolved, so they are put back
        // here. A folder has no sheets and gets neither.
        if (!link.IsFolder) {
            link.Sheet = sheet;
            link.Cell = cell;
        }
        AddStepLink(key, link);
    });
}

void TChecklistView::PasteLink(const TStepKey& key)
{
    // WhatToPaste weighs the clipboard's text against the link copied inside the program and says
    // which of them to paste.
    const TPasteWhat what = WhatToPaste(ClipboardText(), CopiedLink());
    switch (what.Kind) {
    case pkCopied:
        // The copied item goes in whole, with its sheet or title, through the same methods that
        // refuse duplicates.
        if (CopiedLink().Kind == TCopiedKind::Website)
            AddStepWebsite(key, CopiedLink().Web);
        else
            AddStepLink(key, CopiedLink().Ref);
        break;
    case pkPath:
    case pkWeb: LinkFromText(key, what.Text); break;
    default: ShowStatus(kNothingToPaste, true); break;
    }
}

void TChecklistView::AddLink(const TStepKey& key, bool folder)
{
    if (!OnPick)
        return;
    // The pick may be answered after the view is gone, so the token is tested before FindStep in
    // the condition below: the order of the tests matters. The step is looked up at that moment,
    // since the checklist may have changed while the user was choosing.
    std::weak_ptr<IAlive> alive = FAlive;
    OnPick(folder, [this, alive, key](const TDocRef& link) {
        const IAlivePtr token = alive.lock();
        TChecklist checklist;
        qint32 index;
        if (!token || !token->IsAlive() || !FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
            return;
        checklist.Steps[index].Links.append(link);
        StoreChecklist(checklist);
    });
}

// ---- the link menu ------------------------------------------------------------------------------

void TChecklistView::ShowLinkMenu(qint32 step, qint32 link, const QPointF& at)
{
    // The indexes come from what was drawn, so they are tested against the checklist as it is now
    // before the step and the link are read.
    const TChecklist* checklist = Shown();
    if (!OnMenu || !checklist || step < 0 || step >= checklist->Steps.size() || link < 0 ||
        link >= checklist->Steps[step].Links.size())
        return;
    // The actions run later, when indexes may have moved. They hold the step's key and a copy of
    // the link instead.
    const TStepKey key = KeyOf(step);
    const TDocRef item = checklist->Steps[step].Links[link];
    // Each action takes the link as it is in the step when it runs.
    auto current = [this, key, link, item](TDocRef& now) {
        TChecklist found;
        qint32 index;
        if (!FindStep(key, found, index))
            return false;
        // The old index is passed along, so that of two equal links in a step the one that was
        // clicked is taken.
        const qint32 at = ItemIndex(found.Steps[index].Links, link, item);
        if (at < 0)
            return false;
        now = found.Steps[index].Links[at];
        return true;
    };
    QStringList captions;
    QList<TCheckAction> actions;
    // The item, the presence of a sheet picker and the read-only state decide which entries the
    // menu has.
    for (const TLinkEntry& entry : LinkMenuEntries(item, bool(OnPickSheet), IsReadOnly())) {
        TCheckAction action;
        switch (entry.Do) {
        case TLinkDo::Open:
        case TLinkDo::OpenAtStart:
            // The choice is captured as a bool, since entry belongs to the loop and is gone when
            // the action runs.
            action = [this, current, start = entry.Do == TLinkDo::OpenAtStart] {
                TDocRef now;
                if (!current(now) || !OnOpenRef)
                    return;
                // Sheet and cell are cleared in the local copy alone; the link stored in the step
                // keeps them.
                if (start) {
                    now.Sheet.clear();
                    now.Cell.clear();
                }
                OnOpenRef(now);
            };
            break;
        case TLinkDo::PickSheet:
            action = [this, current, key, at] {
                TDocRef now;
                if (!current(now) || !OnPickSheet)
                    return;
                std::weak_ptr<IAlive> alive = FAlive;
                // The link is captured as it was when the sheet was asked for. SetLinkSheet looks
                // for an equal one, so a link changed or removed in the meantime is left alone.
                OnPickSheet(now, at, [this, alive, key, now](const QString& sheet, const QString& cell) {
                    const IAlivePtr token = alive.lock();
                    if (token && token->IsAlive())
                        SetLinkSheet(key, now, sheet, cell);
                });
            };
            break;
        case TLinkDo::CopyPath:
            action = [this, current, key, kind = entry.CopyKind] {
                TDocRef now;
                if (current(now))
                    CopyLinkPath(key, now, kind);
            };
            break;
        case TLinkDo::CopyForPaste:
            action = [this, current] {
                TDocRef now;
                if (current(now))
                    CopyLinkForPaste(now);
            };
            break;
        case TLinkDo::Remove: action = [this, key, item] { RemoveLink(key, item); }; break;
        }
        captions << entry.Caption;
        // Captions and actions are parallel lists: an action has the same index as its caption, so
        // both must be appended in each pass.
        actions << action;
    }
    OnMenu(captions, actions, at);
}

void TChecklistView::CopyLinkPath(const TStepKey&, const TDocRef& link, qint32 kind)
{
    // Without an OnRefPath handler the path is passed as empty, and CopyLinkPathOf decides what
    // that means for the text and the status.
    const TCopyOutcome outcome = CopyLinkPathOf(link, OnRefPath ? OnRefPath(link) : QString(), kind);
    // An outcome without text leaves the clipboard as it was, while the status line is shown
    // either way.
    if (!outcome.Clipboard.isEmpty())
        CopyText(outcome.Clipboard);
    ShowStatus(outcome.Status, outcome.Error);
}

void TChecklistView::CopyLinkForPaste(const TDocRef& link)
{
    // The link is kept inside the program for PasteLink, together with a name for the status line
    // and a text made from its path.
    const TCopiedLink copied = CopyForPasteOf(link, OnRefPath ? OnRefPath(link) : QString());
    SetCopiedLink(copied.Ref, copied.Name, copied.Text);
    ShowStatus(CopiedLinkStatus(copied.Name), false);
}

void TChecklistView::SetLinkSheet(const TStepKey& key, const TDocRef& link, const QString& sheet, const QString& cell)
{
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    QList<TDocRef>& links = checklist.Steps[index].Links;
    // No index is at hand here, so -1 makes ItemIndex take the first equal link.
    const qint32 at = ItemIndex(links, -1, link);
    if (at < 0)
        return;
    links[at].Sheet = sheet;
    // A cell counts only within a sheet. An empty sheet with cell B7 stores both as empty, and the
    // status line is made from the stored cell, not the one passed in.
    links[at].Cell = sheet.isEmpty() ? QString() : cell;
    StoreChecklist(checklist);
    ShowStatus(LinkSheetStatus(sheet, links[at].Cell), false);
}

void TChecklistView::RemoveLink(const TStepKey& key, const TDocRef& link)
{
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    // Takes out one link, the first equal one. When it is already gone nothing is stored, so
    // choosing the entry late does no harm.
    const qint32 at = ItemIndex(checklist.Steps[index].Links, -1, link);
    if (at < 0)
        return;
    checklist.Steps[index].Links.removeAt(at);
    StoreChecklist(checklist);
}

// ---- websites -----------------------------------------------------------------------------------

void TChecklistView::ShowWebMenu(qint32 step, qint32 web, const QPointF& at)
{
    const TChecklist* checklist = Shown();
    if (!OnMenu || !checklist || step < 0 || step >= checklist->Steps.size() || web < 0 ||
        web >= checklist->Steps[step].Webs.size())
        return;
    // As in the link menu, the key and a copy of the website outlive the indexes they were read
    // with.
    const TStepKey key = KeyOf(step);
    const TWebLink item = checklist->Steps[step].Webs[web];
    QStringList captions;
    QList<TCheckAction> actions;
    for (const TWebEntry& entry : WebMenuEntries(IsReadOnly())) {
        TCheckAction action;
        switch (entry.Do) {
        case TWebDo::Open:
            action = [this, key, web, item] {
                TChecklist found;
                qint32 index;
                // OpenWeb gets bare indexes without a checklist id, so the step must belong to the
                // checklist the view shows now. If the user has moved on to another one, nothing
                // opens.
                if (!FindStep(key, found, index) || found.Id.compare(FId, Qt::CaseInsensitive) != 0)
                    return;
                const qint32 now = ItemIndex(found.Steps[index].Webs, web, item);
                if (now >= 0)
                    OpenWeb(index, now);
            };
            break;
        case TWebDo::CopyAddress:
            // Copying needs just the address, so this works from the captured item without looking
            // up the step again.
            action = [this, item] {
                CopyText(item.Url);
                ShowStatus(QStringLiteral("Copied the web link: ") + item.Url, false);
            };
            break;
        case TWebDo::CopyForPaste:
            action = [this, item] {
                SetCopiedWebsite(item);
                // The name is read back from the copied link, so SetCopiedWebsite has to run
                // first.
                ShowStatus(CopiedLinkStatus(CopiedLink().Name), false);
            };
            break;
        case TWebDo::Change: action = [this, key, item] { AskWebsite(key, item); }; break;
        case TWebDo::Remove: action = [this, key, item] { RemoveWebsite(key, item); }; break;
        }
        captions << entry.Caption;
        actions << action;
    }
    OnMenu(captions, actions, at);
}

void TChecklistView::AddWebsite(const TStepKey& key)
{
    // An empty optional stands for a new website; AskWebsite then appends instead of replacing.
    AskWebsite(key, std::nullopt);
}

void TChecklistView::AskWebsite(const TStepKey& key, const std::optional<TWebLink>& old)
{
    TChecklist checklist;
    qint32 index;
    if (!OnAsk || !FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    // A website that has left the step since the menu was built is not asked about at all.
    if (old && !checklist.Steps[index].Webs.contains(*old))
        return;
    // Two questions follow each other, address and then name, and nothing is stored until the
    // second is answered.
    std::weak_ptr<IAlive> alive = FAlive;
    OnAsk(WebsitePrompt(index + 1), old ? old->Url : QString(),
          [this, alive, key, old](const QString& answer) {
              const IAlivePtr token = alive.lock();
              if (!token || !token->IsAlive())
                  return;
              const QString pasted = PathFromPastedText(answer);
              // A file path typed for a new website becomes a link instead. When a website is
              // being changed, the path goes on to TryWebAddress, so a website never turns into a
              // link.
              if (!old && LooksLikeFilePath(pasted)) {
                  // The raw answer is passed on, as LinkFromText cleans pasted text itself.
                  LinkFromText(key, answer);
                  return;
              }
              QString address;
              if (!TryWebAddress(pasted, address)) {
                  ShowStatus(NotWebsiteText(), true);
                  return;
              }
              const QString host = WebHostOf(address);
              // The name suggested is the website's present title. A new website, or one without a
              // title, gets the host of the address just typed.
              const QString title = old && !old->Title.isEmpty() ? old->Title : host;
              // The name is asked once the address question has closed.
              QMetaObject::invokeMethod(
                  this,
                  [this, key, old, address, host, title] {
                      // The view is the context of this queued call, so Qt drops the call when the
                      // view is destroyed first. The handler is tested again because time has
                      // passed since the first question.
                      if (!OnAsk)
                          return;
                      OnAsk(WebsiteNamePrompt(host), title,
                            [this, key, old, address, host](const QString& name) {
                                TChecklist found;
                                qint32 at;
                                // The step is looked up again, since it may have gone or become
                                // read-only while the name was typed.
                                if (!FindStep(key, found, at) || checklist::IsReadOnly(&found))
                                    return;
                                QList<TWebLink>& webs = found.Steps[at].Webs;
                                const TWebLink web{address, WebsiteTitleOf(name, host)};
                                // A changed website keeps its place in the list. If the old one
                                // has gone in the meantime, the new one is appended, so what the
                                // user typed is not lost.
                                const qint32 was = old ? ItemIndex(webs, -1, *old) : -1;
                                if (was >= 0)
                                    webs[was] = web;
                                else
                                    webs.append(web);
                                StoreChecklist(found);
                            },
                            true);
                  },
                  Qt::QueuedConnection);
          },
          false);
}

void TChecklistView::RemoveWebsite(const TStepKey& key, const TWebLink& web)
{
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    // Takes out the first website equal to the one given; without one, nothing is stored.
    const qint32 at = ItemIndex(checklist.Steps[index].Webs, -1, web);
    if (at < 0)
        return;
    checklist.Steps[index].Webs.removeAt(at);
    StoreChecklist(checklist);
}

// ---- pictures -----------------------------------------------------------------------------------

void TChecklistView::ShowPictureMenu(qint32 step, qint32 picture, const QPointF& at)
{
    const TChecklist* checklist = Shown();
    if (!OnMenu || IsReadOnly() || step < 0 || step >= checklist->Steps.size() || picture < 0 ||
        picture >= checklist->Steps[step].Images.size())
        return;
    const TStepKey key = KeyOf(step);
    // The picture is held by its name, which still finds it when others before it are taken out.
    const QString name = checklist->Steps[step].Images[picture];
    OnMenu({QStringLiteral("Take this picture out"), QStringLiteral("Step menu...")},
           {[this, key, name] { RemovePicture(key, name); },
            [this, key, at] {
                // After this menu has closed.
                QMetaObject::invokeMethod(
                    this,
                    [this, key, at] {
                        // By now the key may lead to another index or to a checklist no longer
                        // shown. ShowStepMenu takes an index alone, so both are tested first.
                        TChecklist found;
                        qint32 index;
                        if (FindStep(key, found, index) && found.Id.compare(FId, Qt::CaseInsensitive) == 0)
                            ShowStepMenu(index, at);
                    },
                    Qt::QueuedConnection);
            }},
           at);
}

void TChecklistView::RemovePicture(const TStepKey& key, const QString& name)
{
    // removeOne takes out one entry even if the step lists the name twice. It returns false when
    // the name is gone, and then nothing is stored.
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index) || checklist::IsReadOnly(&checklist))
        return;
    // The file stays where it is: another step or checklist may show it.
    if (checklist.Steps[index].Images.removeOne(name))
        StoreChecklist(checklist);
}

void TChecklistView::PastePicture(const TStepKey& key)
{
    // No picture on the clipboard ends here with a message, before any work is started.
    const std::optional<QImage> picture = ClipboardBitmap();
    if (!picture) {
        ShowStatus(kNoClipboardPicture, true);
        return;
    }
    // Stands until PictureAnswer puts the outcome in its place.
    ShowStatus(QStringLiteral("Adding the screenshot..."), false);
    StartAddImageBitmap(FAlive, FStore.get(), *picture, [this, key](const QString& name, const QString& error) {
        PictureAnswer(key, true, name, error);
    });
}

void TChecklistView::AddPictureFile(const TStepKey& key)
{
    TChecklist checklist;
    qint32 index;
    // The step is looked up before the dialog just for its number in the title. PictureAnswer
    // looks it up again, since the dialog and the adding take time.
    if (!FindStep(key, checklist, index))
        return;
    // The two OnDialog calls form a pair around the dialog. The closing one comes before the tests
    // of the file, so the early returns below cannot leave the owner thinking a dialog is open.
    if (OnDialog)
        OnDialog(true);
    const QString title = PictureDialogTitle(index + 1);
    // A FileDialog handler, when set, takes the place of the system's dialog. Both give an empty
    // name when nothing was chosen, which ends the method quietly.
    const QString file = FileDialog ? FileDialog(title, kPictureFilter)
                                    : QFileDialog::getOpenFileName(window(), title, QString(), kPictureFilter);
    if (OnDialog)
        OnDialog(false);
    if (file.isEmpty())
        return;
    // The filter of a dialog does not stop a user from typing another file's name, so the choice
    // is tested as well.
    if (!IsPictureFile(file)) {
        ShowStatus(kNotAPicture, true);
        return;
    }
    ShowStatus(QStringLiteral("Adding the picture..."), false);
    StartAddImageFile(FAlive, FStore.get(), file, [this, key](const QString& name, const QString& error) {
        PictureAnswer(key, false, name, error);
    });
}

void TChecklistView::PictureAnswer(const TStepKey& key, bool screenshot, const QString& name, const QString& message)
{
    TChecklist checklist;
    qint32 index = -1;
    const bool found = FindStep(key, checklist, index);
    // An empty name means that nothing was added. The failure is told even if the step is gone,
    // with 0 as its number; a step found at index 2 is passed as 3.
    const TStatusLine status = PictureAnswerStatus(screenshot, found ? index + 1 : 0, name, message);
    if (!name.isEmpty() && !found)
        return;  // the step went away meanwhile: nothing to add it to
    ShowStatus(status.Text, status.Error);
    if (!name.isEmpty())
        AddPictureToStep(key, name);
}

void TChecklistView::AddPictureToStep(const TStepKey& key, const QString& name)
{
    // Looks the step up once more and appends the name at the end of its pictures.
    TChecklist checklist;
    qint32 index;
    if (!FindStep(key, checklist, index))
        return;
    checklist.Steps[index].Images.append(name);
    StoreChecklist(checklist);
}

}  // namespace pelidor
