/*
 * Holds the logic behind running a checklist for a computer: matching run steps to checklist
 * steps, JSON bodies, run buttons, the report, the plan for new runs and the rows of the computer
 * picker. Picker data goes from JSON records into TPickFacts, is sorted and packed into one byte
 * buffer with an entry per computer, and FillPickRows searches those bytes directly, without
 * decoding them. The picked computers are kept as sorted "key=name" lines beside a set of
 * lower-case keys, and both have to change together. One order, customer then name, underlies
 * sorting, inserting and merging in hand-typed names, so the comparisons must agree.
 */
#include "checklists/ChecklistRunRules.h"

#include "checklists/ChecklistRules.h"
#include "computers/AssetKey.h"
#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "core/SharedItems.h"
#include "look/Palette.h"
#include "platform/Json.h"

#include <QUuid>
#include <algorithm>
#include <cstring>

namespace pelidor::checklist {

// Cuts blanks, line ends and control characters from the end only, so indentation at the start
// survives. "ok \r\n" gives "ok", and a text of nothing but blanks gives an empty one.
QString TrimResultEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1].unicode() < 32 || text[end - 1].unicode() == 127))
        --end;
    return text.left(end);
}

QString CrLf(const QString& text)
{
    QString out = text;
    // Pairs are folded to a single \n before lone \r characters; the other way round each pair
    // would become two line ends. "a\r\nb\rc" ends up as "a\r\nb\r\nc".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// For captions of Qt buttons, where a single & marks the next letter as the shortcut and is not
// shown itself: "R&D" has to go in as "R&&D".
QString DoubleAmps(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// ---- one run ------------------------------------------------------------------------------------

qint32 EnsureRunStep(TCompRun& run, const TCheckStep& step)
{
    // A step added to the checklist after the run started has no entry in the run yet. The new one
    // goes to the end, so indexes of the other steps stay right, though references into run.Steps
    // may not survive the append.
    qint32 index = run.StepIndex(step.Id);
    if (index >= 0)
        return index;
    TRunStep made;
    made.StepId = step.Id;
    made.Text = step.Text;
    run.Steps << made;
    return qint32(run.Steps.size()) - 1;
}

// Appending puts an empty line between the old and the new text: "a" and "b \n" give "a\r\n\r\nb".
// Appending a blank text leaves the old result as it is, while replacing with a blank text clears
// it.
QString NewResult(const QString& present, const QString& text, bool append)
{
    const QString clean = TrimResultEnd(text);
    if (append && !present.isEmpty() && !clean.isEmpty())
        return present + QStringLiteral("\r\n\r\n") + clean;
    if (append && clean.isEmpty())
        return present;
    return clean;
}

// Walks the checklist's steps rather than the run's, so a tick on a step that the checklist no
// longer has is not counted. The result therefore cannot exceed the number of steps in the
// checklist passed in; pass RunChecklist's answer to count the others too.
qint32 TickedStepsOf(const TChecklist& checklist, const TCompRun& run)
{
    qint32 ticked = 0;
    for (const TCheckStep& step : checklist.Steps) {
        const qint32 index = run.StepIndex(step.Id);
        if (index >= 0 && run.Steps[index].Ticked)
            ++ticked;
    }
    return ticked;
}

namespace {

// Step ids are compared without regard to case.
bool InChecklist(const TChecklist& checklist, const QString& stepId)
{
    return std::any_of(checklist.Steps.begin(), checklist.Steps.end(),
                       [&](const TCheckStep& s) { return s.Id.compare(stepId, Qt::CaseInsensitive) == 0; });
}

}  // namespace

// The checklist as this run sees it: the present steps first, then the run's steps that have since
// been taken out. A checklist with A and B and a run with A and C give A, B, C. Run steps without
// an id are left out, as nothing could be matched to them.
TChecklist RunChecklist(const TChecklist& checklist, const TCompRun& run)
{
    TChecklist out = checklist;
    for (const TRunStep& runStep : run.Steps) {
        if (runStep.StepId.isEmpty() || InChecklist(checklist, runStep.StepId))
            continue;
        TCheckStep step;
        step.Id = runStep.StepId;
        step.Text = runStep.Text.isEmpty() ? kStepTakenOut : runStep.Text;
        out.Steps << step;
    }
    return out;
}

namespace {

// A JSON string literal with every character below 32 or above 127 as \uXXXX.
QString JsonText(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '"' || u == '\\')
            out += QLatin1Char('\\') + c;
        else if (u < 32 || u > 127)
            out += QStringLiteral("\\u") + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// The value goes in as it stands, so it must already be valid JSON: true, false or what JsonText
// returned. The step text is escaped here. A tick gives for instance
// {"ticked":true,"text":"Reboot","position":2}.
QString StepBody(const char* first, const QString& value, const QString& stepText, qint32 position)
{
    return QStringLiteral("{\"") + QLatin1String(first) + QStringLiteral("\":") + value + QStringLiteral(",\"text\":") +
           JsonText(stepText) + QStringLiteral(",\"position\":") + QString::number(position) + QLatin1Char('}');
}

}  // namespace

QString RunTickBody(bool ticked, const QString& stepText, qint32 position)
{
    return StepBody("ticked", ticked ? QStringLiteral("true") : QStringLiteral("false"), stepText, position);
}

QString RunResultBody(const QString& result, const QString& stepText, qint32 position)
{
    return StepBody("result", JsonText(result), stepText, position);
}

void CompleteRunHere(TCompRun& run, const TChecklist& checklist, double now, const QString& by)
{
    run.Done = true;
    run.CompletedAt = now;
    run.CompletedBy = by;
    // Both counts are taken against the checklist as it is now, so StepsDone stays within
    // StepsTotal even when the run holds ticks for steps since taken out.
    run.StepsTotal = qint32(checklist.Steps.size());
    run.StepsDone = TickedStepsOf(checklist, run);
    // Steps that have no text of their own get the same placeholder that RunChecklist shows for
    // them.
    for (TRunStep& step : run.Steps)
        if (step.Text.isEmpty())
            step.Text = kStepTakenOut;
}

// A text to compare with an earlier one to see whether runs, their order, done marks, ticks or
// results have changed. A result enters as its length and 32 bits of its hash, which keeps the
// text short; the fixed seed 0 makes hashes from different calls comparable. Names, times and step
// texts are not part of it, so a change in those alone leaves the signature the same.
QString CompSignature(const QList<TCompRun>& runs)
{
    QString sig;
    const auto word = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    for (const TCompRun& run : runs) {
        sig += run.Id + word(run.Done) + QLatin1Char('|');
        for (const TRunStep& step : run.Steps)
            sig += step.StepId + word(step.Ticked) + QString::number(step.Result.size()) + QLatin1Char(',') +
                   QString::number(qHash(step.Result, 0) & 0xFFFFFFFFu) + QLatin1Char(';');
    }
    return sig;
}

// ---- the runs row -------------------------------------------------------------------------------

QList<TRunButton> RunButtons(const TChecklist& checklist, const QList<TCompRun>& runs, const QString& shownId,
                             bool runSteps)
{
    // Stays -1 when the shown run is not in the list; then no button is marked as the current one.
    const qint32 shown = shownId.isEmpty() ? -1 : FindCompRun(runs, shownId);
    qint32 open = 0;
    for (const TCompRun& run : runs)
        open += run.Done ? 0 : 1;
    QList<TRunButton> buttons;
    // Without open runs the row disappears, except while a run is shown: then "My ticks" has to
    // stay as the way back from it.
    if (open == 0 && shownId.isEmpty())
        return buttons;
    buttons << TRunButton{QString(), QStringLiteral("My ticks"),
                          QStringLiteral("The checklist with your own ticks (not for a computer)"), shownId.isEmpty()};
    for (qint32 i = 0; i < runs.size(); ++i) {
        const TCompRun& run = runs[i];
        if (!run.Done) {
            // With runSteps, steps taken out of the checklist still count for the run. If 2 of 5
            // present steps and 1 removed step are ticked, the button says 3/6, otherwise 2/5.
            const TChecklist steps = runSteps ? RunChecklist(checklist, run) : checklist;
            buttons << TRunButton{run.Id,
                                  DoubleAmps(QString::asprintf("%s  %d/%d", qUtf8Printable(run.ComputerName),
                                                               TickedStepsOf(steps, run), qint32(steps.Steps.size()))),
                                  QStringLiteral("The run for ") + run.ComputerName + QStringLiteral(", started ") +
                                      RunDateText(run.StartedAt) + QStringLiteral(" by ") + run.StartedBy +
                                      QStringLiteral(". Click to work on it."),
                                  i == shown};
        } else if (i == shown) {
            // A completed run has a button only while it is the one shown, so finished runs do not
            // fill up the row.
            buttons << TRunButton{run.Id, DoubleAmps(run.ComputerName + QStringLiteral("  (completed)")),
                                  QStringLiteral("The completed run for ") + run.ComputerName +
                                      QStringLiteral(": its ticks and results"),
                                  true};
        }
    }
    return buttons;
}

// ---- the report ---------------------------------------------------------------------------------

QList<TRunStep> ReportSteps(const TChecklist& checklist, const TCompRun& run, bool everyStep)
{
    // Keeps the checklist's order and puts the run's steps that are no longer in the checklist at
    // the end. Steps the run has no entry for appear only with everyStep, as blank entries
    // carrying the checklist's text.
    QList<TRunStep> steps;
    for (const TCheckStep& step : checklist.Steps) {
        const qint32 index = run.StepIndex(step.Id);
        if (index >= 0) {
            steps << run.Steps[index];
        } else if (everyStep) {
            TRunStep empty;
            empty.StepId = step.Id;
            empty.Text = step.Text;
            steps << empty;
        }
    }
    for (const TRunStep& step : run.Steps)
        if (!InChecklist(checklist, step.StepId))
            steps << step;
    return steps;
}

QString RunReportText(const TChecklist& checklist, const TCompRun& run)
{
    const QString br = QStringLiteral("\r\n");
    QString text = checklist.Title + QStringLiteral(" for ") + run.ComputerName + br;
    if (run.Done)
        text += QStringLiteral("Completed ") + RunDateText(run.CompletedAt) + QStringLiteral(" by ") + run.CompletedBy;
    else
        text += QStringLiteral("Started ") + RunDateText(run.StartedAt) + QStringLiteral(" by ") + run.StartedBy +
                QStringLiteral(" (not completed yet)");
    text += br + br;
    const QList<TRunStep> steps = ReportSteps(checklist, run, true);
    for (qint32 i = 0; i < steps.size(); ++i) {
        const TRunStep& step = steps[i];
        text += (step.Ticked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + QString::number(i + 1) +
                QStringLiteral(". ") + step.Text + br;
        // CrLf comes first so that each line end is the pair the replace looks for; every further
        // line of a result is then indented like its first. "a\nb" is written as "    a\r\n
        // b\r\n".
        if (!step.Result.isEmpty())
            text += QStringLiteral("    ") + CrLf(step.Result).replace(br, br + QStringLiteral("    ")) + br;
    }
    return text;
}

// ---- texts --------------------------------------------------------------------------------------

QString CompletedRunText(const QString& title, const QString& computer)
{
    return QStringLiteral("Completed \"") + title + QStringLiteral("\" for ") + computer +
           QStringLiteral(". History lists it with its ticks and results.");
}

// The skipped text is put straight behind the full stop, so it must be empty or begin with a
// blank, as PlanRuns builds it.
QString StartedRunsText(const QString& title, qint32 count, const QString& skipped, bool server)
{
    return QStringLiteral("Started \"") + title + QStringLiteral("\" for ") + QString::number(count) +
           QStringLiteral(" computer(s).") + skipped +
           (server ? QStringLiteral(" Click a computer above the steps to work on it; everybody sees the same ticks "
                                    "and results.")
                   : QStringLiteral(" Click a computer above the steps to work on it."));
}

// ---- starting runs ------------------------------------------------------------------------------

TStartPlan PlanRuns(const TChecklist& checklist, const QList<TCompRun>& shown, const QStringList& keys,
                    const QStringList& names, double now, const QString& by)
{
    TStartPlan plan;
    QStringList skipped;
    for (qint32 i = 0; i < keys.size() && i < names.size(); ++i) {
        // An open run for the same asset key, case ignored, blocks a second one; a completed run
        // does not.
        const bool open = std::any_of(shown.begin(), shown.end(), [&](const TCompRun& run) {
            return !run.Done && run.AssetKey.compare(keys[i], Qt::CaseInsensitive) == 0;
        });
        if (open) {
            skipped << names[i];
            continue;
        }
        TCompRun run;
        run.Id = NormalShareId(QUuid::createUuid().toString());
        run.ChecklistId = checklist.Id;
        run.Title = checklist.Title;
        run.AssetKey = keys[i];
        run.ComputerName = names[i];
        run.StartedAt = now;
        run.StartedBy = by;
        run.StepsTotal = qint32(checklist.Steps.size());
        // The step texts are copied into the run, so that RunChecklist and the report can still
        // name a step after it has been taken out of the checklist.
        for (const TCheckStep& step : checklist.Steps) {
            TRunStep made;
            made.StepId = step.Id;
            made.Text = step.Text;
            run.Steps << made;
        }
        plan.Runs << run;
    }
    if (!skipped.isEmpty())
        plan.Skipped = QStringLiteral(" Already open for ") + skipped.join(QStringLiteral(", ")) +
                       QStringLiteral(" (carry on with that one).");
    return plan;
}

// ---- the picker ---------------------------------------------------------------------------------

QString TPickedList::KeyOf(const QString& line)
{
    // The first "=" divides the line, so a name may contain one but a key may not: "k1=Desk=2" has
    // the key "k1" and the name "Desk=2". A line without "=" is all key and has an empty name.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString TPickedList::NameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool TPickedList::HasKey(const QString& key) const
{
    // FKeys holds lower-case keys, so whatever reads or changes it has to lower-case the key
    // first.
    return FKeys.contains(key.toLower());
}

void TPickedList::AddLine(const QString& line)
{
    // The lines are kept sorted ignoring case, so an equal line can only stand at the position the
    // search gives. Only equal lines are refused here; two names under one key both go in, and it
    // is Add that turns away a known key.
    const auto at = std::lower_bound(FLines.begin(), FLines.end(), line, [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (at != FLines.end() && at->compare(line, Qt::CaseInsensitive) == 0)
        return;
    FLines.insert(at, line);
    FKeys.insert(KeyOf(line).toLower());
}

void TPickedList::Add(const QString& key, const QString& name)
{
    if (!HasKey(key))
        AddLine(key + QLatin1Char('=') + name);
}

void TPickedList::RemoveKey(const QString& key)
{
    // Takes out every line with this key, whatever its name, so that no line is left once the key
    // is gone from FKeys.
    FLines.removeIf([&](const QString& line) { return KeyOf(line).compare(key, Qt::CaseInsensitive) == 0; });
    FKeys.remove(key.toLower());
}

void TPickedList::Clear()
{
    FLines.clear();
    FKeys.clear();
}

namespace {

// Customer ignoring case, then exactly (so each spelling is one group): negative, zero or
// positive as a comes before, ties with or comes after b.
int CustomerOrder(const QString& a, const QString& b)
{
    // Sorting "ACME" and "Acme" only ignoring case would let their computers mix. The exact
    // comparison breaks the tie, so each spelling forms one unbroken block, which Pack and the
    // headings of FillPickRows depend on.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c : a.compare(b);
}

// The customer, then the name ignoring case.
bool PickBefore(const QString& customerA, const QString& nameA, const QString& customerB, const QString& nameB)
{
    const int c = CustomerOrder(customerA, customerB);
    if (c != 0)
        return c < 0;
    return nameA.compare(nameB, Qt::CaseInsensitive) < 0;
}

// The facts before the picker's computer i (the name is only read on a customer's tie).
bool FactsBefore(const TPickFacts& facts, const TPickSources& sources, int i)
{
    // The same order as PickBefore, and it has to stay so. A full tie gives false, which puts a
    // newly placed computer after its equals and lists a computer ahead of a typed name that ties
    // with it.
    const int c = CustomerOrder(facts.Customer, sources.Customer(i));
    if (c != 0)
        return c < 0;
    return facts.Name.compare(sources.Name(i), Qt::CaseInsensitive) < 0;
}

// Appends each UTF-16 unit of the text as UTF-8 writes a character of one unit; gives the
// bytes appended.
quint32 AppendUnits(QByteArray& bytes, QStringView text)
{
    // Counts one byte per unit plus one or two extra, using the same limits as the writing loop
    // below; the two must agree, because that loop writes through a bare pointer. "é" (E9) takes 2
    // bytes, C3 A9. Each half of a surrogate pair takes 3, which differs from standard UTF-8, so
    // these bytes are only for comparing with and decoding by this class.
    qsizetype size = text.size();
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 0 : c.unicode() < 0x800 ? 1 : 2;
    const qsizetype start = bytes.size();
    bytes.resize(start + size);
    char* out = bytes.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return quint32(size);
}

bool IsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool HasAsciiUpper(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            return true;
    return false;
}

// Appends ASCII texts lower-cased, a blank between two: what lower-casing them joined gives.
quint32 AppendAsciiLower(QByteArray& bytes, std::initializer_list<QStringView> texts)
{
    // Starts with the number of blanks between the texts, so at least one text is needed. An empty
    // text keeps its blanks: "PC1", "" and "Win" give "pc1  win".
    qsizetype size = qsizetype(texts.size()) - 1;
    for (const QStringView text : texts)
        size += text.size();
    const qsizetype start = bytes.size();
    bytes.resize(start + size);
    char* out = bytes.data() + start;
    bool first = true;
    for (const QStringView text : texts) {
        if (!first)
            *out++ = ' ';
        first = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
        }
    }
    return quint32(size);
}

bool HasSurrogate(QStringView text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// Appends the text lower-cased: ASCII as it is written, others through QString.
quint32 AppendLower(QByteArray& bytes, QStringView text)
{
    return IsAscii(text) ? AppendAsciiLower(bytes, {text}) : AppendUnits(bytes, text.toString().toLower());
}

// The record's facts as they are.
TPickFacts GatherPickFacts(const JsonValue& record)
{
    TPickFacts facts;
    facts.Key = AssetKeyOf(record);
    // The first of the three names that is not empty wins; with none of them the name stays empty.
    facts.Name = JStr(record, u"name");
    if (facts.Name.isEmpty())
        facts.Name = JStr(record, u"screenconnect_name");
    if (facts.Name.isEmpty())
        facts.Name = JStr(record, u"hostname");
    facts.Customer = JStr(record, u"customer");
    facts.Online = ComputerStatus(&record).compare(QLatin1String("online"), Qt::CaseInsensitive) == 0;
    // Used for searching only: it becomes the last part of the search text and is not kept
    // separately.
    facts.HostAndSystem = JStr(record, u"hostname") + QLatin1Char(' ') + JStr(record, u"os");
    facts.Id = JInt(record, u"id");
    return facts;
}

}  // namespace

// Search words and keys must pass through here before they are compared with the stored bytes,
// since the stored form differs from toUtf8 for surrogate pairs.
QByteArray TPickSources::Encode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    AppendUnits(bytes, text);
    return bytes;
}

// Undoes Encode and expects its output. C3 A9 gives (3 << 6) | 29 hex = E9, "é". The length checks
// keep it from reading past the end, so a sequence cut off there is dropped.
QString TPickSources::Decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        if (b < 0x80) {
            text += QChar(b);
        } else if (b < 0xE0 && i + 1 < bytes.size()) {
            text += QChar(char16_t(((b & 0x1F) << 6) | (uchar(bytes[i + 1]) & 0x3F)));
            i += 1;
        } else if (i + 2 < bytes.size()) {
            text += QChar(char16_t(((b & 0x0F) << 12) | ((uchar(bytes[i + 1]) & 0x3F) << 6) | (uchar(bytes[i + 2]) & 0x3F)));
            i += 2;
        }
    }
    return text;
}

QString TPickSources::Decode(quint32 at, quint32 size) const
{
    return Decode(QByteArrayView(FBytes.constData() + at, size));
}

QString TPickSources::Name(int i) const
{
    // A computer's block holds the key, the lower-case key if it differs, the name and the search
    // text, in the order Append writes them. Each part starts at At plus the sizes of the parts
    // before it, so a change to the layout must be made in Append and in all the readers.
    const TEntry& e = FEntries[i];
    return Decode(e.At + e.KeySize + e.LowerKeySize, e.NameSize);
}

// A LowerKeySize of 0 means that the key is lower case already and serves for both. The view
// points into FBytes and is no longer valid once Append has added to the buffer.
QByteArrayView TPickSources::LowerKey(int i) const
{
    const TEntry& e = FEntries[i];
    return e.LowerKeySize ? QByteArrayView(FBytes.constData() + e.At + e.KeySize, e.LowerKeySize)
                          : QByteArrayView(FBytes.constData() + e.At, e.KeySize);
}

// The word must be lower-cased and encoded, as the search text is. Comparing plain bytes is
// enough, because a character's first byte cannot be mistaken for a following one, so a match
// cannot begin in the middle of a character.
bool TPickSources::Holds(int i, QByteArrayView word) const
{
    const TEntry& e = FEntries[i];
    const char* text = FBytes.constData() + e.At + e.KeySize + e.LowerKeySize + e.NameSize;
    return memmem(text, e.SearchSize, word.data(), size_t(word.size())) != nullptr;
}

// Writes the texts of one computer to the end of FBytes and returns the entry describing them. The
// caller still has to set the entry's Customer index and put it into FEntries at its sorted place.
TPickSources::TEntry TPickSources::Append(const TPickFacts& facts)
{
    // Three bytes at most for each unit, with room for the lower-case forms (which may be
    // longer): the block's offsets stay below 4 GB.
    const qsizetype most =
        9 * (facts.Key.size() + facts.Name.size() + facts.Customer.size() + facts.HostAndSystem.size() + 2);
    // Checked before the first byte is written, so a throw leaves FBytes unchanged. At and the
    // sizes are 32-bit and would wrap beyond this limit.
    if (FBytes.size() + most > qsizetype(0xFFFFFFFFu))
        throw Exception(QStringLiteral("The computer list's texts are too long for the computer picker."));
    TEntry entry;
    entry.At = quint32(FBytes.size());
    entry.KeySize = AppendUnits(FBytes, facts.Key);
    // ASCII texts are lower-cased as they are written; others as before, whole.
    if (IsAscii(facts.Key)) {
        // Left out when it would only repeat the key; LowerKey then falls back to the key itself.
        if (HasAsciiUpper(facts.Key))
            entry.LowerKeySize = AppendAsciiLower(FBytes, {facts.Key});
    } else if (const QString lowerKey = facts.Key.toLower(); lowerKey != facts.Key) {
        entry.LowerKeySize = AppendUnits(FBytes, lowerKey);
    }
    entry.NameSize = AppendUnits(FBytes, facts.Name);
    // Lower-casing goes character by character, so the parts may be lower-cased apart, the
    // customer once for its computers; a surrogate (whose case may hang on its neighbour)
    // sends the whole text through QString as before.
    if (IsAscii(facts.Name) && IsAscii(facts.Customer) && IsAscii(facts.HostAndSystem)) {
        entry.SearchSize = AppendAsciiLower(FBytes, {facts.Name, facts.Customer, facts.HostAndSystem});
    } else if (!HasSurrogate(facts.Name) && !HasSurrogate(facts.Customer) && !HasSurrogate(facts.HostAndSystem)) {
        // Remembers the last customer's lower-case bytes, so that in a sorted list each customer
        // is converted once and not for every computer. An empty customer matches the initial
        // empty pair, whose empty bytes are right for it.
        if (facts.Customer != FLowerOf.first) {
            FLowerOf.first = facts.Customer;
            FLowerOf.second.clear();
            AppendLower(FLowerOf.second, facts.Customer);
        }
        entry.SearchSize = AppendLower(FBytes, facts.Name);
        FBytes += ' ';
        FBytes += FLowerOf.second;
        FBytes += ' ';
        // The 2 stands for the blanks around the customer. With 3 bytes of name, 5 of customer and
        // 10 of host and system the size is 3 + 5 + 2 + 10 = 20, the same layout as in the other
        // two branches.
        entry.SearchSize += quint32(FLowerOf.second.size()) + 2 + AppendLower(FBytes, facts.HostAndSystem);
    } else {
        entry.SearchSize = AppendUnits(
            FBytes,
            (facts.Name + QLatin1Char(' ') + facts.Customer + QLatin1Char(' ') + facts.HostAndSystem).toLower());
    }
    entry.Online = facts.Online;
    entry.Id = facts.Id;
    return entry;
}

TPickSources TPickSources::Pack(QList<TPickFacts> facts)
{
    // Stable, so computers with the same customer and name keep the order of their records.
    std::stable_sort(facts.begin(), facts.end(), [](const TPickFacts& a, const TPickFacts& b) {
        return PickBefore(a.Customer, a.Name, b.Customer, b.Name);
    });
    TPickSources sources;
    qsizetype size = 0;
    // An estimate of one byte per character, with key and name counted twice for their lower-case
    // forms. Longer characters just make the buffer grow, and squeeze returns what was not used.
    for (const TPickFacts& f : std::as_const(facts))
        size += 2 * (f.Key.size() + f.Name.size()) + f.Customer.size() + f.HostAndSystem.size() + 2;
    sources.FBytes.reserve(size);
    sources.FEntries.reserve(facts.size());
    // Sorted by customer, the computers of one spelling follow each other.
    for (const TPickFacts& f : std::as_const(facts)) {
        TEntry entry = sources.Append(f);
        // Looking at the last customer is enough only because the facts are sorted; Place, which
        // adds out of order, has to search the whole list.
        if (sources.FCustomers.isEmpty() || sources.FCustomers.constLast() != f.Customer)
            sources.FCustomers << f.Customer;
        entry.Customer = qint32(sources.FCustomers.size() - 1);
        sources.FEntries << entry;
    }
    sources.FBytes.squeeze();
    sources.FLowerOf = {};
    return sources;
}

// Replaces, adds or removes one computer without packing everything again. An id of 0 removes
// nothing, and null facts mean removal only.
void TPickSources::Place(int id, const TPickFacts* facts)
{
    // Only the entry goes. Its bytes and its customer's name stay where they are, so the offsets
    // and customer indexes of the other entries remain right.
    if (id != 0)
        FEntries.removeIf([id](const TEntry& entry) { return entry.Id == id; });
    if (!facts)
        return;
    TEntry entry = Append(*facts);
    entry.Customer = qint32(FCustomers.indexOf(facts->Customer));
    if (entry.Customer < 0) {
        FCustomers << facts->Customer;
        entry.Customer = qint32(FCustomers.size() - 1);
    }
    // After the computers it ties with.
    int low = 0, high = Count();
    // A binary search, so FEntries must be sorted as Pack left it. Among 4 entries that all tie,
    // middle is 2 and then 3, low ends at 4, and the new one goes last.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (FactsBefore(*facts, *this, middle))
            high = middle;
        else
            low = middle + 1;
    }
    FEntries.insert(low, entry);
}

QList<TPickFacts> GatherPickSources(const JsonValue* computers)
{
    QList<TPickFacts> facts;
    if (!computers || !computers->IsArray())
        return facts;
    facts.reserve(computers->Count());
    GatherPickSources(computers, 0, computers->Count(), facts);
    return facts;
}

// Gathers one slice, so a long list can be read in several steps, and returns where the next slice
// starts. With 250 records, from 200 and to 300 read 200 to 249 and return 250. Elements that are
// not objects are skipped but still count as passed; without an array, from comes back unchanged.
int GatherPickSources(const JsonValue* computers, int from, int to, QList<TPickFacts>& facts)
{
    if (!computers || !computers->IsArray())
        return from;
    to = std::min(to, computers->Count());
    for (int i = std::max(from, 0); i < to; ++i)
        if (const JsonValue& record = computers->At(i); record.IsObject())
            facts << GatherPickFacts(record);
    return std::max(from, to);
}

TPickSources PreparePickSources(const JsonValue* computers)
{
    return TPickSources::Pack(GatherPickSources(computers));
}

// A missing record, or one that is not an object, takes the computer out of the list. Otherwise
// the entry with this id is replaced, and its new position follows from the record's present
// customer and name.
void PlacePickSource(TPickSources& sources, int id, const JsonValue* record)
{
    if (!record || !record->IsObject()) {
        sources.Place(id, nullptr);
        return;
    }
    const TPickFacts facts = GatherPickFacts(*record);
    sources.Place(id, &facts);
}

// Works in three stages: choose the computers to list, merge the typed names in among them by the
// common order, then turn the list into rows with a heading for each customer. On return, shown is
// the number of computer rows, without headings and notes.
QList<TPickRow> FillPickRows(const TPickInput& input, qint32& shown)
{
    shown = 0;
    QList<TPickFacts> typed;
    if (input.Picked)
        for (const QString& line : input.Picked->Lines()) {
            const QString key = TPickedList::KeyOf(line);
            // Names typed by hand exist only among the picked lines, not in the sources. They are
            // listed whatever the search and the filters say, since otherwise their ticks would
            // count without being visible.
            if (key.startsWith(QLatin1String("name:")))
                typed << TPickFacts{key, TPickedList::NameOf(line), kTypedByHand, QString(), false, 0};
        }
    std::stable_sort(typed.begin(), typed.end(), [](const TPickFacts& a, const TPickFacts& b) {
        return PickBefore(a.Customer, a.Name, b.Customer, b.Name);
    });
    // Every word has to be found, each of them anywhere in the name, customer, host name or
    // system, so "acme win" finds the Windows computers of Acme.
    const QStringList words = input.Search.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<QByteArray> needles;
    for (const QString& word : words)
        needles.push_back(TPickSources::Encode(word));
    const QSet<QString> none;
    const QSet<QString>& picked = input.Picked ? input.Picked->Keys() : none;
    // Encoded once here, so that each computer's key can be tested as bytes, without decoding it.
    QSet<QByteArray> pickedBytes;
    for (const QString& key : picked)
        pickedBytes.insert(TPickSources::Encode(key));

    // The listed computers in order: an index into the sources, or ~t for typed[t].
    const TPickSources noSources;
    const TPickSources& sources = input.Sources ? *input.Sources : noSources;
    std::vector<int> listed;
    qint32 t = 0;
    // Adds the typed names that belong before the computer next, or all that remain when next is
    // negative. They go in as ~0 = -1, ~1 = -2 and so on, which keeps them apart from computer 0;
    // ~item gives the index back.
    const auto takeTypedBefore = [&](int next) {
        while (t < typed.size() && (next < 0 || FactsBefore(typed[t], sources, next)))
            listed.push_back(~t++);
    };
    for (int i = 0; i < sources.Count(); ++i) {
        bool ticked = false;
        if (!pickedBytes.isEmpty()) {
            const QByteArrayView key = sources.LowerKey(i);
            // fromRawData copies nothing. The borrowed bytes last long enough, as the sources do
            // not change during this call.
            ticked = pickedBytes.contains(QByteArray::fromRawData(key.data(), key.size()));
        }
        bool show;
        // TickedOnly sets aside the search and the online filter. Without it, a ticked computer is
        // shown even if it fails them, so that a tick does not drop out of sight while typing.
        if (input.TickedOnly) {
            show = ticked;
        } else {
            bool matches = !input.OnlineOnly || sources.Online(i);
            for (size_t w = 0; matches && w < needles.size(); ++w)
                matches = sources.Holds(i, needles[w]);
            show = matches || ticked;
        }
        if (!show)
            continue;
        takeTypedBefore(i);
        listed.push_back(i);
    }
    takeTypedBefore(-1);

    QList<TPickRow> rows;
    const QChar dot(0x00B7);
    QString current;
    bool first = true;
    qint32 group = 0;
    for (const int item : listed) {
        // Tested before the heading is written, so the list cannot end in a heading without
        // computers. The note appears only if something is really left over: exactly kPickLimit
        // computers give no note.
        if (shown >= kPickLimit) {
            rows << TPickRow{TPickRow::Note,
                             QString::asprintf("Only the first %d are shown: type to narrow the list.", kPickLimit),
                             QString(), 0, false, false, QString()};
            break;
        }
        const bool isTyped = item < 0;
        const QString& customer = isTyped ? typed[~item].Customer : sources.Customer(item);
        const QString name = isTyped ? typed[~item].Name : sources.Name(item);
        const QString key = isTyped ? typed[~item].Key : sources.Key(item);
        const QString keyLower = isTyped ? key.toLower() : TPickSources::Decode(sources.LowerKey(item));
        const bool online = !isTyped && sources.Online(item);
        // The first flag is needed because current starts out empty: without it, computers with no
        // customer at the top of the list would get no heading.
        if (first || customer != current) {
            first = false;
            current = customer;
            ++group;
            TPickRow customerRow;
            customerRow.RowKind = TPickRow::Customer;
            customerRow.Tag = QStringLiteral("cust:") + (current.isEmpty() ? kNoCustomer : current);
            customerRow.Group = group;
            rows << customerRow;
        }
        // Open is looked up by lower-case key. A computer whose run is open gets a disabled row
        // without a Tag, so it carries no "key=name" line to pick.
        const bool open = !isTyped && input.Open.contains(keyLower);
        TPickRow row;
        row.Group = group;
        row.Text = QStringLiteral("      ") + name;
        if (online)
            row.Text += QStringLiteral("   ") + dot + QStringLiteral("   online");
        if (open) {
            row.Text += QStringLiteral("   ") + dot + QStringLiteral("   already started (open run)");
            row.Enabled = false;
            row.Hint = name + QStringLiteral(" has this checklist open already: carry on with that run");
        } else {
            row.Tag = key + QLatin1Char('=') + name;
            row.Ticked = picked.contains(keyLower);
            row.Hint = QStringLiteral("Tick to start the checklist for ") + name;
        }
        rows << row;
        ++shown;
    }
    // Says that there are no computers only when nothing else explains the empty list: no search,
    // no filter and no preparation still going on.
    if (rows.isEmpty() && words.isEmpty() && !input.OnlineOnly && !input.TickedOnly && !input.Preparing)
        rows << TPickRow{TPickRow::Note, kNoComputersNote, QString(), 0, false, false, QString()};
    // Headings have only a Tag and a Group so far. Their text and tick are counted from the
    // finished rows, so computers cut off by the limit are not included.
    UpdatePickGroups(rows);
    return rows;
}

// Needs nothing but the rows, so it can be run again after ticks in them have changed. It relies
// on a heading being followed directly by the computers of its group.
void UpdatePickGroups(QList<TPickRow>& rows)
{
    const QChar dot(0x00B7);
    for (qint32 i = 0; i < rows.size(); ++i) {
        TPickRow& customer = rows[i];
        if (customer.RowKind != TPickRow::Customer)
            continue;
        // n counts the computers that can be ticked, t those ticked and s those with an open run.
        // With three computers, one of them open and the others ticked, the heading says "2
        // computers, 2 ticked, 1 already started" and is ticked itself.
        qint32 n = 0, t = 0, s = 0;
        for (qint32 j = i + 1; j < rows.size() && rows[j].RowKind == TPickRow::Computer &&
                               rows[j].Group == customer.Group;
             ++j) {
            if (rows[j].Enabled) {
                ++n;
                t += rows[j].Ticked ? 1 : 0;
            } else {
                ++s;
            }
        }
        // Drops the 5 characters of "cust:" that FillPickRows put in front, so the two must change
        // together.
        const QString name = customer.Tag.mid(5);
        customer.Text = name + QStringLiteral("   ") + dot +
                        (n == 1 ? QStringLiteral("   1 computer") : QString::asprintf("   %d computers", n));
        if (t > 0)
            customer.Text += QString::asprintf(", %d ticked", t);
        if (s > 0)
            customer.Text += QString::asprintf(", %d already started", s);
        // Without the n > 0 a customer whose computers all have open runs would count as fully
        // ticked, since 0 equals 0.
        customer.Ticked = n > 0 && t == n;
        customer.Enabled = n > 0;
        customer.Hint = QStringLiteral("Tick to tick all of ") + name +
                        QStringLiteral("'s computers in the list; untick to take those ticks away");
    }
}

QString PickStartCaption(qint32 picked)
{
    if (picked == 0)
        return QStringLiteral("Start (tick computers first)");
    if (picked == 1)
        return QStringLiteral("Start for 1 computer");
    return QString::asprintf("Start for %d computers", picked);
}

QString PickCountText(qint32 shown, qint32 picked, qint32 open)
{
    QString text = shown == 1 ? QStringLiteral("1 computer shown") : QString::asprintf("%d computers shown", shown);
    // The dot is part of the narrow format text, which asprintf reads as UTF-8, so the compiler
    // has to store such texts as UTF-8.
    text += QString::asprintf("   \u00B7   %d ticked", picked);
    if (open > 0)
        text += QString::asprintf("   \u00B7   %d already started", open);
    return text;
}

}  // namespace pelidor::checklist
