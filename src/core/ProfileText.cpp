/*
 * Turns a documents profile into indented JSON text and back. Each kind of record has a writer
 * that builds a JSON object and a reader that takes one apart, and the two must agree on member
 * names; larger records call the pairs of the records they hold. ToText gathers these objects into
 * one root object, and FromText parses the text, fills a fresh profile record by record, drops
 * entries that lack what they need, and replaces the current profile only at the end. Dates are
 * day counts in memory and ISO 8601 texts in the file, and both directions open a DateScope first
 * so that the conversions on that thread share one cache of local offsets.
 */
#include "platform/Text.h"
#include "core/ProfileText.h"

#include "core/Basics.h"
#include "platform/DateTime.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace pelidor {

using docprofile::DocKey;

namespace ProfileJson {

// Goes out as the "note" member for someone who opens the file by hand. FromText does not read it
// back, so its wording can change without affecting existing profiles.
const QString ProfileNote = QStringLiteral(
    "Pelidorion Documents settings. Kept by Pelidorion; safe to delete (Pelidorion then starts with an empty list).");

// ---- small writers and readers ---------------------------------------------------

static JsonValue Str(const QString& text)
{
    return JsonValue::String(text);
}

static JsonValue Num(qint64 value)
{
    return JsonValue::Number(value);
}

static JsonValue Date(double when)
{
    return JsonValue::String(ProfileDateText(when));
}

static double DateOf(const JsonValue& object, QStringView name)
{
    return ProfileDateValue(JStr(object, name));
}

// The object elements of an array member; nothing when the member is no array.
template <typename Fn>
static void EachObject(const JsonValue& object, QStringView name, Fn fn)
{
    // JArr gives a pointer into the parsed tree, so fn receives references that are good only
    // while that tree lives. The readers copy what they need out of it.
    const JsonValue* array = JArr(object, name);
    if (!array)
        return;
    for (int i = 0, n = array->Count(); i < n; ++i) {
        const JsonValue& element = array->At(i);
        // Elements of other kinds are passed over without an error: for [1, {"id":"a"}, "x"] fn
        // runs once. A return inside fn leaves only that element; the loop goes on with the next.
        if (element.IsObject())
            fn(element);
    }
}

// Whether the member is the JSON value true (the string "true" does not count).
static bool IsJsonTrue(const JsonValue& object, QStringView name)
{
    // The object test comes first so that Find is asked only of an object. A missing member and
    // one of another type both end as false.
    const JsonValue* v = object.IsObject() ? object.Find(name) : nullptr;
    return v && v->IsBool() && v->BoolValue();
}

// A JSON number member as a whole number within [low, high]; false for anything else
// (no number, a fraction, an exponent form, out of range).
static bool WholeNumber(const JsonValue& object, QStringView name, qint64 low, qint64 high, qint64& value)
{
    const JsonValue* v = object.IsObject() ? object.Find(name) : nullptr;
    if (!v || !v->IsNumber())
        return false;
    bool ok = false;
    // Converting the number's own text, not a double, keeps large 64-bit values exact and is what
    // turns away "1.0" and "1e3", which toLongLong does not accept.
    const qint64 n = v->Text().toLongLong(&ok, 10);
    if (!ok || n < low || n > high)
        return false;
    // The out value is written only on success, so a caller's preset such as -1 survives a failed
    // read.
    value = n;
    return true;
}

// ---- dates ---------------------------------------------------------------------------
//
// Asking the C library for the local offset costs a check of the zone file every time,
// and a large profile holds tens of thousands of dates. Within a DateScope the offset of
// each calendar day is looked up once; a day on which the offset changes is marked and
// its times go the exact way every time.

namespace {

// Marks a day whose offset is not constant. A real offset is less than a day's worth of seconds,
// so the smallest int cannot be mistaken for one.
constexpr int kDayChanges = std::numeric_limits<int>::min();

struct DayOffsets {
    QHash<qint64, int> Offsets;  // Julian day -> local offset in seconds, or kDayChanges
};

// Null means that no DateScope is open on this thread. Being thread_local, the cache needs no
// lock, and a scope on one thread does not speed up another.
thread_local DayOffsets* tDayOffsets = nullptr;

// The local offset that holds all day long, when a DateScope is active and the offset
// does not change that day.
bool SteadyOffset(const QDate& date, int& offset)
{
    // Without a scope nothing is cached and the callers take their exact path, so a forgotten
    // DateScope costs time but does not change the result.
    if (!tDayOffsets)
        return false;
    const qint64 day = date.toJulianDay();
    auto it = tDayOffsets->Offsets.constFind(day);
    if (it == tDayOffsets->Offsets.constEnd()) {
        // The day counts as steady when its first and last millisecond have the same offset. On a
        // day when clocks go from +01:00 to +02:00 these are 3600 and 7200, so the day is stored
        // as kDayChanges.
        const int first = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const int last = QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
        // insert returns the position of the new entry, so a fresh lookup and a cached one go
        // through the same test below.
        it = tDayOffsets->Offsets.insert(day, first == last ? first : kDayChanges);
    }
    if (*it == kDayChanges)
        return false;
    offset = *it;
    return true;
}

// Day 0 of the day counts. Day 1 is 1899-12-31 and day 45000 is 2023-03-15. The writer and the
// reader both count from here, so changing it would shift every stored date.
const QDate kDayZero(1899, 12, 30);

// The calendar date and the wall-clock milliseconds of a day count; false when unusable.
// The fraction is the wall-clock time of that day, also on days when the clocks change.
bool SplitDays(double days, QDate& date, int& ms)
{
    // Zero stands for "no date" and gives no text. The size limit also turns away huge values
    // before the cast to qint64, which would be undefined for a double that does not fit.
    if (days == 0 || !std::isfinite(days) || std::fabs(days) > 3000000.0)
        return false;
    // The fraction counts forward from midnight even for negative values, hence trunc and fabs in
    // place of floor. So -1.25 is 1899-12-29 at 06:00: whole is -1 and the remaining 0.25 is six
    // hours.
    const double whole = std::trunc(days);
    date = kDayZero.addDays(qint64(whole));
    // Rounds to the nearest millisecond, as a double seldom holds a time exactly. For 45000.75 the
    // fraction 0.75 gives 64800000, which is 18:00.
    qint64 m = std::llround(std::fabs(days - whole) * 86400000.0);
    // Rounding can reach a full day: 45000.999999999 gives 86399999.9, rounded to 86400000. QTime
    // has no such time of day, so it becomes midnight of the next date.
    if (m >= 86400000) {
        date = date.addDays(1);
        m = 0;
    }
    ms = int(m);
    return date.isValid();
}

// Writes exactly width digits, padded with zeros on the left. Higher digits are lost (12345 at
// width 4 gives "2345"), so callers must pass a value that is not negative and fits, and a width
// of at most 12.
void AppendDigits(QString& out, int value, int width)
{
    char buffer[12];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1String(buffer, width));
}

// The result has 24 characters with "Z" and 29 with a numeric offset, the two lengths
// ReadStrictIso accepts. The year must lie within 0 to 9999 because it gets four digits;
// ProfileDateText sends other years elsewhere.
QString IsoText(const QDate& d, const QTime& t, int offset)
{
    QString out;
    out.reserve(29);
    AppendDigits(out, d.year(), 4);
    out.append(QLatin1Char('-'));
    AppendDigits(out, d.month(), 2);
    out.append(QLatin1Char('-'));
    AppendDigits(out, d.day(), 2);
    out.append(QLatin1Char('T'));
    AppendDigits(out, t.hour(), 2);
    out.append(QLatin1Char(':'));
    AppendDigits(out, t.minute(), 2);
    out.append(QLatin1Char(':'));
    AppendDigits(out, t.second(), 2);
    out.append(QLatin1Char('.'));
    AppendDigits(out, t.msec(), 3);
    if (offset == 0) {
        out.append(QLatin1Char('Z'));
    } else {
        // The sign is written separately because AppendDigits cannot handle negative values. An
        // offset of -19800 seconds gives 330 minutes, written as "-05:30".
        const int minutes = std::abs(offset) / 60;
        out.append(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'));
        AppendDigits(out, minutes / 60, 2);
        out.append(QLatin1Char(':'));
        AppendDigits(out, minutes % 60, 2);
    }
    return out;
}

// Reads "yyyy-MM-ddTHH:mm:ss.zzz" followed by "Z" or "+hh:mm"/"-hh:mm" exactly.
bool ReadStrictIso(QStringView text, QDate& date, QTime& time, int& offset)
{
    const qsizetype n = text.size();
    // These two lengths keep every fixed position read below inside the text; num and is do no
    // bounds checks of their own.
    if (n != 24 && n != 29)
        return false;
    const auto num = [&](qsizetype at, int width, int& value) {
        value = 0;
        for (int i = 0; i < width; ++i) {
            const char16_t c = text[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    const auto is = [&](qsizetype at, char16_t c) { return text[at].unicode() == c; };
    int y, mo, d, h, mi, se, ms;
    if (!num(0, 4, y) || !is(4, u'-') || !num(5, 2, mo) || !is(7, u'-') || !num(8, 2, d) || !is(10, u'T')
        || !num(11, 2, h) || !is(13, u':') || !num(14, 2, mi) || !is(16, u':') || !num(17, 2, se) || !is(19, u'.')
        || !num(20, 3, ms))
        return false;
    if (n == 24) {
        if (!is(23, u'Z'))
            return false;
        offset = 0;
    } else {
        int oh, om;
        if (!(is(23, u'+') || is(23, u'-')) || !num(24, 2, oh) || !is(26, u':') || !num(27, 2, om) || oh > 23 || om > 59)
            return false;
        // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800, in seconds east of UTC like
        // offsetFromUtc, so that the caller can compare the two directly.
        offset = (oh * 3600 + om * 60) * (is(23, u'-') ? -1 : 1);
    }
    date = QDate(y, mo, d);
    time = QTime(h, mi, se, ms);
    // Correct digits can still name no real date or time, such as 30 February or 24:00, and QDate
    // and QTime catch those. The out values may already be filled when this is false, so the
    // caller must go by the result.
    return date.isValid() && time.isValid();
}

}  // namespace

// Only the outermost scope on a thread creates the cache and remembers it in FOwn; a nested one
// finds tDayOffsets set and uses what is there. FOwn must therefore be null before this body runs.
DateScope::DateScope()
{
    if (!tDayOffsets) {
        FOwn = new DayOffsets;
        tDayOffsets = static_cast<DayOffsets*>(FOwn);
    }
}

// Ends the cache only in the scope that created it, so closing a nested scope leaves the outer one
// working. The scope must end on the thread where it began, as the pointer cleared here is the one
// of the current thread.
DateScope::~DateScope()
{
    if (FOwn) {
        tDayOffsets = nullptr;
        delete static_cast<DayOffsets*>(FOwn);
    }
}

// Gives an empty text for 0, for values SplitDays refuses and for local times that are not valid.
// On a day with a steady offset of +01:00, 45000.75 becomes "2023-03-15T18:00:00.000+01:00".
QString ProfileDateText(double when)
{
    QDate date;
    int ms = 0;
    if (!SplitDays(when, date, ms))
        return {};
    int offset = 0;
    // With one offset for the whole day, every wall-clock time on it exists exactly once, so the
    // text can be put together without building a QDateTime.
    if (date.year() >= 1 && date.year() <= 9999 && SteadyOffset(date, offset))
        return IsoText(date, QTime::fromMSecsSinceStartOfDay(ms), offset);
    // The exact way: Qt finds the offset for this very moment. The text below uses the date and
    // time read back from local, so that its clock time and its offset belong together even if Qt
    // had to move a time that the clocks skipped.
    const QDateTime local(date, QTime::fromMSecsSinceStartOfDay(ms));
    if (!local.isValid())
        return {};
    // The fixed four-digit year of IsoText cannot hold these years, which the limit in SplitDays
    // still lets through.
    if (local.date().year() < 1 || local.date().year() > 9999)
        return IsoLocalText(local);
    return IsoText(local.date(), local.time(), local.offsetFromUtc());
}

// The reverse of ProfileDateText. An empty or unreadable text gives 0, the same value that stands
// for "no date", so a damaged date does not stop the profile from loading.
double ProfileDateValue(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The usual case: a text written here, in the zone in force on a day without a change.
    QDate date;
    QTime time;
    int offset = 0;
    int local = 0;
    // The clock time can be used as it stands only if the text's offset is the local one for that
    // day: "2023-03-15T18:00:00.000+01:00" gives 45000 + 64800000 / 86400000 = 45000.75. Days
    // before kDayZero are left out because adding the fraction would be wrong there: 1899-12-29
    // 06:00 is -1.25, not -0.75.
    if (ReadStrictIso(text, date, time, offset) && date >= kDayZero && SteadyOffset(date, local) && local == offset)
        return double(kDayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
    QDateTime parsed;
    // Texts from another zone, from days with a clock change or in another ISO form come here and
    // are converted by the general parser.
    return ParseIso8601(text, parsed) ? DaysFromDateTime(parsed) : 0;
}

// ---- records ---------------------------------------------------------------------------

JsonValue RootToJson(const TDocRoot& root)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(root.Id));
    o.Add(QStringLiteral("name"), Str(root.Name));
    o.Add(QStringLiteral("kind"), Str(RootKindText(root.Kind)));
    o.Add(QStringLiteral("sub"), Str(root.SubPath));
    o.Add(QStringLiteral("fullPath"), Str(root.FullPath));
    o.Add(QStringLiteral("volumeLabel"), Str(root.VolumeLabel));
    o.Add(QStringLiteral("marked"), JsonValue::Bool(root.Marked));
    // These three members appear only when they are set; RootFromJson asks for them all the same
    // and takes what JStr and JBool give for a missing member.
    if (!root.VolumeSerial.isEmpty())
        o.Add(QStringLiteral("volumeSerial"), Str(root.VolumeSerial));
    if (root.BySerial)
        o.Add(QStringLiteral("bySerial"), JsonValue::Bool(true));
    if (root.Optical)
        o.Add(QStringLiteral("optical"), JsonValue::Bool(true));
    return o;
}

TDocRoot RootFromJson(const JsonValue& object)
{
    TDocRoot r;
    r.Id = JStr(object, u"id");
    r.Name = JStr(object, u"name");
    r.Kind = RootKindOf(JStr(object, u"kind"));
    r.SubPath = JStr(object, u"sub");
    r.FullPath = JStr(object, u"fullPath");
    r.VolumeLabel = JStr(object, u"volumeLabel");
    r.Marked = JBool(object, u"marked");
    r.VolumeSerial = JStr(object, u"volumeSerial");
    r.BySerial = JBool(object, u"bySerial");
    r.Optical = JBool(object, u"optical");
    return r;
}

// Writes one of three shapes into an object the caller may go on filling, as NoteToJson does. A
// saved search wins over a web link, and both win over a document or checklist. The first two
// return early, so folder, checklist and sheet are not written for them.
static void AddRefMembers(JsonValue& o, const TDocRef& ref)
{
    if (!ref.FilterId.isEmpty()) {
        o.Add(QStringLiteral("root"), Str(QString()));
        o.Add(QStringLiteral("path"), Str(QString()));
        o.Add(QStringLiteral("at"), Date(ref.At));
        o.Add(QStringLiteral("id"), Str(ref.FilterId));
        o.Add(QStringLiteral("name"), Str(ref.FilterName));
        // Written even when the filter text is empty, because RefFromJson recognises a saved
        // search by the presence of this member. "url" plays the same part for web links.
        o.Add(QStringLiteral("computers"), Str(ref.Filter));
        return;
    }
    if (!ref.WebId.isEmpty()) {
        o.Add(QStringLiteral("root"), Str(QString()));
        o.Add(QStringLiteral("path"), Str(QString()));
        o.Add(QStringLiteral("at"), Date(ref.At));
        o.Add(QStringLiteral("id"), Str(ref.WebId));
        o.Add(QStringLiteral("name"), Str(ref.WebName));
        o.Add(QStringLiteral("url"), Str(ref.WebUrl));
        return;
    }
    o.Add(QStringLiteral("root"), Str(ref.RootId));
    o.Add(QStringLiteral("path"), Str(ref.RelPath));
    o.Add(QStringLiteral("at"), Date(ref.At));
    if (ref.IsFolder)
        o.Add(QStringLiteral("folder"), JsonValue::Bool(true));
    if (!ref.ChecklistId.isEmpty())
        o.Add(QStringLiteral("checklist"), Str(ref.ChecklistId));
    // A cell has meaning only within a sheet, so it is written only together with one; RefFromJson
    // applies the same rule.
    if (!ref.Sheet.isEmpty()) {
        o.Add(QStringLiteral("sheet"), Str(ref.Sheet));
        if (!ref.Cell.isEmpty())
            o.Add(QStringLiteral("cell"), Str(ref.Cell));
    }
}

// A favourite is the same as another when both name the same saved search, web link or
// checklist (by id, any case), or the same document or folder. Searches, links and
// checklists are written with an empty root and path, so those cannot tell them apart.
static QString FavoriteKey(const TDocRef& ref)
{
    // The tests run in the same order as in AddRefMembers. Sheet and Cell are not part of any key,
    // so two favourites for different sheets of one document count as the same.
    if (!ref.FilterId.isEmpty())
        return ComputersRef(AsciiLower(ref.FilterId));
    if (!ref.WebId.isEmpty())
        return WebLinkRef(AsciiLower(ref.WebId));
    if (!ref.ChecklistId.isEmpty())
        return QStringLiteral("checklist:") + AsciiLower(ref.ChecklistId);
    return DocKey(ref.RootId, ref.RelPath);
}

JsonValue RefToJson(const TDocRef& ref)
{
    JsonValue o = JsonValue::Object();
    AddRefMembers(o, ref);
    return o;
}

TDocRef RefFromJson(const JsonValue& object)
{
    TDocRef r;
    r.RootId = JStr(object, u"root");
    r.RelPath = JStr(object, u"path");
    r.At = DateOf(object, u"at");
    r.IsFolder = JBool(object, u"folder");
    r.ChecklistId = JStr(object, u"checklist");
    r.Sheet = JStr(object, u"sheet");
    if (!r.Sheet.isEmpty())
        r.Cell = JStr(object, u"cell");
    const bool isObject = object.IsObject();
    // The kind is decided by which member is present, not by its value, and "computers" is looked
    // for before "url". A plain document has neither and leaves the search and link fields alone.
    if (isObject && object.Find(u"computers")) {
        r.FilterId = JStr(object, u"id");
        // An empty id would make the reference look like a plain document to AddRefMembers and
        // FavoriteKey, so a new one is made. Two favourites without ids thus get different ids and
        // are both kept.
        if (r.FilterId.isEmpty())
            r.FilterId = NewGuidText();
        r.FilterName = JStr(object, u"name");
        r.Filter = JStr(object, u"computers");
    } else if (isObject && object.Find(u"url")) {
        r.WebId = JStr(object, u"id");
        if (r.WebId.isEmpty())
            r.WebId = NewGuidText();
        r.WebName = JStr(object, u"name");
        r.WebUrl = JStr(object, u"url");
    }
    return r;
}

JsonValue NoteToJson(const TDocNote& note)
{
    JsonValue o = JsonValue::Object();
    AddRefMembers(o, note.Ref);
    o.Add(QStringLiteral("text"), Str(note.Text));
    if (!note.By.isEmpty())
        o.Add(QStringLiteral("by"), Str(note.By));
    // A negative size means it is not known and a file time of 0 means none; neither is written.
    if (note.Size >= 0)
        o.Add(QStringLiteral("size"), Num(note.Size));
    if (note.FileTime > 0)
        o.Add(QStringLiteral("fileTime"), Date(note.FileTime));
    return o;
}

TDocNote NoteFromJson(const JsonValue& object)
{
    TDocNote n;
    n.Ref = RefFromJson(object);
    n.Text = JStr(object, u"text");
    n.By = JStr(object, u"by");
    qint64 size = -1;
    // The limits span all of qint64, so only the form of the number matters here. A missing,
    // fractional or quoted size becomes -1, which NoteToJson then leaves out.
    n.Size = WholeNumber(object, u"size", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), size)
                 ? size
                 : -1;
    n.FileTime = DateOf(object, u"fileTime");
    return n;
}

JsonValue StepToJson(const TCheckStep& step)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(step.Id));
    o.Add(QStringLiteral("text"), Str(step.Text));
    if (!step.Note.isEmpty())
        o.Add(QStringLiteral("note"), Str(step.Note));
    if (!step.Script.isEmpty())
        o.Add(QStringLiteral("script"), Str(step.Script));
    JsonValue links = JsonValue::Array();
    for (const TDocRef& ref : step.Links)
        links.Append(RefToJson(ref));
    o.Add(QStringLiteral("links"), std::move(links));
    JsonValue images = JsonValue::Array();
    for (const QString& image : step.Images)
        images.Append(Str(image));
    o.Add(QStringLiteral("images"), std::move(images));
    // Unlike "links" and "images", which are written even when empty, "webs" appears only when
    // there are some, and a title only when it has text.
    if (!step.Webs.isEmpty()) {
        JsonValue webs = JsonValue::Array();
        for (const TWebLink& web : step.Webs) {
            JsonValue w = JsonValue::Object();
            w.Add(QStringLiteral("url"), Str(web.Url));
            if (!web.Title.isEmpty())
                w.Add(QStringLiteral("title"), Str(web.Title));
            webs.Append(std::move(w));
        }
        o.Add(QStringLiteral("webs"), std::move(webs));
    }
    return o;
}

