#pragma once
// The rules of the checklist view as plain data, beside the widget (ChecklistView.cpp draws
// them): the texts of the header, the info line and the history, where the parts of a step
// card stand, and the list of completions a checklist has.
//
// Completions come from three places: the server (read per checklist), this computer's own
// list in the profile (kept until the server takes them) and the finished runs of the
// checklist for computers. AllCompletions merges them: a finished run whose id (braces and
// case ignored) is already listed only lends its computer's name to an entry without one.
//
// Texts from outside (titles, steps, names) are shown in plain-text labels, so that an "&"
// or a "<" shows as it is; nothing here doubles or escapes them.

#include "core/Profile.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace pelidor::checklist {

// ---- words --------------------------------------------------------------------------------
inline const QString kSeparator = QStringLiteral("   \u00B7   ");
inline const QString kGoneTitle = QStringLiteral("This checklist is not here any more");
inline const QString kNoPicture = QStringLiteral("That picture is not loaded (yet).");
inline const QString kWebFailed = QStringLiteral("The website did not open: ");
inline const QString kPictureMissing = QStringLiteral("Picture missing");
inline const QString kPictureLoading = QStringLiteral("Loading...");
inline const QString kHistoryFailed = QStringLiteral(
    "The server could not be asked for the history just now (only completions kept on this computer are listed).");
inline const QString kNotOnServer = QStringLiteral("   (not on the server yet: sent when it can be reached)");

// "(time not known)" for 0; else e.g. "Tue 3 Mar 2026, 14:05" in the user's formats.
QString RunDateText(double at);
// "Last completed " + RunDateText + " by " + who, of the latest run; among equal times the
// first in the list wins. Empty for no runs.
QString LastCompletedText(const QList<TCheckRun>& runs);

// The title with its sharing suffix.
QString TitleText(const TChecklist& checklist);
// Missing, or a colleague's checklist that only its owner may change.
bool IsReadOnly(const TChecklist* checklist);

// ---- runs ---------------------------------------------------------------------------------

// The runs for computers of the checklist: with a server link those read for it (none
// when the read list belongs to another checklist), else the profile's, in their order.
QList<TCompRun> ShownCompRuns(bool serverActive, const QList<TCompRun>& read, const QString& readFor,
                              const QList<TCompRun>& profileRuns, const QString& checklistId);
// Index of the first run whose id equals the id as share ids; -1 when none or empty.
qint32 FindCompRun(const QList<TCompRun>& runs, const QString& id);

struct TRunSources {
    QList<TCheckRun> ServerRuns;  // read from the server for RunsFor
    QString RunsFor;
    QList<TCheckRun> LocalRuns;   // the profile's completions (every checklist)
    QList<TCompRun> CompRuns;     // ShownCompRuns
};
// The completions of the checklist, newest first.
QList<TCheckRun> AllCompletions(const TRunSources& sources, const QString& checklistId);

// The profile's unsent completions of every checklist.
QList<TCheckRun> QueuedRuns(const QList<TCheckRun>& runs);
// Removes every run with one of the ids (case ignored), walking from the end; how many went.
qint32 RemoveAcceptedRuns(QList<TCheckRun>& runs, const QStringList& ids);

// A completion of the checklist with done of its steps ticked; the id a braced upper-case GUID.
TCheckRun NewCompletion(const TChecklist& checklist, qint32 done, const QString& by, const QString& computer,
                        double at);
QString CompletionStatusText(const TCheckRun& run);

// ---- info line ------------------------------------------------------------------------------

struct TInfoLine {
    QString Text;
    QString Hint;
    bool ShowDone = false;
    QString DoneHint;
};
struct TInfoFacts {
    const TChecklist* Checklist = nullptr;  // null: missing
    const TCompRun* Run = nullptr;          // the shown run for a computer, when found
    qint32 Ticked = 0;                      // steps counted as ticked
    bool History = false;
    QString LastCompleted;                  // LastCompletedText of AllCompletions
    bool RunsLoading = false;
    QString CompError;
};
TInfoLine InfoLine(const TInfoFacts& facts);

// ---- history --------------------------------------------------------------------------------

QString CompletionLineText(const TCheckRun& run, bool serverActive);
QString CompRunLineText(const TCompRun& run);
QString CompRunLineHint(const TCompRun& run);
// Finished runs by CompletedAt, open ones by StartedAt, newest first.
void SortCompRuns(QList<TCompRun>& runs);

// ---- step cards -----------------------------------------------------------------------------

// The card's text column starts at 66 and is W - 110 wide.
inline double TextColumnWidth(double width) { return width - 66 - 44; }
qint32 PicturesPerRow(double width);
// The top-left corner of each picture, the first row at top.
QList<QPoint> PicturePlaces(qint32 count, double width, int top);
QString LinkLineText(const TDocRef& link, const QString& name);
QString LinkHint(const TDocRef& link);
QString WebLineText(const TWebLink& web);
QString WebHint(const TWebLink& web);
QString NoStepsText(const TChecklist& checklist);

}  // namespace pelidor::checklist
