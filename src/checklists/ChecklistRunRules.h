#pragma once
// The rules of runs for computers and of the computer picker, without widgets: what a run
// step becomes when it is ticked or given a result, the bodies sent for it, the buttons of
// the runs row, the report of a run in both its forms, the runs a start makes, and the rows
// of the picker's list. ChecklistRuns.cpp and ChecklistPicker.cpp draw them.
//
// Run ids are compared as share ids (trimmed, no braces, case ignored); asset keys and the
// picker's lines ignoring case. Texts from outside (names, customers, step texts, results)
// are returned as they are: only the run buttons' captions and menu captions double "&",
// where Qt would read it as a mnemonic.
//
// The picker's sources are prepared once per change of the computer list, off the UI thread
// (PreparePickSources, sorted by customer and name, with a lower-case search text each, all
// held in one block: TPickSources); a computer that changed alone takes its place again
// (PlacePickSource); a keystroke then only filters them in order and merges the computers
// typed by hand (FillPickRows).

#include "core/Profile.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pelidor {
class JsonValue;
}

namespace pelidor::checklist {

// ---- words --------------------------------------------------------------------------------
inline const QString kStepTakenOut = QStringLiteral("(step taken out of the checklist)");
inline const QString kNothingStarted = QStringLiteral("Nothing started.");
inline const QString kNoStepsToStart =
    QStringLiteral("This checklist has no steps yet: add them first, then start it for computers.");
inline const QString kNoClipboardText =
    QStringLiteral("There is no text on the clipboard to paste. Copy what the script printed first.");
inline const QString kTypedByHand = QStringLiteral("(typed by hand)");
inline const QString kNoCustomer = QStringLiteral("(no customer)");
inline const QString kNoComputersNote =
    QStringLiteral("No computers here (they come from the Computers page). Use Type a name...");
inline const qint32 kPickLimit = 1000;

// The text without trailing blanks and control characters.
QString TrimResultEnd(const QString& text);
// Line breaks made CR LF.
QString CrLf(const QString& text);

// ---- one run ------------------------------------------------------------------------------

// Index of the run step of the checklist step, appended (not ticked, no result) when missing.
qint32 EnsureRunStep(TCompRun& run, const TCheckStep& step);
// The new result: the text's end trimmed; appended after an empty line when both are not empty.
QString NewResult(const QString& present, const QString& text, bool append);
// The number of the checklist's steps whose run step is ticked.
qint32 TickedStepsOf(const TChecklist& checklist, const TCompRun& run);
// The steps a run is worked by when it lives on the server: the checklist's steps, then one
// for each run step this copy of the checklist lacks (added by a colleague after the copy
// was read, or taken out after the run started), in the run's order, with the run step's
// text (kStepTakenOut when it has none). The server's run is complete only when all of
// these are ticked.
TChecklist RunChecklist(const TChecklist& checklist, const TCompRun& run);
// The compact bodies of a change of one run step.
QString RunTickBody(bool ticked, const QString& stepText, qint32 position);
QString RunResultBody(const QString& result, const QString& stepText, qint32 position);
// Completes the run without a server: counts, time, name and the texts of removed steps.
void CompleteRunHere(TCompRun& run, const TChecklist& checklist, double now, const QString& by);
// Tells one list of runs from another (ids, done flags, ticks, results).
QString CompSignature(const QList<TCompRun>& runs);

// ---- the runs row ---------------------------------------------------------------------------
struct TRunButton {
    QString Id;       // empty for "My ticks"
    QString Caption;  // "&" doubled
    QString Hint;
    bool Pressed = false;
};
// Empty when no run is open and none is shown; else "My ticks", the open runs and the shown
// completed run. With runSteps, each open run counts its steps by RunChecklist.
QList<TRunButton> RunButtons(const TChecklist& checklist, const QList<TCompRun>& runs, const QString& shownId,
                             bool runSteps = false);

// ---- the report ------------------------------------------------------------------------------

// The run's steps in checklist order, then those no longer in the checklist; with every
// step, a checklist step without run step is listed as an empty, unticked one.
QList<TRunStep> ReportSteps(const TChecklist& checklist, const TCompRun& run, bool everyStep);
QString RunReportText(const TChecklist& checklist, const TCompRun& run);

// ---- texts ------------------------------------------------------------------------------------
QString CompletedRunText(const QString& title, const QString& computer);
QString StartedRunsText(const QString& title, qint32 count, const QString& skipped, bool server);
QString DoubleAmps(const QString& text);

// ---- starting runs ----------------------------------------------------------------------------
struct TStartPlan {
    QList<TCompRun> Runs;  // new, in the keys' order
    QString Skipped;       // " Already open for ... (carry on with that one)." or empty
};
TStartPlan PlanRuns(const TChecklist& checklist, const QList<TCompRun>& shown, const QStringList& keys,
                    const QStringList& names, double now, const QString& by);

// ---- the picker ----------------------------------------------------------------------------------

// The ticked computers: "key=name" lines sorted ignoring case, one per key.
class TPickedList {
public:
    const QStringList& Lines() const { return FLines; }
    qint32 Count() const { return qint32(FLines.size()); }
    bool HasKey(const QString& key) const;
    // Adds the line unless one with the key is there.
    void Add(const QString& key, const QString& name);
    // Adds the whole line unless an equal one (case ignored) is there.
    void AddLine(const QString& line);
    void RemoveKey(const QString& key);
    void Clear();
    static QString KeyOf(const QString& line);
    static QString NameOf(const QString& line);
    // Lower-case keys, for quick tests.
    const QSet<QString>& Keys() const { return FKeys; }

private:
    QStringList FLines;
    QSet<QString> FKeys;
};

// A computer's facts as read from its record, before they are packed into TPickSources.
struct TPickFacts {
    QString Key, Name, Customer;
    QString HostAndSystem;  // the host name and the system, blank-separated
    bool Online = false;
    int Id = 0;  // the record's "id"
};

// The computers of a list as the picker keeps them, sorted by customer (case ignored, then
// exact) and name. Each computer's key, its lower-case key, its name and its lower-case
// search text (name, customer, host name and system, blank-separated) sit one after another
// in one block of bytes, every UTF-16 unit written as UTF-8 writes a character of one unit
// (a surrogate alone too), so a word occurs in a search text exactly where its UTF-16 form
// does; each customer's spelling is held once. Copies share the block and the table until
// one of them changes; a computer placed again adds its texts at the block's end, and the
// ones it leaves stay until the next list.
class TPickSources {
public:
    int Count() const { return int(FEntries.size()); }
    QString Key(int i) const { return Decode(FEntries[i].At, FEntries[i].KeySize); }
    QString Name(int i) const;
    const QString& Customer(int i) const { return FCustomers[FEntries[i].Customer]; }
    bool Online(int i) const { return FEntries[i].Online; }
    int Id(int i) const { return FEntries[i].Id; }
    // The lower-case key, in the block's form.
    QByteArrayView LowerKey(int i) const;
    // Whether the lower-case search text holds the word, given in the block's form.
    bool Holds(int i, QByteArrayView word) const;
    // Both lists share their block, their table and their entries.
    bool IsSharedWith(const TPickSources& other) const;
    bool IsDetached() const { return FEntries.isDetached() && FBytes.isDetached(); }