TCheckStep StepFromJson(const JsonValue& object)
{
    TCheckStep s;
    s.Id = JStr(object, u"id");
    // A step without an id gets a new one and is kept, unlike the steps of a computer run, which
    // are dropped without an id.
    if (s.Id.isEmpty())
        s.Id = NewGuidText();
    s.Text = JStr(object, u"text");
    s.Note = JStr(object, u"note");
    s.Script = JStr(object, u"script");
    EachObject(object, u"links", [&](const JsonValue& e) { s.Links.append(RefFromJson(e)); });
    if (const JsonValue* images = JArr(object, u"images"))
        for (int i = 0, n = images->Count(); i < n; ++i) {
            const JsonValue& e = images->At(i);
            // Images are plain strings, so EachObject would skip them all. Empty strings and
            // elements of other types are left out.
            if (e.IsString() && !e.Text().isEmpty())
                s.Images.append(e.Text());
        }
    EachObject(object, u"webs", [&](const JsonValue& e) {
        TWebLink w{JStr(e, u"url"), JStr(e, u"title")};
        const QString lower = AsciiLower(w.Url);
        if (lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("http://")))
            s.Webs.append(w);
    });
    return s;
}

JsonValue ChecklistToJson(const TChecklist& checklist)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(checklist.Id));
    o.Add(QStringLiteral("title"), Str(checklist.Title));
    o.Add(QStringLiteral("created"), Date(checklist.Created));
    o.Add(QStringLiteral("changed"), Date(checklist.Changed));
    JsonValue steps = JsonValue::Array();
    for (const TCheckStep& step : checklist.Steps)
        steps.Append(StepToJson(step));
    o.Add(QStringLiteral("steps"), std::move(steps));
    return o;
}

