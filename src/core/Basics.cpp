/*
 * Holds process-wide services: the log, JSON member readers that tolerate missing data, text
 * folding, file opening and the shutdown state. The log path and the shutdown flag are globals set
 * under locks of their own, and the count of background work is an atomic. Work is bracketed by
 * BeginBackgroundWork and EndBackgroundWork; SetShuttingDown wakes sleepers, which leave with
 * EAbort, while WaitForBackgroundWork polls until the count is zero or the time is up.
 */
#include "core/Basics.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/Files.h"

#include <QFile>
#include <atomic>
#include <condition_variable>
#include <typeinfo>
#include <mutex>


namespace pelidor {

// ---- log -------------------------------------------------------------------

namespace {
std::mutex gLogPathLock;
QString gLogPath;
}  // namespace

void SetLogPath(const QString& path)
{
    std::lock_guard guard(gLogPathLock);
    gLogPath = path;
}

QString LogPath()
{
    std::lock_guard guard(gLogPathLock);
    return gLogPath;
}

void WriteLog(const QString& text)
{
    try {
        const QString path = LogPath();
        if (path.isEmpty())
            return;
        const QByteArray line =
            (LogTimeText(CurrentClock()->Now()) + QStringLiteral("  ") + text + QStringLiteral("\r\n")).toUtf8();
        // One append-mode write per line: lines of concurrent writers never interleave or overwrite.
        AppendToFile(path, line);
    } catch (...) {
        // The log never raises; the line is lost.
    }
}

// ---- JSON member readers ---------------------------------------------------

static const JsonValue* Member(const JsonValue* object, QStringView name)
{
    // A null or non-object parent counts as having no members, so the readers can be chained: JStr
    // of a JObj that found nothing gives an empty text.
    if (!object || !object->IsObject())
        return nullptr;
    return object->Find(name);
}

QString JStr(const JsonValue* object, QStringView name)
{
    const JsonValue* v = Member(object, name);
    return v ? v->Text() : QString();
}


qint32 JInt(const JsonValue* object, QStringView name)
{
    qint32 value = 0;
    // A missing member and a text that TextToInt32 refuses both give 0, so the caller cannot tell
    // them from a real 0.
    return TextToInt32(JStr(object, name), value) ? value : 0;
}

bool JBool(const JsonValue* object, QStringView name)
{
    return JStr(object, name).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

const JsonValue* JObj(const JsonValue* object, QStringView name)
{
    const JsonValue* v = Member(object, name);
    return v && v->IsObject() ? v : nullptr;
}

JsonValue* JObj(JsonValue* object, QStringView name)
{
    // The cast to const picks the other overload; without it this one would call itself without
    // end. Casting back is sound because the object came in as non-const.
    return const_cast<JsonValue*>(JObj(static_cast<const JsonValue*>(object), name));
}

const JsonValue* JArr(const JsonValue* object, QStringView name)
{
    const JsonValue* v = Member(object, name);
    return v && v->IsArray() ? v : nullptr;
}

JsonValue* JArr(JsonValue* object, QStringView name)
{
    return const_cast<JsonValue*>(JArr(static_cast<const JsonValue*>(object), name));
}

// ---- folding ---------------------------------------------------------------

namespace {

// One entry for each UTF-16 unit, filled in layers: identity, then lower case, then base letters.
// Later layers override earlier ones, so their order matters.
struct FoldMap {
    char16_t Map[65536];
    bool Accent[65536];  // entries that come from the accent table

    FoldMap()
    {
        for (int c = 0; c < 65536; ++c) {
            Map[c] = char16_t(c);
            Accent[c] = false;
        }
        for (int c = 'A'; c <= 'Z'; ++c)
            Map[c] = char16_t(c + 32);
        for (int c = 128; c < 65536; ++c) {
            // Surrogate halves keep the identity, so characters beyond the 16-bit range pass
            // through unchanged.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            Map[c] = QChar(char16_t(c)).toLower().unicode();
        }
        // Accented and stroked Latin letters map to their base letter.
        const std::pair<int, int> blocks[] = {{0x00C0, 0x00FF}, {0x0100, 0x017F}, {0x0180, 0x024F}, {0x1E00, 0x1EFF}};
        for (const auto& [from, to] : blocks) {
            for (int c = from; c <= to; ++c) {
                const QChar ch{char16_t(c)};
                if (!ch.isLetter() || ch.decompositionTag() != QChar::Canonical)
                    continue;
                const QString full = QString(ch).normalized(QString::NormalizationForm_D);
                const char16_t first = full.isEmpty() ? 0 : full[0].unicode();
                // É (0x00C9) decomposes into E and an accent; E is 0x45, and 0x45 | 0x20 gives
                // 0x65, which is e. A letter with another base keeps its lower-case form.
                if ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z'))
                    SetAccent(c, char16_t(first | 0x20));
            }
        }
        // The letters from here on have no canonical decomposition, so the loop above skips them
        // and each is set by hand.
        for (int c : {0x00D0, 0x00F0, 0x0110, 0x0111})
            SetAccent(c, u'd');
        for (int c : {0x00D8, 0x00F8})
            SetAccent(c, u'o');
        for (int c : {0x0126, 0x0127})
            SetAccent(c, u'h');
        SetAccent(0x0131, u'i');
        for (int c : {0x013F, 0x0140, 0x0141, 0x0142})
            SetAccent(c, u'l');
        SetAccent(0x0149, u'n');
        for (int c : {0x0166, 0x0167})
            SetAccent(c, u't');
        SetAccent(0x0192, u'f');
    }

    void SetAccent(int c, char16_t letter)
    {
        Map[c] = letter;
        Accent[c] = true;
    }
};

// Built the first time a text is folded (a thread that folds meanwhile waits for it), so
// that a start which folds nothing before its first picture does not pay for it.
const FoldMap& TheFoldMap()
{
    static const FoldMap map;
    return map;
}

bool IsLigature(char16_t c)
{
    return c == 0x00C6 || c == 0x00E6 || c == 0x00DF || c == 0x1E9E || c == 0x0152 || c == 0x0153;
}

}  // namespace

QChar FoldChar(QChar c)
{
    // One character in, one out: Æ only becomes æ here, while FoldText spells it "ae".
    return QChar(TheFoldMap().Map[c.unicode()]);
}

QString FoldText(const QString& text)
{
    const FoldMap& map = TheFoldMap();
    bool ligature = false;
    for (const QChar c : text)
        if (IsLigature(c.unicode())) {
            ligature = true;
            break;
        }
    // Without ligatures the length cannot change, so position i of the result matches position i
    // of the text.
    if (!ligature) {
        QString result(text.size(), Qt::Uninitialized);
        QChar* out = result.data();
        const QChar* in = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = QChar(map.Map[in[i].unicode()]);
        return result;
    }
    QString result;
    // Each ligature adds one character ("Straße" with 6 becomes "strasse" with 7), so up to eight
    // fit in the reserved room.
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x00C6: case 0x00E6: result += QStringLiteral("ae"); break;
        case 0x00DF: case 0x1E9E: result += QStringLiteral("ss"); break;
        case 0x0152: case 0x0153: result += QStringLiteral("oe"); break;
        default: result += QChar(map.Map[c.unicode()]);
        }
    }
    return result;
}