    // The text in the block's form, and back.
    static QByteArray Encode(QStringView text);
    static QString Decode(QByteArrayView bytes);

    // Sorts the facts and packs them (any thread).
    static TPickSources Pack(QList<TPickFacts> facts);
    // The computer with the id leaves; the facts (when given) take their sorted place, after
    // the computers they tie with.
    void Place(int id, const TPickFacts* facts);

private:
    struct TEntry {
        quint32 At = 0;  // where the key starts; the lower-case key, the name and the search text follow
        quint32 KeySize = 0;
        quint32 LowerKeySize = 0;  // 0: the key is its own lower-case form
        quint32 NameSize = 0;
        quint32 SearchSize = 0;
        qint32 Customer = 0;  // in FCustomers
        qint32 Id = 0;
        bool Online = false;
    };
    QString Decode(quint32 at, quint32 size) const;
    TEntry Append(const TPickFacts& facts);
    bool Before(const TPickFacts& facts, int i) const;

    QByteArray FBytes;
    QList<TEntry> FEntries;
    QStringList FCustomers;
    std::pair<QString, QByteArray> FLowerOf;  // the last customer written, lower-cased
};

// The computers of the list, sorted. Reads the records only, so it may run on any thread
// over a list no one changes meanwhile.
TPickSources PreparePickSources(const JsonValue* computers);
// The same in two steps: the records' facts read as they are (where the list lives), then
// packed (TPickSources::Pack, on any thread).
QList<TPickFacts> GatherPickSources(const JsonValue* computers);
// The facts of the records from..to-1 (within the list) added to facts: the first step taken a
// slice at a time. Gives where it stopped.
int GatherPickSources(const JsonValue* computers, int from, int to, QList<TPickFacts>& facts);
// The computer with the id leaves the sources; the record (when given) takes its sorted
// place, after the computers it ties with.
void PlacePickSource(TPickSources& sources, int id, const JsonValue* record);

struct TPickRow {
    enum Kind { Customer, Computer, Note };
    Kind RowKind = Computer;
    QString Text;  // as shown: plain text
    QString Tag;   // "cust:..." or "key=name"; empty for rows that cannot be ticked
    qint32 Group = 0;
    bool Ticked = false;
    bool Enabled = true;
    QString Hint;
};
struct TPickInput {
    const TPickSources* Sources = nullptr;
    const TPickedList* Picked = nullptr;
    QSet<QString> Open;  // lower-case asset keys of open runs
    QString Search;
    bool OnlineOnly = false;
    bool TickedOnly = false;
    bool Preparing = false;  // the sources are being prepared: no note that the list is empty
};
// The rows of the list and how many computer rows it holds.
QList<TPickRow> FillPickRows(const TPickInput& input, qint32& shown);
// The customer rows' texts, ticks and enabled states from their groups.
void UpdatePickGroups(QList<TPickRow>& rows);
QString PickStartCaption(qint32 picked);
QString PickCountText(qint32 shown, qint32 picked, qint32 open);

}  // namespace pelidor::checklist
