#pragma once
// The editing rules of the checklist view as plain data: which entries the step, note,
// script, link, website and picture menus have, the texts of the questions and statuses,
// where a moved or added step goes, and the copied link that "Paste link" offers.
//
// The copied link is one record for the whole process, shared by every checklist view and
// by the Documents page; each copy replaces it, nothing clears it. WhatToPaste weighs it
// against the clipboard: a path or web address on the clipboard that is not the copied
// text wins over the copied link.
//
// Nothing here runs a script: a step's script is text that is only ever copied.

#include "core/Profile.h"

#include <QList>
#include <QString>

namespace pelidor::checklist {

// Up to limit characters unchanged; longer: the start, "..." and the last (limit - 3) / 2
// characters, limit in all (40: 19 + "..." + 18).
QString ShortenMiddle(const QString& text, qint32 limit);

// ---- the step menu -------------------------------------------------------------------------------

// The step actions by kind (the deferred action of a menu entry).
enum TStepKind : qint32 {
    skText = 0, skNote = 1, skLinkFolder = 2, skLinkDocument = 3, skPasteScreenshot = 4, skPictureFile = 5,
    skMoveUp = 6, skMoveDown = 7, skAddBelow = 8, skDelete = 9, skMoveTop = 10, skMoveBottom = 11,
    skWebsite = 12, skScript = 13
};

enum class TStepDo { Heading, Kind, CopyNote, CopyScript, PasteLink };
struct TStepEntry {
    QString Caption;
    TStepDo Do = TStepDo::Heading;
    qint32 Kind = -1;
};
struct TStepMenuFacts {
    qint32 Step = 0;     // index
    qint32 Count = 0;    // steps in the checklist
    bool HasNote = false;
    bool HasScript = false;
    QString PasteName;   // empty: nothing to paste
};
QList<TStepEntry> StepMenuEntries(const TStepMenuFacts& facts);

// Where a move kind takes the step at index among count steps (-1: not a move kind).
qint32 MoveTarget(qint32 kind, qint32 index, qint32 count);
// The index a new step after index after takes, held within 0 and count.
qint32 InsertIndex(qint32 after, qint32 count);

// ---- the note and script menu ----------------------------------------------------------------------

enum class TTextDo { Copy, CopyAndTick, Change, TakeAway, More };
struct TTextEntry {
    QString Caption;
    TTextDo Do = TTextDo::Copy;
};
QList<TTextEntry> TextMenuEntries(qint32 step, bool script, bool ticked, bool readOnly);

// ---- questions and statuses -------------------------------------------------------------------------

inline const QString kRenamePrompt = QStringLiteral("New name for the checklist:");
inline const QString kAddStepPrompt =
    QStringLiteral("What is the new step? (for example: Check that last night's backup finished)");
QString StepTextPrompt(qint32 stepNo);
QString NotePrompt(qint32 stepNo);
QString ScriptPrompt(qint32 stepNo);

// A note or script as it goes to the clipboard: line breaks as CR LF, and its lines.
struct TCopiedText {
    QString Text;
    qint32 Lines = 0;
};
TCopiedText CopiedTextOf(const QString& text);
QString CopiedTextStatus(bool script, qint32 lines, qint32 stepNo, bool ticked);

// ---- the copied link ------------------------------------------------------------------------------

enum class TCopiedKind { None, Document, Website };
struct TCopiedLink {
    TCopiedKind Kind = TCopiedKind::None;
    TDocRef Ref;
    TWebLink Web;
    QString Name;  // shown after "Paste link: "
    QString Text;  // what went to the clipboard with it
};
// The link becomes the copied link; a clipboard text that is not empty goes to the clipboard.
void SetCopiedLink(const TDocRef& ref, const QString& name, const QString& text);
// The website becomes the copied link; its address goes to the clipboard.
void SetCopiedWebsite(const TWebLink& web);
const TCopiedLink& CopiedLink();
void ResetCopiedLinkForTests();

enum TPasteKind : qint32 { pkNothing = 0, pkCopied = 1, pkPath = 2, pkWeb = 3 };
struct TPasteWhat {
    qint32 Kind = pkNothing;
    QString Text;  // the clipboard text made usable
    QString Name;
};
TPasteWhat WhatToPaste(const QString& clipboard, const TCopiedLink& copied);

QString CopiedLinkStatus(const QString& name);
inline const QString kNothingToPaste =
    QStringLiteral("There is no link to paste. Right-click a link and pick \"Copy this link\" first.");
inline const QString kNotPathOrWebsite = QStringLiteral("That is not a path or a website address.");

// Same place, path, sheet and cell (case ignored) and the same folder flag.
bool SameLink(const TDocRef& a, const TDocRef& b);
// Same address, case ignored.
bool SameWebsite(const TWebLink& a, const TWebLink& b);

// The path without its trailing separators (a lone "/" stays).
QString WithoutTrailingSeparator(const QString& path);
// The part after the last separator.
QString LastPathPart(const QString& path);

// ---- the link menu ---------------------------------------------------------------------------------

enum class TLinkDo { Open, OpenAtStart, PickSheet, CopyPath, CopyForPaste, Remove };
struct TLinkEntry {
    QString Caption;
    TLinkDo Do = TLinkDo::Open;
    qint32 CopyKind = 0;  // CopyPath: 0 its own path, 1 the folder, 2 the file with the sheet
};
QList<TLinkEntry> LinkMenuEntries(const TDocRef& link, bool canPickSheet, bool readOnly);

struct TCopyOutcome {
    QString Clipboard;  // empty: the clipboard stays as it is
    QString Status;
    bool Error = false;
};
// Copying a path of the link found at path on this computer (empty: not here).
TCopyOutcome CopyLinkPathOf(const TDocRef& link, const QString& path, qint32 kind);
// The name and clipboard text of "Copy this link" for the link found at path (may be empty).
TCopiedLink CopyForPasteOf(const TDocRef& link, const QString& path);
QString LinkSheetStatus(const QString& sheet, const QString& cell);

// ---- websites ---------------------------------------------------------------------------------------

enum class TWebDo { Open, CopyAddress, CopyForPaste, Change, Remove };
struct TWebEntry {
    QString Caption;
    TWebDo Do = TWebDo::Open;
};
QList<TWebEntry> WebMenuEntries(bool readOnly);

QString WebsitePrompt(qint32 stepNo);
QString NotWebsiteText();
QString WebsiteNamePrompt(const QString& host);
// The answer trimmed; empty when it is the host name in any case.
QString WebsiteTitleOf(const QString& answer, const QString& host);

// ---- pictures ---------------------------------------------------------------------------------------

inline const QString kPictureFilter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)");
inline const QString kNoClipboardPicture = QStringLiteral(
    "There is no picture on the clipboard. Take a screenshot first (for example with your screenshot key), then "
    "choose Paste a screenshot.");
inline const QString kNotAPicture = QStringLiteral("That is not a picture (PNG, JPG, BMP or GIF).");
QString PictureDialogTitle(qint32 stepNo);

struct TStatusLine {
    QString Text;
    bool Error = false;
};
// The status of a picture's answer: a name (added) and a message (the upload failed).
TStatusLine PictureAnswerStatus(bool screenshot, qint32 stepNo, const QString& name, const QString& message);

}  // namespace pelidor::checklist