TChecklist ChecklistFromJson(const JsonValue& object)
{
    TChecklist c;
    c.Id = JStr(object, u"id");
    c.Title = JStr(object, u"title");
    c.Created = DateOf(object, u"created");
    c.Changed = DateOf(object, u"changed");
    EachObject(object, u"steps", [&](const JsonValue& e) { c.Steps.append(StepFromJson(e)); });
    return c;
}

JsonValue CheckRunToJson(const TCheckRun& run)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(run.Id));
    o.Add(QStringLiteral("checklist"), Str(run.ChecklistId));
    o.Add(QStringLiteral("title"), Str(run.Title));
    o.Add(QStringLiteral("by"), Str(run.ByName));
    o.Add(QStringLiteral("computer"), Str(run.Computer));
    o.Add(QStringLiteral("at"), Date(run.At));
    if (!run.InstanceKey.isEmpty())
        o.Add(QStringLiteral("instance"), Str(run.InstanceKey));
    o.Add(QStringLiteral("done"), Num(run.StepsDone));
    o.Add(QStringLiteral("total"), Num(run.StepsTotal));
    return o;
}

TCheckRun CheckRunFromJson(const JsonValue& object)
{
    TCheckRun r;
    r.Id = JStr(object, u"id");
    r.ChecklistId = JStr(object, u"checklist");
    r.Title = JStr(object, u"title");
    r.ByName = JStr(object, u"by");
    r.Computer = JStr(object, u"computer");
    r.At = DateOf(object, u"at");
    r.InstanceKey = JStr(object, u"instance");
    r.StepsDone = JInt(object, u"done");
    r.StepsTotal = JInt(object, u"total");
    return r;
}

