/*
 * Opens files, folders, web addresses and link files through the desktop and turns the result into
 * a short outcome text. The asynchronous functions hand a synchronous one to RunComThread, which
 * runs it on a detached thread and queues the returned text to the UI thread. ShellOpenFile is the
 * shared step: it tests that a path exists, then asks DesktopShell to open or start it. Typed text
 * and the content of link files reach it only after TryWebAddress has accepted them. The text
 * functions further down recognise addresses, link files and pasted paths, and no state is kept
 * between calls.
 */
#include "documents/open/DocOpen.h"

#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DesktopEntries.h"
#include "documents/open/DesktopShell.h"
#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

namespace {

const QString kOpener = QStringLiteral("xdg-open");

// The folder of a path: the text before its last "/" ("/" for a name right under the
// root), without trailing "/"; empty when the path holds no "/".
QString ParentFolder(QString path)
{
    // Trailing slashes go first, so that a folder gives its parent and not itself: "/a/b/" becomes
    // "/a/b" and gives "/a". The size test keeps a lone "/", which is its own parent.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Decides by the kind of text, in this order: web address, link file, plain file. It may block, so
// it runs as the work of a shell thread.
QString OpenDocumentNow(const QString& path)
{
    if (IsWebAddress(path)) {
        // OfficeWebAddress returns its argument unchanged when no Office type fits, so the
        // comparison tells whether a scheme was added. The text before the first ":" is that
        // scheme, such as "ms-excel" of "ms-excel:ofe|u|...".
        const QString office = OfficeWebAddress(path);
        // The Office schemes only mean something where a program takes them.
        if (office != path && DesktopShell()->HasSchemeHandler(office.left(office.indexOf(u':'))))
            return ShellOpenFile(office);
        return ShellOpenFile(path);
    }
    QString address;
    if (IsLinkFile(path) && ReadLinkFile(path, address)) {
        QString web;
        if (!TryWebAddress(address, web))
            return kNotAWebsite;
        return ShellOpenFile(web);
    }
    return ShellOpenFile(path);
}

bool StartsWithAscii(const QString& text, QLatin1StringView prefix)
{
    return text.size() >= prefix.size() && SameTextAscii(QStringView(text).left(prefix.size()), QString(prefix));
}

// The lower-case scheme of an address ("steam" of "steam://run/1", "mailto" of
// "mailto:x@y"); empty for a path. A scheme is a letter, then letters, digits, "+", "-"
// or "."; one letter is a Windows drive, not a scheme.
QString SchemeOf(const QString& target)
{
    // A colon at 1 belongs to a drive ("C:\a") and -1 means there is none; both are below 2.
    const qsizetype colon = target.indexOf(u':');
    if (colon < 2 || target.startsWith(u'/'))
        return {};
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = target[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return {};
    }
    return AsciiLower(QStringView(target).left(colon));
}


}  // namespace

// ---- shell threads ----------------------------------------------------------------

void RunComThread(TShellWork work, IAlivePtr token, TOpenDone done)
{
    // The captures are values because the caller's frame may be gone before the detached thread
    // runs. The lambda is mutable so that token and done can be moved on to DeliverToUi.
    std::thread([work = std::move(work), token = std::move(token), done = std::move(done)]() mutable {
        QString outcome;
        // No exception may leave the thread function, since that would end the whole program
        // through std::terminate. After the two logging branches done is never called, so a caller
        // must not depend on it to end a waiting state.
        try {
            outcome = work();
        } catch (const Exception& e) {
            outcome = e.Message();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: opening failed: ") + ExceptionMessage(e));
            return;
        } catch (...) {
            WriteLog(QStringLiteral("Documents: opening failed: an unexpected error occurred."));
            return;
        }
        if (done)
            DeliverToUi(std::move(token), [done = std::move(done), outcome]() { done(outcome); });
    }).detach();
}

QString ShellOpenFile(const QString& file, const QStringList& arguments)
{
    if (!file.contains(QStringLiteral("://")) && (file.contains(u'/') || file.contains(u'\\'))
        && ::access(EncodeFileName(file).constData(), F_OK) != 0)
        return kNotThereNow;
    const std::shared_ptr<IDesktopShell> shell = DesktopShell();
    // With arguments the file is itself the program to start, and xdg-open takes no part.
    if (!arguments.isEmpty())
        return shell->Start(file, arguments);
    const QString failure = shell->Run(kOpener, {file});
    if (failure.isEmpty())
        return {};
    // xdg-open's code 3: no program here takes the file's type or the link's scheme.
    if (failure == kOpener + QStringLiteral(" ended with code 3"))
        return NoProgramText(file);
    return failure;
}

QString NoProgramText(const QString& target)
{
    // The scheme is tested first, so an address ending in ".pdf" is named by its scheme. The
    // extension is sought only after the last "/", so a dot in a folder name does not count;
    // without a "/" the index -1 + 1 = 0 takes the whole text.
    QString what;
    const QString scheme = SchemeOf(target);
    if (!scheme.isEmpty())
        what = scheme + QStringLiteral(": links");
    else if (IsFolderPath(target))
        what = QStringLiteral("folders");
    else if (const QString ext = DocExtOf(QStringView(target).mid(target.lastIndexOf(u'/') + 1)); !ext.isEmpty())
        what = ext + QStringLiteral(" files");
    else
        what = QStringLiteral("files of this type");
    return QStringLiteral("no program on this computer opens ") + what;
}

void RunShell(const QString& file, const QStringList& arguments, IAlivePtr token, TOpenDone done)
{
    RunComThread([file, arguments]() { return ShellOpenFile(file, arguments); }, std::move(token), std::move(done));
}

void OpenDocument(IAlivePtr token, const QString& path, TOpenDone done)
{
    RunComThread([path]() { return OpenDocumentNow(path); }, std::move(token), std::move(done));
}

void OpenWebsite(IAlivePtr token, const QString& text, TOpenDone done)
{
    QString address;
    if (!TryWebAddress(text, address)) {
        if (done)
            done(kNotAWebsite);
        return;
    }
    RunShell(address, {}, std::move(token), std::move(done));
}

void OpenWithExe(IAlivePtr token, const QString& program, const QString& document, TOpenDone done)
{
    if (!IsDesktopEntryFile(program)) {
        RunShell(program, {document}, std::move(token), std::move(done));
        return;
    }
    RunComThread(
        [program, document]() {
            // This branch does not pass through ShellOpenFile, so it needs its own test for a
            // missing entry file.
            if (!QFileInfo::exists(program))
                return kNotThereNow;
            QStringList arguments;
            const QString failure = DesktopEntryLaunch(program, document, arguments);
            if (!failure.isEmpty())
                return failure;
            // The list holds the whole command line, program first. takeFirst needs a list that is
            // not empty, so DesktopEntryLaunch has to fill it whenever it returns no failure.
            const QString file = arguments.takeFirst();
            return DesktopShell()->Start(file, arguments);
        },
        std::move(token), std::move(done));
}

void StartShowInFolder(const QString& path, TOpenDone done)
{
    if (IsWebAddress(path)) {
        RunShell(path.left(path.lastIndexOf(u'/')), {}, nullptr, std::move(done));
        return;
    }
    RunComThread([path]() { return ShowInFolderNow(path); }, nullptr, std::move(done));
}

QString ShowInFolderNow(const QString& path)
{
    const QString p = StripLongPathPrefix(path);
    // Looked up by the name's own bytes, so a name that is not UTF-8 is found too.
    const auto there = [](const QString& at, bool folderOnly) {
        // stat follows links, so a link whose target is gone counts as missing.
        struct stat st {};
        return ::stat(EncodeFileName(at).constData(), &st) == 0 && (!folderOnly || S_ISDIR(st.st_mode));
    };
    // The absolute forms are taken from this, so a relative path is read from the program's
    // current folder.
    const QFileInfo info(p);
    if (!p.isEmpty() && there(p, false)) {
        if (DesktopShell()->ShowItem(info.absoluteFilePath()))
            return {};
        return ShellOpenFile(info.absolutePath());
    }
    // Climbs one level at a time. For "/media/usb/2024/a.xlsx" without the drive it tries
    // "/media/usb/2024", then "/media/usb", then opens "/media" if that exists. A relative path
    // such as "a/b" runs out after "a", where ParentFolder gives an empty text.
    QString folder = ParentFolder(p);
    while (!folder.isEmpty() && folder != QStringLiteral("/")) {
        if (there(folder, true))
            return ShellOpenFile(folder);
        const QString up = ParentFolder(folder);
        if (up == folder)
            break;
        folder = up;
    }
    return kNeitherThereNow;
}

// ---- web addresses ----------------------------------------------------------------

bool IsWebAddress(const QString& text)
{
    return StartsWithAscii(text, QLatin1StringView("https://")) || StartsWithAscii(text, QLatin1StringView("http://"));
}

QString OfficeWebAddress(const QString& address)
{
    QString ext;
    // The last dot of an address may belong to the host. A tail with ":" or "\" is therefore no
    // extension, as ".b:8080/x" of "a.b:8080/x". The tests for ".xl", ".doc", ".dot" and ".ppt"
    // look at the beginning only, while ".csv" and ".rtf" must match the whole tail.
    const qsizetype dot = address.lastIndexOf(u'.');
    if (dot >= 0) {
        const QStringView tail = QStringView(address).mid(dot);
        if (!tail.contains(u'\\') && !tail.contains(u':'))
            ext = AsciiLower(tail);
    }
    if (ext.startsWith(QStringLiteral(".xl")) || ext == QStringLiteral(".csv"))
        return QStringLiteral("ms-excel:ofe|u|") + address;
    if (ext.startsWith(QStringLiteral(".doc")) || ext.startsWith(QStringLiteral(".dot")) || ext == QStringLiteral(".rtf"))
        return QStringLiteral("ms-word:ofe|u|") + address;
    if (ext.startsWith(QStringLiteral(".ppt")))
        return QStringLiteral("ms-powerpoint:ofe|u|") + address;
    return address;
}

bool TryWebAddress(const QString& text, QString& address)
{
    // Cleared first, so address is empty after every refusal. For the same reason the caller must
    // not pass one string as both text and address.
    address.clear();
    QString t = TrimText(text);
    if (t.isEmpty())
        return false;
    // Codes up to 32 are the blank and the control characters. One of them inside the trimmed text
    // refuses it, as do quotes and angle brackets.
    for (const QChar c : t)
        if (c.unicode() <= 32 || c == u'"' || c == u'<' || c == u'>')
            return false;
    if (!IsWebAddress(t)) {
        if (t.contains(QStringLiteral("://")))
            return false;
        const qsizetype colon = t.indexOf(u':');
        const qsizetype dot = t.indexOf(u'.');
        if (colon >= 0 && dot >= 0 && colon < dot)
            return false;
        t.prepend(QStringLiteral("https://"));
    }
    const QString host = WebHostOf(t);
    if (host.isEmpty())
        return false;
    // A single word such as "report" is not taken for a host; localhost is the one name allowed
    // without a dot.
    if (!host.contains(u'.') && !SameTextAscii(host, u"localhost"))
        return false;
    address = t;
    return true;
}

QString WebHostOf(const QString& address)
{
    QString s = address;
    const qsizetype scheme = s.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        s = s.mid(scheme + 3);
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u'/' || s[i] == u'?' || s[i] == u'#') {
            s.truncate(i);
            break;
        }
    const qsizetype at = s.lastIndexOf(u'@');
    if (at >= 0)
        s = s.mid(at + 1);
    const qsizetype colon = s.indexOf(u':');
    if (colon >= 0)
        s.truncate(colon);
    return s;
}

