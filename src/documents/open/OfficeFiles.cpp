/*
 * Keeps the passwords of Excel and Word files in a JSON file, tests whether a document is in use
 * or protected, and opens one with its password through Office automation. A password is padded,
 * sealed and base64-coded before it is stored under the document's path, and read back by the
 * reverse steps. PasswordsLock covers each load and each change of that file, AutomationLock each
 * opening. The checks and openings run on threads of their own and deliver their answer to the UI
 * thread, while the password functions work on the calling thread.
 */
#include "documents/open/OfficeFiles.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Secrets.h"
#include "documents/index/IndexJobs.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace pelidor {

namespace {

const QString kPasswordsName = QStringLiteral("file-passwords.json");
// Temporary files of saves older than this are what a run that ended mid-save left.
const QDateTime gThisRunStarted = QDateTime::currentDateTimeUtc();
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Looks at the file name alone, so a dot in a folder name does not count. The result keeps its
// dot: "/a.b/Book.XLSX" gives ".xlsx" and "/a.b/Book" gives an empty text.
QString LowerExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : AsciiLower(QStringView(name).mid(dot));
}

// Another process holds an fcntl lock on some part of the file.
bool HeldByOtherProcess(const QString& path)
{
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Asks about a write lock on the whole file (length 0 reaches to its end), because that
    // conflicts with read and write locks alike. F_GETLK takes no lock; it sets l_type to F_UNLCK
    // when nothing conflicts. Locks of this process are not reported, and closing the descriptor
    // drops those it holds on the file, so the file must not be one that this program keeps locked
    // this way.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Unlike RunComThread, an exception of any kind still gives an answer, namely false. A caller
// therefore cannot tell "no" from a check that failed.
void StartCheck(IAlivePtr token, std::function<bool()> check, TBoolDone done)
{
    std::thread([token = std::move(token), check = std::move(check), done = std::move(done)]() mutable {
        bool answer = false;
        try {
            answer = check();
        } catch (...) {
            answer = false;
        }
        if (done)
            DeliverToUi(std::move(token), [done = std::move(done), answer]() { done(answer); });
    }).detach();
}

// Loads, changes and saves the password file under PasswordsLock, never replacing a
// file that could not be read, and keeping a damaged one aside first.
bool ChangePasswords(const std::function<void(JsonValue&)>& change)
{
    // Held from loading to saving, so that two changes at once cannot lose one of them. The mutex
    // is not recursive, so change must not call a function that takes PasswordsLock.
    std::lock_guard guard(PasswordsLock());
    TPasswordsState state = TPasswordsState::Missing;
    JsonValue passwords = LoadPasswords(&state);
    if (state == TPasswordsState::Unreadable) {
        WriteLog(QStringLiteral("Documents: the saved file passwords could not be read; nothing was changed."));
        return false;
    }
    // A damaged file loads as an empty object, and saving that would wipe out the old content. The
    // copy has to succeed before anything is written.
    if (state == TPasswordsState::Damaged) {
        if (!CopyAside(PasswordsFileName())) {
            WriteLog(QStringLiteral(
                "Documents: the saved file passwords are damaged and could not be set aside; nothing was changed."));
            return false;
        }
        WriteLog(QStringLiteral("Documents: the saved file passwords were damaged; the file was set aside as ")
                 + kPasswordsName + QStringLiteral(".bad."));
    }
    change(passwords);
    return SavePasswords(passwords);
}

// Repeats until Remove finds nothing more, so that a path entered twice leaves no older password
// behind.
void RemoveEntries(JsonValue& passwords, const QString& path)
{
    while (passwords.Remove(path)) {
    }
}

}  // namespace

TPasswordApp PasswordAppOf(const QString& path)
{
    const QString ext = LowerExtension(path);
    if (ext == u".xls" || ext == u".xlsx" || ext == u".xlsm" || ext == u".xlsb")
        return TPasswordApp::paExcel;
    if (ext == u".doc" || ext == u".docx" || ext == u".docm")
        return TPasswordApp::paWord;
    return TPasswordApp::paNone;
}

std::mutex& PasswordsLock()
{
    static std::mutex lock;
    return lock;
}