JsonValue CompRunToJson(const TCompRun& run)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(run.Id));
    o.Add(QStringLiteral("checklist"), Str(run.ChecklistId));
    o.Add(QStringLiteral("title"), Str(run.Title));
    o.Add(QStringLiteral("asset"), Str(run.AssetKey));
    o.Add(QStringLiteral("computer"), Str(run.ComputerName));
    o.Add(QStringLiteral("done"), JsonValue::Bool(run.Done));
    o.Add(QStringLiteral("started"), Date(run.StartedAt));
    o.Add(QStringLiteral("startedBy"), Str(run.StartedBy));
    // The completion members go out only for a finished run, so what CompletedAt and CompletedBy
    // hold in an open run is not kept on saving.
    if (run.Done) {
        o.Add(QStringLiteral("completed"), Date(run.CompletedAt));
        o.Add(QStringLiteral("completedBy"), Str(run.CompletedBy));
    }
    o.Add(QStringLiteral("stepsDone"), Num(run.StepsDone));
    o.Add(QStringLiteral("stepsTotal"), Num(run.StepsTotal));
    JsonValue steps = JsonValue::Array();
    for (const TRunStep& step : run.Steps) {
        JsonValue s = JsonValue::Object();
        s.Add(QStringLiteral("id"), Str(step.StepId));
        s.Add(QStringLiteral("text"), Str(step.Text));
        // The name behind a tick is saved only while the step is ticked, and the name behind a
        // result only while there is a result text; otherwise that name is lost on saving.
        if (step.Ticked) {
            s.Add(QStringLiteral("ticked"), JsonValue::Bool(true));
            s.Add(QStringLiteral("tickedBy"), Str(step.TickedBy));
        }
        if (!step.Result.isEmpty()) {
            s.Add(QStringLiteral("result"), Str(step.Result));
            s.Add(QStringLiteral("resultBy"), Str(step.ResultBy));
        }
        steps.Append(std::move(s));
    }
    o.Add(QStringLiteral("steps"), std::move(steps));
    return o;
}