// ---- link files -------------------------------------------------------------------

bool IsLinkFile(const QString& fileName)
{
    const QString lower = AsciiLower(fileName);
    return lower.endsWith(QStringLiteral(".url")) || lower.endsWith(QStringLiteral(".webloc"));
}

bool ReadLinkFile(const QString& fileName, QString& address)
{
    address.clear();
    if (!IsLinkFile(fileName))
        return false;
    const QFileInfo info(fileName);
    // isFile also refuses a folder or a pipe with such a name; opening a pipe for reading could
    // block the thread.
    if (!info.isFile() || info.size() > kMaxLinkFileSize)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read one byte past the cap, so that a file that grew since is still refused.
    const QByteArray bytes = file.read(kMaxLinkFileSize + 1);
    // A read that fails midway still returns the bytes it got, so the error is tested as well as
    // the size.
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxLinkFileSize)
        return false;
    // IsLinkFile has let through just the two endings, so a name that does not end in ".url" is a
    // ".webloc".
    address = LinkFileAddress(bytes, !AsciiLower(fileName).endsWith(QStringLiteral(".url")));
    return !address.isEmpty();
}

QString LinkFileAddress(const QByteArray& bytes, bool webloc)
{
    if (webloc) {
        const QString text = QString::fromUtf8(bytes);
        const qsizetype key = text.indexOf(QStringLiteral("<key>URL</key>"));
        if (key >= 0) {
            const QString open = QStringLiteral("<string>");
            // The search starts at the key, so strings that belong to earlier keys are passed
            // over.
            const qsizetype start = text.indexOf(open, key);
            if (start < 0)
                return {};
            const qsizetype end = text.indexOf(QStringLiteral("</string>"), start + open.size());
            if (end < 0)
                return {};
            // The length leaves out the opening tag: in "<string>a</string>" start is 0, the tag
            // has 8 characters and end is 9, which gives 9 - 0 - 8 = 1.
            return DecodeXmlEntities(TrimText(QStringView(text).mid(start + open.size(), end - start - open.size())));
        }
        // A binary property list: the first run of printable characters from "http".
        const qsizetype http = text.indexOf(QStringLiteral("http"));
        if (http < 0)
            return {};
        qsizetype end = http;
        // Codes 33 to 126 are printable ASCII without the blank. Bytes that are not valid UTF-8
        // were decoded to a replacement character far above 126, so they end the run too.
        while (end < text.size() && text[end].unicode() >= 33 && text[end].unicode() <= 126)
            ++end;
        return text.mid(http, end - http);
    }
    QString text;
    // FF FE is the byte order mark of UTF-16LE, dropped before decoding. The casts are needed
    // where char is signed, because 0xFF would then read as -1 and never match.
    if (bytes.size() > 1 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE) {
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = utf16.decode(QByteArrayView(bytes).sliced(2));
    } else {
        text = QString::fromUtf8(bytes);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // The first line that begins with the key decides, in whichever section it stands. "BASEURL="
    // does not match, since its first four characters are "BASE". An empty value also ends the
    // search, and ReadLinkFile then returns false.
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString trimmed = TrimText(line);
        if (trimmed.size() >= 4 && SameTextAscii(QStringView(trimmed).left(4), u"URL="))
            return TrimText(QStringView(trimmed).mid(4));
    }
    return {};
}

