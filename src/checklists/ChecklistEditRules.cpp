// The editing rules of the checklist view: menus as data, texts, and the copied link.

#include "checklists/ChecklistEditRules.h"

#include "core/Remote.h"
#include "documents/open/DocOpen.h"
#include "documents/open/SheetLinks.h"

#include <algorithm>

namespace pelidor::checklist {

// The length left after the three dots is split between start and end, with the odd character
// going to the start. A limit of 10 gives tail 3 and head 4, and 4 + 3 + 3 is 10 again.
QString ShortenMiddle(const QString& text, qint32 limit)
{
    // A limit under 5 returns the text whole, however long it is. At 5 both sides still keep one
    // character; at 4 the tail would be empty.
    if (text.size() <= limit || limit < 5)
        return text;
    const qint32 tail = (limit - 3) / 2;
    const qint32 head = limit - 3 - tail;
    return text.left(head) + QStringLiteral("...") + text.right(tail);
}

// ---- the step menu ------------------------------------------------------------------------------

QList<TStepEntry> StepMenuEntries(const TStepMenuFacts& f)
{
    QList<TStepEntry> entries;
    // Entries made here carry their action as a kind number, which the view hands to RunStepKind.
    // The other entries leave Kind at -1 and are told apart by Do alone.
    auto kind = [&](const QString& caption, qint32 k) { entries.append({caption, TStepDo::Kind, k}); };
    // Steps are counted from 0 in the facts and from 1 in captions, so index 0 reads "Step 1".
    entries.append({QStringLiteral("Step %1").arg(f.Step + 1), TStepDo::Heading});
    kind(QStringLiteral("Change the text..."), skText);
    kind(f.HasNote ? QStringLiteral("Change the note...") : QStringLiteral("Add a note..."), skNote);
    kind(f.HasScript ? QStringLiteral("Change the script...") : QStringLiteral("Add a script..."), skScript);
    if (f.HasNote)
        entries.append({QStringLiteral("Copy the note"), TStepDo::CopyNote});
    if (f.HasScript)
        entries.append({QStringLiteral("Copy the script"), TStepDo::CopyScript});
    kind(QStringLiteral("Link a folder..."), skLinkFolder);
    kind(QStringLiteral("Link a document..."), skLinkDocument);
    kind(QStringLiteral("Link a website..."), skWebsite);
    // Only the caption is shortened. The entry does not carry the link itself.
    if (!f.PasteName.isEmpty())
        entries.append({QStringLiteral("Paste link: ") + ShortenMiddle(f.PasteName, 40), TStepDo::PasteLink});
    kind(QStringLiteral("Paste a screenshot"), skPasteScreenshot);
    kind(QStringLiteral("Add a picture file..."), skPictureFile);
    kind(QStringLiteral("Add a step below..."), skAddBelow);
    if (f.Step > 0)
        kind(QStringLiteral("Move up"), skMoveUp);
    if (f.Step < f.Count - 1)
        kind(QStringLiteral("Move down"), skMoveDown);
    // "Move to the top" needs an index above 1, because from index 1 "Move up" already ends at the
    // top. The bottom follows the same rule: of three steps, the first gets down and bottom, the
    // middle one only up and down, and the last up and top.
    if (f.Step > 1)
        kind(QStringLiteral("Move to the top"), skMoveTop);
    if (f.Step < f.Count - 2)
        kind(QStringLiteral("Move to the bottom"), skMoveBottom);
    kind(QStringLiteral("Delete this step..."), skDelete);
    return entries;
}

// The result is not checked against the list: moving index 0 up gives -1, and moving the last step
// down gives count. MoveStep turns both away, so a caller that uses the result directly has to
// check the range itself.
qint32 MoveTarget(qint32 kind, qint32 index, qint32 count)
{
    switch (kind) {
    case skMoveUp: return index - 1;
    case skMoveDown: return index + 1;
    case skMoveTop: return 0;
    case skMoveBottom: return count - 1;
    default: return -1;
    }
}

// An after of -1 puts the step first, and an after of count - 1 gives count, which appends it. A
// negative count is raised to 0, because std::clamp needs its upper bound to be no lower than its
// lower one.
qint32 InsertIndex(qint32 after, qint32 count)
{
    return std::clamp(after + 1, 0, std::max(count, 0));
}

// ---- the note and script menu -------------------------------------------------------------------

QList<TTextEntry> TextMenuEntries(qint32 step, bool script, bool ticked, bool readOnly)
{
    QList<TTextEntry> entries;
    if (script) {
        entries.append({QStringLiteral("Copy the script"), TTextDo::Copy});
        // A step that is already ticked gets the plain copy only.
        if (!ticked)
            entries.append({QStringLiteral("Copy the script and tick the step"), TTextDo::CopyAndTick});
    } else {
        entries.append({QStringLiteral("Copy the note"), TTextDo::Copy});
    }
    // A read-only checklist stops here. Copying stays possible, and so does copying with a tick,
    // since a tick does not change the checklist's text.
    if (readOnly)
        return entries;
    if (script) {
        entries.append({QStringLiteral("Change the script..."), TTextDo::Change});
        entries.append({QStringLiteral("Take the script away"), TTextDo::TakeAway});
    } else {
        entries.append({QStringLiteral("Change the note..."), TTextDo::Change});
        entries.append({QStringLiteral("Take the note away"), TTextDo::TakeAway});
    }
    // The view answers this entry by opening the full step menu for the same step, so it belongs
    // among the entries that need an editable checklist.
    entries.append({QStringLiteral("More for step %1...").arg(step + 1), TTextDo::More});
    return entries;
}

// ---- questions and statuses ---------------------------------------------------------------------

QString StepTextPrompt(qint32 stepNo)
{
    return QStringLiteral("Step %1:").arg(stepNo);
}

QString NotePrompt(qint32 stepNo)
{
    return QStringLiteral("Note for step %1 (more lines are fine; empty takes the note away):").arg(stepNo);
}

// The promise in this text rests on SetStepText, which stores a script untrimmed while a note is
// trimmed. Keep the wording and that method in step.
QString ScriptPrompt(qint32 stepNo)
{
    return QStringLiteral("Script for step %1, kept exactly as typed or pasted (for example a PowerShell line; "
                          "empty takes the script away):")
        .arg(stepNo);
}

TCopiedText CopiedTextOf(const QString& text)
{
    QString lf = text;
    // CR LF has to be folded before the lone CR. The other way round, "a\r\nb" would become
    // "a\n\nb" and gain an empty line.
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    TCopiedText copied;
    // Breaks plus one, so a text without a break is 1 line, and a closing break counts as one
    // more: "a\nb\n" gives 3.
    copied.Lines = qint32(lf.count(QLatin1Char('\n'))) + 1;
    copied.Text = lf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return copied;
}

QString CopiedTextStatus(bool script, qint32 lines, qint32 stepNo, bool ticked)
{
    QString status = QStringLiteral("Copied the ") + (script ? QStringLiteral("script") : QStringLiteral("note"));
    // The count shows only from two lines on, as in "Copied the script (3 lines) of step 2 and
    // ticked the step."
    if (lines > 1)
        status += QStringLiteral(" (%1 lines)").arg(lines);
    status += QStringLiteral(" of step %1").arg(stepNo);
    return status + (ticked ? QStringLiteral(" and ticked the step.") : QStringLiteral("."));
}

// ---- the copied link ----------------------------------------------------------------------------

namespace {

TCopiedLink& Copied()
{
    // Created on the first call and kept until the process ends. The setters, the reader and the
    // reset all work on this one object through the reference.
    static TCopiedLink copied;
    return copied;
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

}  // namespace

void SetCopiedLink(const TDocRef& ref, const QString& name, const QString& text)
{
    TCopiedLink& copied = Copied();
    // Emptying the record first keeps a website from an earlier copy out of a document link. The
    // arguments are references, so they must not point into this record: they would be emptied
    // before they are read.
    copied = {};
    copied.Kind = TCopiedKind::Document;
    copied.Ref = ref;
    copied.Name = name;
    copied.Text = text;
    // With an empty text the clipboard keeps what it had, and WhatToPaste may then find an older
    // path there that wins over this link.
    if (!text.isEmpty())
        CopyText(text);
}

void SetCopiedWebsite(const TWebLink& web)
{
    TCopiedLink& copied = Copied();
    copied = {};
    copied.Kind = TCopiedKind::Website;
    copied.Web = web;
    // A website without a title goes by its host, so that the paste entry has a name to show.
    copied.Name = web.Title.isEmpty() ? WebHostOf(web.Url) : web.Title;
    copied.Text = web.Url;
    CopyText(web.Url);
}

const TCopiedLink& CopiedLink()
{
    // This is the live record and not a snapshot: the next copy changes what the caller's
    // reference shows.
    return Copied();
}

void ResetCopiedLinkForTests()
{
    Copied() = {};
}

TPasteWhat WhatToPaste(const QString& clipboard, const TCopiedLink& copied)
{
    TPasteWhat what;
    what.Text = PathFromPastedText(clipboard);
    const QString& text = what.Text;
    const bool path = LooksLikeFilePath(text);
    const bool web = LooksLikeWebAddress(text);
    // The copied link is offered when the clipboard is empty, still holds the text that went out
    // with the link, or holds something that is neither path nor web address. With a document
    // copied, the clipboard text "hello" still offers the document, while a different path offers
    // that path. Without a copied link, such other text leaves the kind at pkNothing.
    if (copied.Kind != TCopiedKind::None &&
        (text.isEmpty() || text.compare(copied.Text, Qt::CaseInsensitive) == 0 || (!path && !web))) {
        what.Kind = pkCopied;
        what.Name = copied.Name;
    } else if (path) {
        // The sheet and cell are split off first so that the name is the file's alone. Trailing
        // separators go too, or a folder like "D:\Plans\" would have an empty last part. The whole
        // text stands in when no name is left, as for "/".
        QString file, sheet, cell;
        SplitSheetLink(text, file, sheet, cell);
        what.Kind = pkPath;
        what.Name = LastPathPart(WithoutTrailingSeparator(file));
        if (what.Name.isEmpty())
            what.Name = text;
    } else if (web) {
        what.Kind = pkWeb;
        what.Name = WebHostOf(text);
    }
    return what;
}

QString CopiedLinkStatus(const QString& name)
{
    return QStringLiteral("Copied the link to ") + name +
           QStringLiteral(". Open another step's ... menu and pick \"Paste link\".");
}

bool SameLink(const TDocRef& a, const TDocRef& b)
{
    auto same = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    return same(a.RootId, b.RootId) && same(a.RelPath, b.RelPath) && same(a.Sheet, b.Sheet) &&
           same(a.Cell, b.Cell) && a.IsFolder == b.IsFolder;
}

bool SameWebsite(const TWebLink& a, const TWebLink& b)
{
    return a.Url.compare(b.Url, Qt::CaseInsensitive) == 0;
}

QString WithoutTrailingSeparator(const QString& path)
{
    QString result = path;
    // The size test keeps one character, so a path made only of separators ends as its first one
    // and never as an empty text.
    while (result.size() > 1 && IsSeparator(result.back()))
        result.chop(1);
    return result;
}

QString LastPathPart(const QString& path)
{
    // A path ending in a separator gives an empty text, and a path without any separator comes
    // back whole. Callers that may hold a folder with a trailing separator cut it first.
    for (qint32 i = qint32(path.size()) - 1; i >= 0; --i)
        if (IsSeparator(path[i]))
            return path.mid(i + 1);
    return path;
}

// ---- the link menu ------------------------------------------------------------------------------

QList<TLinkEntry> LinkMenuEntries(const TDocRef& link, bool canPickSheet, bool readOnly)
{
    QList<TLinkEntry> entries;
    const bool sheet = !link.Sheet.isEmpty();
    const bool workbook = !link.IsFolder && IsWorkbookFile(link.RelPath);
    if (sheet)
        entries.append({QStringLiteral("Open at ") + SheetCellText(link.Sheet, link.Cell), TLinkDo::Open});
    else
        entries.append({QStringLiteral("Open"), TLinkDo::Open});
    if (workbook && canPickSheet) {
        // Plain "Open" goes to the linked sheet, so the start needs its own entry only when a
        // sheet is set.
        if (sheet)
            entries.append({QStringLiteral("Open at the start this time"), TLinkDo::OpenAtStart});
        if (!readOnly)
            entries.append({sheet ? ChangeSheetCaption() : OpenAtSheetCaption(), TLinkDo::PickSheet});
    }
    // "Copy folder path" means two things: for a folder link its own path (kind 0), for a file
    // link the folder that holds it (kind 1).
    if (link.IsFolder) {
        entries.append({QStringLiteral("Copy folder path"), TLinkDo::CopyPath, 0});
    } else {
        entries.append({QStringLiteral("Copy file path"), TLinkDo::CopyPath, 0});
        if (sheet)
            entries.append({QStringLiteral("Copy file path with the sheet"), TLinkDo::CopyPath, 2});
        entries.append({QStringLiteral("Copy folder path"), TLinkDo::CopyPath, 1});
    }
    entries.append({QStringLiteral("Copy this link (to paste into another step)"), TLinkDo::CopyForPaste});
    if (!readOnly)
        entries.append({QStringLiteral("Take this link out"), TLinkDo::Remove});
    return entries;
}

TCopyOutcome CopyLinkPathOf(const TDocRef& link, const QString& path, qint32 kind)
{
    // The empty clipboard text in this outcome leaves the clipboard untouched, and the flag marks
    // the status as an error.
    if (path.isEmpty())
        return {QString(), QStringLiteral("That link is not found on this computer, so there is no path to copy."),
                true};
    const QString own = link.IsFolder ? WithoutTrailingSeparator(path) : path;
    if (kind == 1) {
        QString folder = own;
        if (!link.IsFolder) {
            qint32 cut = qint32(own.size()) - 1;
            while (cut >= 0 && !IsSeparator(own[cut]))
                --cut;
            // The folder ends before the last separator: in "C:\Docs\a.txt" cut is 7, which gives
            // "C:\Docs". For "/a.txt" cut is 0 and the separator itself is kept, so the result is
            // "/".
            folder = cut <= 0 ? own.left(cut + 1) : own.left(cut);
        }
        return {folder, QStringLiteral("Copied the folder path: ") + folder};
    }
    if (kind == 2) {
        const QString text = SheetLinkText(own, link.Sheet, link.Cell);
        return {text, QStringLiteral("Copied the path with the sheet: ") + text};
    }
    return {own, (link.IsFolder ? QStringLiteral("Copied the folder path: ") : QStringLiteral("Copied the file path: ")) +
                     own};
}

// This only builds a record; the shared copied link changes when a caller passes the parts on to
// SetCopiedLink.
TCopiedLink CopyForPasteOf(const TDocRef& link, const QString& path)
{
    TCopiedLink copied;
    copied.Kind = TCopiedKind::Document;
    copied.Ref = link;
    if (!path.isEmpty()) {
        const QString own = link.IsFolder ? WithoutTrailingSeparator(path) : path;
        copied.Name = LastPathPart(own);
        copied.Text = link.IsFolder ? own : SheetLinkText(own, link.Sheet, link.Cell);
    } else {
        // For a link not found here the name comes from its stored path and Text stays empty, so
        // no path goes to the clipboard.
        copied.Name = LastPathPart(link.RelPath);
    }
    // A link with no path part of its own still needs a name, because an empty one would leave a
    // gap in the menu and status texts.
    if (copied.Name.isEmpty())
        copied.Name = QStringLiteral("the folder");
    return copied;
}

QString LinkSheetStatus(const QString& sheet, const QString& cell)
{
    if (sheet.isEmpty())
        return QStringLiteral("The link opens the workbook at the start again.");
    return QStringLiteral("The link now opens at ") + SheetCellText(sheet, cell) + QStringLiteral(".");
}

// ---- websites -----------------------------------------------------------------------------------

QList<TWebEntry> WebMenuEntries(bool readOnly)
{
    QList<TWebEntry> entries = {{QStringLiteral("Open in the browser"), TWebDo::Open},
                                {QStringLiteral("Copy web link"), TWebDo::CopyAddress},
                                {QStringLiteral("Copy this link (to paste into another step)"), TWebDo::CopyForPaste}};
    // Opening and copying leave the checklist as it is and stay available when it is read-only.
    if (!readOnly) {
        entries.append({QStringLiteral("Change the address or name..."), TWebDo::Change});
        entries.append({QStringLiteral("Take this link out"), TWebDo::Remove});
    }
    return entries;
}

QString WebsitePrompt(qint32 stepNo)
{
    return QStringLiteral("Website address for step %1 (for example www.example.com; a pasted file or folder path "
                          "works too):")
        .arg(stepNo);
}

QString NotWebsiteText()
{
    return QStringLiteral(
        "That is not a website address. Type it like www.example.com or https://www.example.com/help.");
}

QString WebsiteNamePrompt(const QString& host)
{
    return QStringLiteral("Name to show for ") + host + QStringLiteral(" (empty shows the site's name):");
}

QString WebsiteTitleOf(const QString& answer, const QString& host)
{
    const QString title = answer.trimmed();
    // Dropping a title equal to the host lets the name keep following the address. " Example.com "
    // for the host "example.com" gives an empty title.
    return title.compare(host, Qt::CaseInsensitive) == 0 ? QString() : title;
}

// ---- pictures -----------------------------------------------------------------------------------

QString PictureDialogTitle(qint32 stepNo)
{
    return QStringLiteral("Pick a picture for step %1").arg(stepNo);
}

TStatusLine PictureAnswerStatus(bool screenshot, qint32 stepNo, const QString& name, const QString& message)
{
    // The name serves only as the sign of success and is not shown. Without one the picture was
    // not added, and message says why.
    if (name.isEmpty())
        return {(screenshot ? QStringLiteral("The screenshot could not be saved: ")
                            : QStringLiteral("The picture could not be added: ")) +
                    message,
                true};
    // A name together with a message means the picture is in the checklist but something after
    // that failed, so the line counts as an error although the step has its picture.
    if (!message.isEmpty())
        return {(screenshot ? QStringLiteral("Screenshot added, but ") : QStringLiteral("Picture added, but ")) +
                    message,
                true};
    return {(screenshot ? QStringLiteral("Screenshot added to step %1.") : QStringLiteral("Picture added to step %1."))
                .arg(stepNo),
            false};
}

}  // namespace pelidor::checklist
