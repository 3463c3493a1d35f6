/*
 * Turns the stored facts of the server connection into what the status row shows, and decides when
 * the next check may run. Times arrive as day counts in doubles, where zero or less means "never",
 * and become QDateTime values through one helper so that "never" is an invalid time. ConnView
 * builds on LastOnlineTime for its "last online" wording, while ConnCheckDue reads just the last
 * try and the state. Nothing here changes the connection or the settings, and the caller passes in
 * the current time.
 */
#include "app/ServerConnection.h"

#include "platform/Text.h"

#include "app/StatusRow.h"
#include "core/Settings.h"
#include "platform/DateTime.h"

#include <QLocale>

namespace pelidor {

namespace {

// Maps zero and negative counts to an invalid QDateTime, so callers test isValid() instead of
// showing a made-up date.
QDateTime FromDays(double days)
{
    return days > 0 ? DateTimeFromDays(days) : QDateTime();
}


}  // namespace

QDateTime LastOnlineTime(const TServerConn& conn, const TAppSettings& settings)
{
    double best = conn.LastOk;
    // The saved time counts only for the same non-empty address, compared without regard to ASCII
    // case; otherwise a newly entered server would inherit the old one's time. The later value
    // wins: LastOk 0 with a saved 45000.5 gives 45000.5, while LastOk 45001.25 stays.
    if (!conn.Url.isEmpty() && SameTextAscii(conn.Url, settings.LastOnlineUrl) && settings.LastOnline > best)
        best = settings.LastOnline;
    return FromDays(best);
}

TConnView ConnView(const TServerConn& conn, const TAppSettings& settings, const QString& signedInName,
                   const QDateTime& now)
{
    TConnView view;
    // The muted colour stays for the unknown state and for standalone mode, as neither sets its
    // own.
    view.Colour = ThemeMutedTextColor();
    if (settings.IsServer()) {
        const QDateTime last = LastOnlineTime(conn, settings);
        const QString online = last.isValid() ? QStringLiteral("last online ") + ShortTimeText(last)
                                              : QStringLiteral("never online from this computer");
        const QDateTime failing = FromDays(conn.FailingSince);
        // The span runs from the last answer if there is one, else from the first failure, else
        // from now, which makes it zero. With a last answer at 10:00, a failure since 10:02 and
        // now 10:30, it covers 30 minutes, while the hint's "Since" names 10:02.
        const QString span = TimeAgoText(last.isValid() ? last : (failing.isValid() ? failing : now), now);
        const QString& a = conn.Url;
        // There is no default branch, so a new state needs a case here or its label text stays
        // empty.
        switch (conn.State) {
        case ssUnknown:
            view.Text = QStringLiteral("Server: checking...");
            view.Hint = QStringLiteral("Asking the Pelidorion server ") + a + QStringLiteral(" if it answers.");
            break;
        case ssOnline:
            view.Text = QStringLiteral("Server: online");
            view.Colour = ThemeGoodColor();
            view.Hint = QStringLiteral("Connected to the Pelidorion server ") + a;
            if (!signedInName.isEmpty())
                view.Hint += QStringLiteral(" as ") + signedInName;
            view.Hint += QStringLiteral(". Last answer at ") +
                         QLocale::c().toString(FromDays(conn.LastOk), QStringLiteral("hh:mm:ss")) +
                         QStringLiteral(". Pelidorion checks the connection every minute when nothing else is asked.");
            break;
        case ssNoAnswer:
            view.Text = QStringLiteral("Server: offline for ") + span + QStringLiteral(" (") + online + QStringLiteral(")");
            view.Colour = ThemeBadColor();
            view.Hint = QStringLiteral("The Pelidorion server ") + a +
                        QStringLiteral(" cannot be reached: no network, no internet, or the server is off.");
            break;
        case ssServerDown:
            view.Text = QStringLiteral("Server: not working for ") + span + QStringLiteral(" (") + online + QStringLiteral(")");
            view.Colour = ThemeBadColor();
            view.Hint = QStringLiteral("The server address ") + a +
                        QStringLiteral(" answers, but the Pelidorion program behind it does not (") + conn.Detail +
                        QStringLiteral("). The server administrator can restart it.");
            break;
        case ssDatabaseDown:
            view.Text = QStringLiteral("Server: database unreachable for ") + span + QStringLiteral(" (") + online +
                        QStringLiteral(")");
            view.Colour = ThemeWarnColor();
            view.Hint = QStringLiteral("The Pelidorion server answers, but it cannot reach its database at the office "
                                       "(the office link or the database computer is down).");
            break;
        case ssKeyRejected:
            view.Text = QStringLiteral("Server: key not accepted");
            view.Colour = ThemeWarnColor();
            view.Hint = QStringLiteral("The Pelidorion server answers, but it does not accept your technician key. Ask "
                                       "the administrator for a new key and type it in Settings > Server.");
            break;
        }
        // A rejected key gets this sentence too, since it is retried at the same pace as an
        // outage.
        if (conn.State != ssUnknown && conn.State != ssOnline)
            view.Hint += QStringLiteral(" Since ") + (failing.isValid() ? ShortTimeText(failing) : QString()) +
                         QStringLiteral("; ") + online +
                         QStringLiteral(". Pelidorion keeps working with what it last got from the server and tries "
                                        "again every 30 seconds.");
    } else {
        // From here conn plays no part; the stored data choice alone picks the label, and an
        // unfamiliar value falls back to the plain one.
        const QString data = settings.StandaloneData;
        if (SameTextAscii(data, QStringLiteral("demo")))
            view.Text = QStringLiteral("Standalone (sample data)");
        else if (SameTextAscii(data, QStringLiteral("syncro")))
            view.Text = QStringLiteral("Standalone (Syncro test)");
        else
            view.Text = QStringLiteral("Standalone");
        view.Hint = QStringLiteral(
            "Pelidorion works on its own on this computer: Documents, Apps and Appearance. Computers, Alerts and "
            "BitLocker need a Pelidorion server; until then they show nothing, sample data or the Syncro test, as "
            "chosen in Settings > Server.");
    }
    view.Hint += QStringLiteral(" Click to open Settings > Server.");
    return view;
}

bool ConnCheckDue(const TServerConn& conn, const QDateTime& now)
{
    // Without this, a missing last try would give an invalid time to measure from.
    if (conn.LastTry <= 0)
        return true;
    const qint64 seconds = DateTimeFromDays(conn.LastTry).secsTo(now);
    // With a last try 45 seconds ago, a check is due in a failing or unknown state but not while
    // online.
    return seconds >= (conn.State == ssOnline ? 60 : 30);
}

}  // namespace pelidor