QString DecodeXmlEntities(const QString& text)
{
    static const struct {
        QString Entity;
        QChar Char;
    } kEntities[] = {{QStringLiteral("&amp;"), u'&'},
                     {QStringLiteral("&lt;"), u'<'},
                     {QStringLiteral("&gt;"), u'>'},
                     {QStringLiteral("&quot;"), u'"'},
                     {QStringLiteral("&apos;"), u'\''}};
    QString out;
    out.reserve(text.size());
    // Decoded output is not looked at again. In "&amp;lt;" the first five characters give "&",
    // then i is 5 and "lt;" is copied as it stands. An "&" that begins none of the five entities
    // is copied too.
    for (qsizetype i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == u'&')
            for (const auto& e : kEntities)
                if (QStringView(text).mid(i).startsWith(e.Entity)) {
                    out += e.Char;
                    i += e.Entity.size();
                    decoded = true;
                    break;
                }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

// ---- paths ------------------------------------------------------------------------

QString StripLongPathPrefix(const QString& path)
{
    // The longer prefix must be tested first, because it also begins with "\\?\". Otherwise
    // "\\?\UNC\srv\x" would become "UNC\srv\x" instead of "\\srv\x".
    const QString unc = QStringLiteral("\\\\?\\UNC\\");
    if (path.size() >= unc.size() && SameTextAscii(QStringView(path).left(unc.size()), unc))
        return QStringLiteral("\\\\") + path.mid(unc.size());
    if (path.startsWith(QStringLiteral("\\\\?\\")))
        return path.mid(4);
    return path;
}

QString PathFromPastedText(const QString& text)
{
    QString t = TrimText(text);
    // Cutting at each line end in turn leaves the text before whichever comes first.
    for (const QChar end : {QChar(u'\r'), QChar(u'\n')}) {
        const qsizetype at = t.indexOf(end);
        if (at >= 0)
            t = TrimText(QStringView(t).left(at));
    }
    // The size test is for a lone quote, which is both the first and the last character.
    if (t.size() > 1 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = TrimText(QStringView(t).mid(1, t.size() - 2));
    for (const QLatin1StringView prefix : {QLatin1StringView("file://localhost/"), QLatin1StringView("file:///")})
        if (StartsWithAscii(t, prefix))
            return t.mid(prefix.size() - 1).replace(QStringLiteral("%20"), QStringLiteral(" "));
    return t;
}

bool LooksLikeFilePath(const QString& text)
{
    if (text.size() < 3)
        return false;
    // The size test above makes the indexes 0 to 2 valid here.
    const char16_t first = AsciiLowerChar(text[0].unicode());
    if (first >= u'a' && first <= u'z' && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/'))
        return true;
    return text.startsWith(QStringLiteral("\\\\")) || text.startsWith(u'/') || text.startsWith(QStringLiteral("~/"));
}

bool LooksLikeWebAddress(const QString& text)
{
    return (IsWebAddress(text) || StartsWithAscii(text, QLatin1StringView("www."))) && !text.contains(u' ');
}

}  // namespace pelidor