// Lets one password opening at a time drive the programs; StartOpenWithPassword holds it through
// all the waiting, so a second opening queues behind the first.
std::mutex& AutomationLock()
{
    static std::mutex lock;
    return lock;
}

// ---- checks ---------------------------------------------------------------------

bool IsFileInUse(const QString& path)
{
    // A file that is missing or cannot be opened for reading counts as not in use.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    if (HeldByOtherProcess(path))
        return true;
    // Office and LibreOffice put a lock file beside an open document: for "a.xlsx" these are
    // "~$a.xlsx" and ".~lock.a.xlsx#". Its presence is enough, whether or not a program still
    // stands behind it.
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QString name = info.fileName();
    return QFileInfo::exists(folder.filePath(QStringLiteral("~$") + name))
           || QFileInfo::exists(folder.filePath(QStringLiteral(".~lock.") + name + u'#'));
}

bool IsCompoundFile(const QString& path)
{
    try {
        std::unique_ptr<QFile> stream;
        bool inUse = false;
        if (!OpenFileShared(path, stream, inUse))
            return false;
        // A file shorter than 8 bytes fails the size test, which also keeps memcmp within the
        // data.
        const QByteArray head = stream->read(8);
        return head.size() == 8 && memcmp(head.constData(), kCompoundSignature, 8) == 0;
    } catch (...) {
        return false;
    }
}

bool IsProtectedPackage(const QString& path)
{
    // A package of these types is normally a ZIP file; Office wraps it in a compound file when it
    // is encrypted with a password. The older ".xls" and ".doc" are left out because they are
    // compound files with or without one.
    const QString ext = LowerExtension(path);
    const bool package =
        ext == u".xlsx" || ext == u".xlsm" || ext == u".xlsb" || ext == u".docx" || ext == u".docm";
    return package && IsCompoundFile(path);
}

void StartCheckInUse(IAlivePtr token, const QString& path, TBoolDone done)
{
    StartCheck(std::move(token), [path]() { return IsFileInUse(path); }, std::move(done));
}

void StartCheckProtected(IAlivePtr token, const QString& path, TBoolDone done)
{
    StartCheck(std::move(token), [path]() { return IsProtectedPackage(path); }, std::move(done));
}

// ---- saved passwords ------------------------------------------------------------

QString PasswordsFileName()
{
    return QDir(LocalDataFolder()).filePath(kPasswordsName);
}

JsonValue ParsePasswords(const QByteArray& bytes)
{
    JsonValue passwords = JsonValue::Parse(bytes);
    // Valid JSON of another kind, such as an array, is refused here, and LoadPasswords then
    // reports it as damaged.
    if (!passwords.IsObject())
        throw EJsonError(QStringLiteral("The saved file passwords are not a JSON object."));
    return passwords;
}

JsonValue LoadPasswords(TPasswordsState* state)
{
    TPasswordsState found = TPasswordsState::Missing;
    JsonValue passwords = JsonValue::Object();
    const QString name = PasswordsFileName();
    // exists follows links and is false for one whose target is gone. The second test makes such a
    // link Unreadable instead of Missing, so ChangePasswords does not write in its place.
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) {
        QFile file(name);
        if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
            found = TPasswordsState::Unreadable;
        } else {
            const QByteArray bytes = file.readAll();
            // Tested before parsing, because readAll returns what it got before an error, and a
            // cut-off text would pass for a damaged file.
            if (file.error() != QFileDevice::NoError) {
                found = TPasswordsState::Unreadable;
            } else {
                try {
                    // passwords is assigned only when parsing succeeds; after a throw it is still
                    // the empty object from above.
                    passwords = ParsePasswords(bytes);
                    found = TPasswordsState::Read;
                } catch (const Exception&) {
                    found = TPasswordsState::Damaged;
                }
            }
        }
    }
    if (state)
        *state = found;
    return passwords;
}

QByteArray PasswordsBytes(const JsonValue& passwords)
{
    // The UTF-8 byte order mark goes in front, and LoadPasswords passes the bytes on with it, so
    // the parser has to accept it.
    return QByteArrayLiteral("\xEF\xBB\xBF") + passwords.ToCompact();
}