TCompRun CompRunFromJson(const JsonValue& object)
{
    TCompRun r;
    r.Id = JStr(object, u"id");
    r.ChecklistId = JStr(object, u"checklist");
    r.Title = JStr(object, u"title");
    r.AssetKey = JStr(object, u"asset");
    r.ComputerName = JStr(object, u"computer");
    r.Done = IsJsonTrue(object, u"done");
    r.StartedAt = DateOf(object, u"started");
    r.StartedBy = JStr(object, u"startedBy");
    r.CompletedAt = DateOf(object, u"completed");
    r.CompletedBy = JStr(object, u"completedBy");
    r.StepsDone = JInt(object, u"stepsDone");
    r.StepsTotal = JInt(object, u"stepsTotal");
    EachObject(object, u"steps", [&](const JsonValue& e) {
        TRunStep s;
        s.StepId = JStr(e, u"id");
        // Skips this step only; the rest of the run is still read.
        if (s.StepId.isEmpty())
            return;
        s.Text = JStr(e, u"text");
        s.Ticked = IsJsonTrue(e, u"ticked");
        s.TickedBy = JStr(e, u"tickedBy");
        s.Result = JStr(e, u"result");
        s.ResultBy = JStr(e, u"resultBy");
        r.Steps.append(s);
    });
    return r;
}

