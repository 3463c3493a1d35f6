/*
 * Builds remote-control links from templates, picks ids and names out of pasted addresses, and
 * hands addresses and text to the desktop and the clipboard. The link helpers are pure text
 * functions: BuildRemoteLink cleans its server and subdomain through StripUrlScheme and
 * SyncroSubdomainOf before filling the template. OpenUrl takes the scheme found by SchemeOf and
 * opens the address only if OpenUrlSchemes lists it. The extra schemes and the last refusal are
 * process-wide and share one mutex.
 */
#include "core/Remote.h"
#include "platform/Text.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <mutex>

namespace pelidor {


// Takes off one leading scheme at most, in any letter case, and returns the rest trimmed. Schemes
// other than http and https stay in the text.
QString StripUrlScheme(const QString& text)
{
    const QString t = TrimText(text);
    if (t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return t.mid(8);
    if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return t.mid(7);
    return t;
}

QString SyncroSubdomainOf(const QString& text)
{
    QString s = StripUrlScheme(text).toLower();
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        s.truncate(slash);
    const QString suffix = QLatin1Char('.') + kSyncroDomain;
    if (s.endsWith(suffix))
        s.chop(suffix.size());
    return TrimText(s);
}

static void ReplaceAll(QString& text, QLatin1String placeholder, const QString& by)
{
    text.replace(placeholder, by, Qt::CaseInsensitive);
}

// Placeholders match in any letter case, and one whose value is empty just vanishes from the link.
QString BuildRemoteLink(const QString& linkTemplate, const QString& subdomainText, const QString& assetId,
                        const QString& serverText, const QString& value)
{
    QString server = StripUrlScheme(serverText);
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        server.truncate(slash);
    if (!server.isEmpty() && !server.contains(QLatin1Char('.')) && !server.contains(QLatin1String("://")))
        server += QLatin1Char('.') + kScreenConnectDomain;
    if (!server.isEmpty() && !server.contains(QLatin1String("://")))
        server = QStringLiteral("https://") + server;
    const QString subdomain = SyncroSubdomainOf(subdomainText);
    // Values that come with the computer's data are percent-encoded, so they cannot
    // leave their place in the link.
    const auto encode = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(TrimText(v))); };
    QString link = linkTemplate;
    ReplaceAll(link, QLatin1String("[subdomain]"), subdomain);
    // Percent-encoding turns "[" into "%5B", so an asset id that contains "[value]" is not filled
    // in again by the replacements that follow.
    ReplaceAll(link, QLatin1String("[asset_id]"), encode(assetId));
    ReplaceAll(link, QLatin1String("[server]"), server);
    ReplaceAll(link, QLatin1String("[value]"), encode(value));
    return link;
}

// Hyphens may stand anywhere, so 32 plain hex digits and the 36-character hyphenated form both
// pass.
bool IsSplashtopUuid(const QString& text)
{
    if (text.size() < 8 || text.size() > 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex && u != u'-')
            return false;
    }
    return true;
}

QString SplashtopUuidFromLink(const QString& link)
{
    const QString l = TrimText(link);
    const qsizetype at = l.indexOf(QLatin1String("uuid="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString id = l.mid(at + 5);
    const qsizetype amp = id.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        id.truncate(amp);
    id = TrimText(id);
    return IsSplashtopUuid(id) ? id : QString();
}

// ---- opening and clipboard -------------------------------------------------

namespace {
// Guards the two variables below. It is not recursive, so OpenUrl must not hold it while it calls
// OpenUrlSchemes or Refuse, which lock it themselves.
std::mutex gSchemeLock;
QStringList gExtraSchemes{QStringLiteral("st-business")};
QString gRefusal;
}  // namespace

// Replaces the whole extra list, the initial "st-business" included. Entries are lower-cased
// because OpenUrl compares them with the lower-case result of SchemeOf.
void SetOpenUrlSchemes(const QStringList& extraSchemes)
{
    std::lock_guard guard(gSchemeLock);
    gExtraSchemes.clear();
    for (const QString& s : extraSchemes) {
        const QString scheme = s.trimmed().toLower();
        if (!scheme.isEmpty() && !gExtraSchemes.contains(scheme))
            gExtraSchemes << scheme;
    }
}

QStringList OpenUrlSchemes()
{
    std::lock_guard guard(gSchemeLock);
    return QStringList{QStringLiteral("http"), QStringLiteral("https")} + gExtraSchemes;
}

QString SchemeOf(const QString& address)
{
    const QString t = TrimText(address);
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = t[i];
        // ASCII only: a letter comes first, and digits, "+", "-" and "." may follow from the
        // second character on.
        const bool ok = (c.isLetter() && c.unicode() < 128) ||
                        (i > 0 && ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                                   c == QLatin1Char('.')));
        if (!ok)
            return {};
    }
    return t.left(colon).toLower();
}

QString OpenUrlRefusal()
{
    std::lock_guard guard(gSchemeLock);
    return gRefusal;
}

// Always returns false, so OpenUrl can record the reason and give up in one statement. A later
// success does not clear the reason.
static bool Refuse(const QString& reason)
{
    std::lock_guard guard(gSchemeLock);
    gRefusal = reason;
    return false;
}

bool OpenUrl(const QString& target)
{
    const QString t = TrimText(target);
    if (t.isEmpty())
        return Refuse(QStringLiteral("There is no address to open."));
    QUrl url;
    // A leading "/" marks a local path; it has no scheme to check, but the file must exist.
    if (t.startsWith(QLatin1Char('/'))) {
        if (!QFileInfo::exists(t))
            return Refuse(QStringLiteral("The file %1 does not exist.").arg(t));
        url = QUrl::fromLocalFile(t);
    } else {
        const QString scheme = SchemeOf(t);
        if (scheme.isEmpty() || !OpenUrlSchemes().contains(scheme))
            return Refuse(QStringLiteral("Pelidorion does not open addresses of the kind \"%1\".")
                              .arg(scheme.isEmpty() ? t.left(40) : scheme + QLatin1Char(':')));
        url = QUrl(t, QUrl::TolerantMode);
        if (!url.isValid())
            return Refuse(QStringLiteral("The address %1 is not valid.").arg(t.left(200)));
    }
    if (!QDesktopServices::openUrl(url))
        return Refuse(QStringLiteral("The desktop could not open %1.").arg(t.left(200)));
    return true;
}

void CopyText(const QString& text)
{
    // The cast gives null when the program runs without a GUI application; the clipboard belongs
    // to QGuiApplication, so the call then does nothing.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

QString ClipboardText()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return {};
    const QMimeData* data = app->clipboard()->mimeData();
    if (!data || !data->hasText())
        return {};
    return data->text();
}

}  // namespace pelidor