bool SavePasswords(const JsonValue& passwords)
{
    const QString name = PasswordsFileName();
    QDir().mkpath(LocalDataFolder());
    RemoveSaveLeftovers(LocalDataFolder(), {kPasswordsName}, gThisRunStarted);
    // A file of this user alone.
    QString failure;
    if (!SaveFileSafely(name, PasswordsBytes(passwords), &failure, 0600)) {
        WriteLog(QStringLiteral("Documents: the saved file passwords could not be written (") + failure
                 + QStringLiteral(")."));
        return false;
    }
    return true;
}

QByteArray PaddedPassword(const QString& password)
{
    // The layout is the mark, the password in UTF-8, one 0x80, then zeros up to a multiple of
    // kPasswordBlock. If the block were 16, "abc" would take 1 + 3 + 1 = 5 bytes and 11 zeros. The
    // outer remainder avoids a whole extra block when the size already fits.
    QByteArray plain = QByteArray(1, kPaddedMark) + password.toUtf8() + char(0x80);
    plain.append((kPasswordBlock - plain.size() % kPasswordBlock) % kPasswordBlock, '\0');
    return plain;
}

QString UnpaddedPassword(const QByteArray& plain)
{
    if (!plain.startsWith(kPaddedMark))
        return QString::fromUtf8(plain);  // written before passwords were padded
    // Walks back over the zeros but never past the mark at 0. The byte before them must be the
    // 0x80, else the padding is broken and the result is empty. For "abc" end stops at 5, and 5 -
    // 2 = 3 bytes are taken from position 1.
    qsizetype end = plain.size();
    while (end > 1 && plain[end - 1] == '\0')
        --end;
    if (end <= 1 || plain[end - 1] != char(0x80))
        return {};
    return QString::fromUtf8(plain.mid(1, end - 2));
}

QString SavedFilePassword(const QString& path)
{
    QString stored;
    {
        // The lock covers the loading only; decoding works on a copy of the text.
        std::lock_guard guard(PasswordsLock());
        const JsonValue passwords = LoadPasswords();
        stored = TrimText(JStr(passwords, path));
    }
    if (stored.isEmpty())
        return {};
    // Strict decoding turns a stored text with foreign characters into an empty result, which
    // callers cannot tell from a path without a password.
    const auto sealed = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return sealed ? UnpaddedPassword(UnprotectBytes(*sealed)) : QString();
}

bool SaveFilePassword(const QString& path, const QString& password)
{
    // An empty password is refused, since SavedFilePassword returns an empty text for "none
    // saved".
    if (password.isEmpty())
        return false;
    // Sealed before the file is touched, so a failure here leaves an earlier password for the path
    // in place.
    const QByteArray sealed = ProtectBytes(PaddedPassword(password));
    if (sealed.isEmpty())
        return false;
    const QString stored = QString::fromLatin1(sealed.toBase64());
    return ChangePasswords([&](JsonValue& passwords) {
        RemoveEntries(passwords, path);
        passwords.Add(path, JsonValue::String(stored));
    });
}

bool ForgetFilePassword(const QString& path)
{
    // The file is written anew even when the path had no entry, so true means that the saving
    // worked, not that something was removed.
    return ChangePasswords([&](JsonValue& passwords) { RemoveEntries(passwords, path); });
}

// ---- opening with a password ------------------------------------------------------

void WaitUntilReady(IOfficeObject& program, TPasswordApp kind)
{
    const std::shared_ptr<Clock> clock = CurrentClock();
    // Waits at most 60 times 250 ms, which is 15 seconds besides the time of the calls. Running
    // out is not reported; the caller goes on, and the opening that follows then fails or works.
    // Excel is asked for its Ready property, Word for its number of documents, where an answer of
    // 0 is enough. An exception counts as not ready yet.
    for (int attempt = 0; attempt < 60; ++attempt) {
        bool ready = false;
        try {
            if (kind == TPasswordApp::paExcel) {
                ready = program.Get(QStringLiteral("Ready")).toBool();
            } else {
                bool ok = false;
                const qint64 count = program.Child(QStringLiteral("Documents"))->Get(QStringLiteral("Count")).toLongLong(&ok);
                ready = ok && count >= 0;
            }
        } catch (...) {
            ready = false;
        }
        if (ready)
            break;
        clock->SleepMs(250);
    }
    clock->SleepMs(300);
}