JsonValue CollectionToJson(const TDocCollection& collection)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(collection.Id));
    o.Add(QStringLiteral("name"), Str(collection.Name));
    o.Add(QStringLiteral("parent"), Str(collection.ParentId));
    o.Add(QStringLiteral("color"), Num(collection.Color));
    if (collection.Shared) {
        o.Add(QStringLiteral("shared"), JsonValue::Bool(true));
        // Edit permission depends on sharing: it is written only for a shared collection, and
        // CollectionFromJson ignores it when "shared" is not set.
        if (collection.ShareEdit)
            o.Add(QStringLiteral("shareEdit"), JsonValue::Bool(true));
    }
    JsonValue items = JsonValue::Array();
    for (const TDocRef& ref : collection.Items)
        items.Append(RefToJson(ref));
    o.Add(QStringLiteral("items"), std::move(items));
    return o;
}

TDocCollection CollectionFromJson(const JsonValue& object)
{
    TDocCollection c;
    c.Id = JStr(object, u"id");
    c.Name = JStr(object, u"name");
    c.ParentId = JStr(object, u"parent");
    qint64 color = -1;
    // The 32-bit limits make the cast below exact. A colour of 4294967295 lies outside them and
    // becomes -1, as does a missing or fractional one.
    c.Color = WholeNumber(object, u"color", std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), color)
                  ? qint32(color)
                  : -1;
    c.Shared = JBool(object, u"shared");
    c.ShareEdit = c.Shared && JBool(object, u"shareEdit");
    EachObject(object, u"items", [&](const JsonValue& e) { c.Items.append(RefFromJson(e)); });
    return c;
}

JsonValue TrashToJson(const TTrashEntry& entry)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), Str(entry.Id));
    o.Add(QStringLiteral("kind"), Str(entry.Kind));
    o.Add(QStringLiteral("name"), Str(entry.Name));
    o.Add(QStringLiteral("deletedAt"), Date(entry.DeletedAt));
    if (entry.WasShared)
        o.Add(QStringLiteral("wasShared"), JsonValue::Bool(true));
    if (!entry.CollectionId.isEmpty())
        o.Add(QStringLiteral("collection"), Str(entry.CollectionId));
    // A trash entry carries the deleted collections and checklists in full, in the same form as
    // the live ones, so a change to their writers and readers also changes what is kept here.
    JsonValue collections = JsonValue::Array();
    for (const TDocCollection& c : entry.Collections)
        collections.Append(CollectionToJson(c));
    o.Add(QStringLiteral("collections"), std::move(collections));
    JsonValue checklists = JsonValue::Array();
    for (const TChecklist& c : entry.Checklists)
        checklists.Append(ChecklistToJson(c));
    o.Add(QStringLiteral("checklists"), std::move(checklists));
    return o;
}

TTrashEntry TrashFromJson(const JsonValue& object)
{
    TTrashEntry t;
    t.Id = JStr(object, u"id");
    t.Kind = JStr(object, u"kind");
    t.Name = JStr(object, u"name");
    t.DeletedAt = DateOf(object, u"deletedAt");
    t.WasShared = JBool(object, u"wasShared");
    t.CollectionId = JStr(object, u"collection");
    EachObject(object, u"collections", [&](const JsonValue& e) { t.Collections.append(CollectionFromJson(e)); });
    EachObject(object, u"checklists", [&](const JsonValue& e) { t.Checklists.append(ChecklistFromJson(e)); });
    return t;
}

}  // namespace ProfileJson

// ---- the profile text -----------------------------------------------------------------

using namespace ProfileJson;

template <typename T, typename Fn>
static JsonValue ArrayOf(const QList<T>& list, Fn toJson)
{
    JsonValue a = JsonValue::Array();
    for (const T& item : list)
        a.Append(toJson(item));
    return a;
}