namespace testing {
int AccentEntries(int from, int to)
{
    int count = 0;
    for (int c = from; c <= to; ++c)
        count += TheFoldMap().Accent[c] ? 1 : 0;
    return count;
}
}  // namespace testing

// ---- files -----------------------------------------------------------------

bool OpenFileShared(const QString& path, std::unique_ptr<QFile>& stream, bool& inUse)
{
    // Cleared first, so that a failed open leaves the caller with an empty stream instead of an
    // earlier one.
    stream.reset();
    inUse = false;
    auto file = std::make_unique<QFile>();
    if (!IsFilePath(path) || !OpenForReading(*file, path))
        return false;
    stream = std::move(file);
    return true;
}

// ---- shutdown and background work -----------------------------------------

namespace {
std::atomic<bool> gShuttingDown{false};
std::atomic<int> gBackgroundWork{0};
// Sleepers on the system's clock wait here, so that the end of the program wakes them at once
// and a long sleep is one wait instead of a wake-up every tenth of a second.
std::mutex gShutdownLock;
std::condition_variable gShutdownWake;
}  // namespace

void SetShuttingDown()
{
    {
        // Set under the sleepers' lock: otherwise a sleeper that has just read false but is not
        // waiting yet would miss the wake-up and sleep its full time.
        std::lock_guard lock(gShutdownLock);
        gShuttingDown.store(true);
    }
    gShutdownWake.notify_all();
}
bool ShuttingDown() { return gShuttingDown.load(); }
void BeginBackgroundWork() { gBackgroundWork.fetch_add(1); }
void EndBackgroundWork() { gBackgroundWork.fetch_sub(1); }
int BackgroundWorkCount() { return gBackgroundWork.load(); }

bool WaitForBackgroundWork(int milliseconds)
{
    int remaining = milliseconds;
    // Counts down in steps of 20, so 50 sleeps three times, 60 in all. With 0 or less it only
    // reports whether work is left.
    while (gBackgroundWork.load() > 0 && remaining > 0) {
        CurrentClock()->SleepMs(20);
        remaining -= 20;
    }
    return gBackgroundWork.load() <= 0;
}

void SleepUnlessShutdown(int milliseconds)
{
    const std::shared_ptr<Clock> clock = CurrentClock();
    const Clock& current = *clock;
    if (typeid(current) == typeid(Clock)) {
        std::unique_lock lock(gShutdownLock);
        // The condition is tested before waiting as well, so a shutdown already under way ends the
        // sleep at once; a negative time becomes 0.
        gShutdownWake.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                               [] { return gShuttingDown.load(); });
        if (ShuttingDown())
            throw EAbort();
        return;
    }
    // A clock of the tests' moves on their word: it is asked in steps.
    int remaining = milliseconds;
    // 250 is slept as 100, 100 and 50, with the flag asked before each step and once more at the
    // end.
    while (remaining > 0) {
        if (ShuttingDown())
            throw EAbort();
        clock->SleepMs(std::min(remaining, 100));
        remaining = std::max(remaining - 100, 0);
    }
    if (ShuttingDown())
        throw EAbort();
}

namespace testing {
void ResetProcessState()
{
    gShuttingDown.store(false);
    gBackgroundWork.store(0);
}
}  // namespace testing

}  // namespace pelidor
