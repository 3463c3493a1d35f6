/*
 * Keeps three process-wide records behind two mutexes: the tracked connection and the technician's
 * rights share one, the server link has its own. Writers prepare their values first and take the
 * lock only to store them; readers get copies. ResetServerConn chooses the address that
 * RecordServerResult then accepts results for, and counters in the records let readers notice a
 * change without comparing every member.
 */
#include "core/ServerState.h"
#include "platform/Text.h"

#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <mutex>

namespace pelidor {

namespace {

std::mutex gConnLock;  // the connection lock: TServerConn and TServerMe
TServerConn gConn;
TServerMe gMe;

std::mutex gLinkLock;
TServerLink gLink;

// Covers blanks, tabs, line ends and the other control characters up to U+0020; a no-break space
// is kept.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}


double Now()
{
    return DaysFromDateTime(CurrentClock()->Now());
}

}  // namespace

QString NormalizeServerUrl(const QString& text)
{
    QString url = TrimText(text);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

void ResetServerConn(const QString& address)
{
    const QString url = NormalizeServerUrl(address);
    std::lock_guard guard(gConnLock);
    // The counter outlives the reset and goes up by one, so a reader that remembers the old number
    // notices the new address.
    const qint32 changes = gConn.Changes;
    gConn = TServerConn();
    gConn.Url = url;
    gConn.Changes = changes + 1;
}

TServerConn GetServerConn()
{
    std::lock_guard guard(gConnLock);
    return gConn;
}

void RecordServerResult(const QString& address, TServerState state, const QString& detail)
{
    const double now = Now();
    const QString url = NormalizeServerUrl(address);
    std::lock_guard guard(gConnLock);
    // A late answer from a previously tracked address must not change the state of the present
    // one.
    if (gConn.Url.isEmpty() || !SameTextAscii(gConn.Url, url))
        return;
    gConn.LastTry = now;
    if (state == ssOnline) {
        gConn.LastOk = now;
        gConn.FailingSince = 0;
        gConn.Detail.clear();
    } else {
        // Only the first failure of a row sets the start: failures at day 10.0 and 10.5 leave
        // 10.0, and the next success sets 0.
        if (gConn.FailingSince == 0)
            gConn.FailingSince = now;
        gConn.Detail = detail;
    }
    if (gConn.State != state) {
        gConn.State = state;
        ++gConn.Changes;
    }
}

// Other codes, such as 404 or 500, count as online because the server did answer. A 503 means a
// database failure only when its text mentions "database" in any letter case.
TServerState StateOfStatus(int status, const QString& answerText)
{
    switch (status) {
    case 401:
        return ssKeyRejected;
    case 502:
    case 504:
        return ssServerDown;
    case 503:
        return answerText.toLower().contains(QLatin1String("database")) ? ssDatabaseDown : ssOnline;
    default:
        return ssOnline;
    }
}

// An empty array gets the word "none" because TAppSettings::AreaListHas takes an empty text as
// access to every area.
QString AreasText(const JsonValue* answer)
{
    const JsonValue* areas = JArr(answer, u"areas");
    if (!areas)
        return {};
    if (areas->Count() == 0)
        return QStringLiteral("none");
    QStringList words;
    for (int i = 0; i < areas->Count(); ++i)
        words << areas->At(i).Text();
    return words.join(QLatin1Char(','));
}

void StoreServerMe(const JsonValue* answer)
{
    if (!answer || answer->IsNull())
        return;
    const QString areas = AreasText(answer);
    const bool admin = JBool(answer, u"admin");
    const bool canPublish = JBool(answer, u"can_publish");
    std::lock_guard guard(gConnLock);
    gMe.Known = true;
    gMe.Areas = areas;
    gMe.Admin = admin;
    gMe.CanPublish = canPublish;
    // Rises even when the rights are the same as before, so it shows that an answer arrived.
    ++gMe.Stamp;
}

TServerMe GetServerMe()
{
    std::lock_guard guard(gConnLock);
    return gMe;
}

void SetServerLink(bool active, const QString& url, const QString& token)
{
    TServerLink link;
    link.Url = TrimText(url);
    link.Token = TrimText(token);
    link.Active = active && !link.Url.isEmpty();
    std::lock_guard guard(gLinkLock);
    gLink = link;
}

TServerLink GetServerLink()
{
    std::lock_guard guard(gLinkLock);
    return gLink;
}

namespace testing {
void ResetServerState()
{
    {
        std::lock_guard guard(gConnLock);
        gConn = TServerConn();
        gMe = TServerMe();
    }
    // The connection lock was released at the end of the block above, so the two locks are never
    // held together here.
    std::lock_guard guard(gLinkLock);
    gLink = TServerLink();
}
}  // namespace testing

std::atomic<bool>& ServerRefusedVersion()
{
    // Created on first use; every caller gets a reference to the same flag.
    static std::atomic<bool> refused{false};
    return refused;
}

}  // namespace pelidor