// Builds the whole tree in memory before any text is made. The bytes from ToIndented are widened
// one by one with fromLatin1, so they must not contain multi-byte UTF-8, which would come out as
// separate characters.
QString TDocProfile::ToText() const
{
    // Not used by name, but it must live until the last date is written: it keeps the offset cache
    // open for every Date call below.
    const DateScope dates;
    JsonValue o = JsonValue::Object();
    // FromText does not look at this number, so raising it alone would not change how a profile is
    // read.
    o.Add(QStringLiteral("version"), Num(1));
    o.Add(QStringLiteral("note"), Str(ProfileNote));
    o.Add(QStringLiteral("folders"), ArrayOf(Roots, RootToJson));
    o.Add(QStringLiteral("favorites"), ArrayOf(Favorites, RefToJson));
    o.Add(QStringLiteral("recent"), ArrayOf(Recent, RefToJson));
    o.Add(QStringLiteral("openWith"), ArrayOf(OpenWith, [](const TOpenWithApp& app) {
              JsonValue a = JsonValue::Object();
              a.Add(QStringLiteral("ext"), Str(app.Ext));
              a.Add(QStringLiteral("name"), Str(app.Name));
              a.Add(QStringLiteral("exe"), Str(app.ExePath));
              return a;
          }));
    JsonValue collections = JsonValue::Array();
    for (const TDocCollection& c : Collections)
        if (c.Owner.isEmpty())
            collections.Append(CollectionToJson(c));
    o.Add(QStringLiteral("collections"), std::move(collections));
    o.Add(QStringLiteral("notes"), ArrayOf(Notes, NoteToJson));
    o.Add(QStringLiteral("folderLinks"), ArrayOf(Links, RootToJson));
    JsonValue checklists = JsonValue::Array();
    for (const TChecklist& c : Checklists)
        if (c.Owner.isEmpty())
            checklists.Append(ChecklistToJson(c));
    o.Add(QStringLiteral("checklists"), std::move(checklists));
    JsonValue ticks = JsonValue::Object();
    for (auto it = Ticks.cbegin(); it != Ticks.cend(); ++it)
        if (!it.value().isEmpty())
            ticks.Add(it.key(), Str(it.value()));
    o.Add(QStringLiteral("checklistTicks"), std::move(ticks));
    o.Add(QStringLiteral("checklistRuns"), ArrayOf(Runs, CheckRunToJson));
    // Left out when empty, unlike the other lists, so the text of a profile without computer runs
    // has no such member.
    if (!CompRuns.isEmpty())
        o.Add(QStringLiteral("computerRuns"), ArrayOf(CompRuns, CompRunToJson));
    o.Add(QStringLiteral("trash"), ArrayOf(Trash, TrashToJson));
    JsonValue sync = JsonValue::Object();
    for (auto it = ShareSync.cbegin(); it != ShareSync.cend(); ++it) {
        JsonValue s = JsonValue::Object();
        s.Add(QStringLiteral("version"), Num(it.value().Version));
        s.Add(QStringLiteral("base"), Str(it.value().Base));
        if (!it.value().Pending.isEmpty())
            s.Add(QStringLiteral("pending"), Str(it.value().Pending));
        sync.Add(it.key(), std::move(s));
    }
    o.Add(QStringLiteral("shareSync"), std::move(sync));
    o.Add(QStringLiteral("fileTypes"),
          Str(ExtMode == emCommon ? QStringLiteral("common") : ExtMode == emCustom ? QStringLiteral("custom")
                                                                                  : QStringLiteral("all")));
    o.Add(QStringLiteral("customTypes"), Str(CustomExts));
    o.Add(QStringLiteral("markFolders"), JsonValue::Bool(MarkFolders));
    o.Add(QStringLiteral("hiddenTypes"), Str(HiddenTypes));
    o.Add(QStringLiteral("matchFolders"), JsonValue::Bool(MatchFolders));
    o.Add(QStringLiteral("openDoubleClick"), JsonValue::Bool(OpenDoubleClick));
    o.Add(QStringLiteral("notesInFiles"), JsonValue::Bool(NotesInFiles));
    o.Add(QStringLiteral("sortBy"), Str(SortBy));
    o.Add(QStringLiteral("sortDesc"), JsonValue::Bool(SortDesc));
    o.Add(QStringLiteral("maxResults"), Num(MaxResults));
    // A file name that is not UTF-8 keeps its bytes (JsonNameBytes::Keep); the text of
    // every other name is as it always was.
    return QString::fromLatin1(o.ToIndented(true, JsonNameBytes::Keep));
}