void OpenPasswordDocument(IOfficeObject& program, TPasswordApp kind, const QString& path, const QString& password,
                          QString& step)
{
    const bool excel = kind == TPasswordApp::paExcel;
    // step is set before the call, so that after an exception the caller can name what was being
    // done.
    step = excel ? QStringLiteral("Workbooks.Open") : QStringLiteral("Documents.Open");
    // The arguments go by position, and the password is the fifth in both Workbooks.Open and
    // Documents.Open. The three null values hold the places between and must stay.
    program.Child(excel ? QStringLiteral("Workbooks") : QStringLiteral("Documents"))
        ->Child(QStringLiteral("Open"), {path, QVariant(), QVariant(), QVariant(), password});
}

void OpenWithPasswordNow(TPasswordApp kind, const QString& path, const QString& password, QString& step)
{
    const QString id = kind == TPasswordApp::paExcel ? QStringLiteral("Excel.Application")
                                                     : QStringLiteral("Word.Application");
    const std::shared_ptr<IOfficeAutomation> automation = OfficeAutomation();
    step = QStringLiteral("finding ") + id;
    TOfficeObject program;
    try {
        program = automation->Running(id);
    } catch (...) {
        program = nullptr;
    }
    // Only a program started here is waited for; one that was running already is used at once.
    const bool started = !program;
    if (started) {
        step = QStringLiteral("starting ") + id;
        program = automation->Create(id);
        step = QStringLiteral("waiting for ") + id + QStringLiteral(" to be ready");
        WaitUntilReady(*program, kind);
    }
    step = QStringLiteral("showing the program");
    // A program started by automation begins hidden, so it is shown before the opening and a
    // dialog it raises can be seen.
    program->Set(QStringLiteral("Visible"), true);
    // The first refusal may come from a program that is still busy, so the opening is tried again
    // after 1.5 seconds and a new wait. A wrong password is tried twice as well. The second
    // exception goes to StartOpenWithPassword.
    try {
        OpenPasswordDocument(*program, kind, path, password, step);
    } catch (const Exception& e) {
        WriteLog(QStringLiteral("Documents: opening with a password failed while ") + step + QStringLiteral(" (")
                 + ExceptionClassName(e) + QStringLiteral(": ") + e.Message()
                 + QStringLiteral("); trying once more in a moment."));
        CurrentClock()->SleepMs(1500);
        WaitUntilReady(*program, kind);
        OpenPasswordDocument(*program, kind, path, password, step);
    }
    step = QStringLiteral("bringing the program forward");
    // The document is open by now, so a failure from here on is swallowed and the outcome stays a
    // success.
    try {
        if (kind == TPasswordApp::paExcel) {
            // Without UserControl, Excel may close once the last automation reference goes, which
            // happens at the reset below.
            program->Set(QStringLiteral("UserControl"), true);
            const quint64 window = quint64(OfficeInt(program->Get(QStringLiteral("Hwnd"))));
            if (window != 0)
                automation->BringForward(window);
        } else {
            program->Invoke(QStringLiteral("Activate"));
        }
    } catch (...) {
    }
    program.reset();
    if (started)
        WriteLog(QStringLiteral("Documents: started ") + id
                 + QStringLiteral(" and opened the file with its saved password."));
}

void StartOpenWithPassword(IAlivePtr token, const QString& path, const QString& password, TOpenDone done)
{
    const TPasswordApp kind = PasswordAppOf(path);
    RunComThread(
        [kind, path, password]() -> QString {
            if (kind == TPasswordApp::paNone)
                return kOnlyExcelAndWord;
            // Taken on the shell thread, so waiting for another opening does not hold up the UI
            // thread.
            std::lock_guard guard(AutomationLock());
            // Declared outside the try block, so that the handler can still read the last step
            // reached.
            QString step;
            try {
                OpenWithPasswordNow(kind, path, password, step);
            } catch (const Exception& e) {
                WriteLog(QStringLiteral("Documents: opening with a password failed while ") + step
                         + QStringLiteral(": ") + ExceptionClassName(e) + QStringLiteral(": ") + e.Message());
                return QStringLiteral("the program did not accept it (") + e.Message() + QStringLiteral(", while ")
                       + step + u')';
            }
            return QString();
        },
        std::move(token), std::move(done));
}

}  // namespace pelidor
