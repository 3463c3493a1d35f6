#include "app/StatusRow.h"

#include "platform/Clock.h"

#include <QLocale>

namespace pelidor {

QString TimeAgoText(const QDateTime& then, const QDateTime& now)
{
    const qint64 n = std::abs(then.secsTo(now)) / 60;
    if (n == 0)
        return QStringLiteral("under a minute");
    if (n < 60)
        return QString::number(n) + QStringLiteral(" min");
    if (n < 2880) {
        QString text = QString::number(n / 60) + QStringLiteral(" h");
        if (n % 60 > 0)
            text += QLatin1Char(' ') + QString::number(n % 60) + QStringLiteral(" min");
        return text;
    }
    return QString::number(n / 1440) + QStringLiteral(" days");
}

QString ShortTimeText(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    if (when.date() == CurrentClock()->Now().date())
        return c.toString(when, QStringLiteral("hh:mm"));
    return c.toString(when, QStringLiteral("d MMM hh:mm"));
}

QString LocaleShortTime(const QTime& time)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format == QLocale::c().timeFormat(QLocale::ShortFormat))
        format = QStringLiteral("HH:mm");
    return locale.toString(time, format);
}

QString VersionLabelText(const QString& filesInfo, const QString& lastRefresh, const QString& version)
{
    QString text = QStringLiteral("Version ") + version;
    if (!lastRefresh.isEmpty())
        text = QStringLiteral("Assets refreshed ") + lastRefresh + QStringLiteral("    ") + text;
    if (!filesInfo.isEmpty())
        text = filesInfo + QStringLiteral("    ") + text;
    return text;
}

QString VersionLabelHint(const QString& filesInfo)
{
    if (filesInfo.contains(QLatin1String("of your types")))
        return QStringLiteral("Documents lists only the file types chosen in Settings > Documents (the reading went "
                              "through every file). Choose \"All files\" there to list every file. Rest the mouse on "
                              "a folder under Places to see which other types it holds.");
    return QStringLiteral("Files read: when Documents last read your folders. Assets refreshed: when the computer "
                          "list was last refreshed.");
}

}  // namespace pelidor