void TDocProfile::FromText(const QString& text)
{
    // All reading goes into p, and *this is assigned only at the very end, so an exception on the
    // way leaves the current profile as it was, which is what the error texts promise.
    TDocProfile p;  // cleared: the defaults
    // A blank text is not an error; it resets the profile to its defaults.
    if (TrimText(text).isEmpty()) {
        *this = std::move(p);
        return;
    }
    JsonValue root;
    try {
        root = JsonValue::Parse(text, JsonNameBytes::Keep);
    } catch (const Exception& e) {
        // Passes the parser's complaint on inside an EProfileText, so callers see one exception
        // type for malformed JSON and for a root that is no object.
        throw EProfileText(QStringLiteral("The documents settings could not be read because the text is not valid "
                                          "JSON (%1); nothing was changed.")
                               .arg(e.Message()));
    }
    if (!root.IsObject())
        throw EProfileText(QStringLiteral(
            "The documents settings could not be read because the text is not a JSON object; nothing was changed."));
    // Opened before the first record is read, so that all the DateOf calls below share one cache.
    const DateScope dates;

    EachObject(root, u"folders", [&](const JsonValue& e) {
        TDocRoot r = RootFromJson(e);
        if (!r.Id.isEmpty())
            p.Roots.append(r);
    });

    // For duplicates the first entry wins and the order of the text is kept. The set is used again
    // for folder links and checklists.
    QSet<QString> seen;
    EachObject(root, u"favorites", [&](const JsonValue& e) {
        TDocRef r = RefFromJson(e);
        const QString key = FavoriteKey(r);
        if (seen.contains(key))
            return;
        seen.insert(key);
        p.Favorites.append(r);
    });

    EachObject(root, u"recent", [&](const JsonValue& e) { p.Recent.append(RefFromJson(e)); });

    EachObject(root, u"openWith", [&](const JsonValue& e) {
        TOpenWithApp app{AsciiLower(JStr(e, u"ext")), JStr(e, u"name"), JStr(e, u"exe")};
        // An entry needs both an extension and a program path; the name may be empty. The
        // extension is stored in lower case.
        if (!app.Ext.isEmpty() && !app.ExePath.isEmpty())
            p.OpenWith.append(app);
    });

    EachObject(root, u"collections", [&](const JsonValue& e) {
        TDocCollection c = CollectionFromJson(e);
        if (!c.Id.isEmpty())
            p.Collections.append(c);
    });

    EachObject(root, u"notes", [&](const JsonValue& e) {
        TDocNote n = NoteFromJson(e);
        // A note needs a text and a relative path. References to searches and web links are
        // written with an empty path, so a note on one of those does not come back.
        if (!n.Text.isEmpty() && !n.Ref.RelPath.isEmpty())
            p.Notes.append(n);
    });

    // Ids need to be unique only within their own array. Without this a folder link could be
    // dropped because a favourite's key happened to match its id.
    seen.clear();
    EachObject(root, u"folderLinks", [&](const JsonValue& e) {
        TDocRoot r = RootFromJson(e);
        const QString key = AsciiLower(r.Id);
        if (r.Id.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        p.Links.append(r);
    });

    seen.clear();
    EachObject(root, u"checklists", [&](const JsonValue& e) {
        TChecklist c = ChecklistFromJson(e);
        // Ids that differ only in ASCII case count as the same, while the kept checklist retains
        // its own spelling.
        const QString key = AsciiLower(c.Id);
        if (c.Id.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        p.Checklists.append(c);
    });

    // Here the member names are the data, so the object is walked by index. Values that are not
    // strings are skipped.
    if (const JsonValue* ticks = JObj(root, u"checklistTicks"))
        for (int i = 0, n = ticks->Count(); i < n; ++i)
            if (ticks->At(i).IsString())
                p.Ticks.insert(ticks->NameAt(i), ticks->At(i).Text());

    EachObject(root, u"checklistRuns", [&](const JsonValue& e) {
        TCheckRun r = CheckRunFromJson(e);
        if (!r.Id.isEmpty() && !r.ChecklistId.isEmpty())
            p.Runs.append(r);
    });

    EachObject(root, u"computerRuns", [&](const JsonValue& e) {
        TCompRun r = CompRunFromJson(e);
        if (!r.Id.isEmpty() && !r.ChecklistId.isEmpty())
            p.CompRuns.append(r);
    });

    if (const JsonValue* sync = JObj(root, u"shareSync"))
        for (int i = 0, n = sync->Count(); i < n; ++i) {
            const JsonValue& e = sync->At(i);
            if (!e.IsObject())
                continue;
            TShareSync s{JInt(e, u"version"), JStr(e, u"base"), JStr(e, u"pending")};
            // An entry needs a version of at least 1; others are dropped as if there had been no
            // sync state under that name.
            if (s.Version > 0)
                p.ShareSync.insert(sync->NameAt(i), s);
        }

    EachObject(root, u"trash", [&](const JsonValue& e) {
        TTrashEntry t = TrashFromJson(e);
        if (!t.Id.isEmpty())
            p.Trash.append(t);
    });

    const QString fileTypes = JStr(root, u"fileTypes");
    // Any other text, including an empty one, means all types, which matches what ToText writes
    // for the remaining mode.
    p.ExtMode = SameTextAscii(fileTypes, u"common") ? emCommon : SameTextAscii(fileTypes, u"custom") ? emCustom : emAll;
    p.CustomExts = JStr(root, u"customTypes");
    p.HiddenTypes = JStr(root, u"hiddenTypes");
    // Read only when present, so a text without this member keeps the default set by the
    // constructor. The same goes for markFolders below.
    if (root.Find(u"matchFolders"))
        p.MatchFolders = JBool(root, u"matchFolders");
    p.OpenDoubleClick = JBool(root, u"openDoubleClick");
    p.NotesInFiles = JBool(root, u"notesInFiles");
    p.SortDesc = JBool(root, u"sortDesc");
    p.SortBy = JStr(root, u"sortBy");
    // The sort order must not be empty, so a missing or empty one becomes "best".
    if (p.SortBy.isEmpty())
        p.SortBy = QStringLiteral("best");
    if (root.Find(u"markFolders"))
        p.MarkFolders = JBool(root, u"markFolders");
    p.MaxResults = JInt(root, u"maxResults");
    // Values outside 20 to 2000 are replaced by 200, not moved to the nearest limit: both 15 and
    // 5000 give 200.
    if (p.MaxResults < 20 || p.MaxResults > 2000)
        p.MaxResults = 200;

    *this = std::move(p);
}

}  // namespace pelidor
