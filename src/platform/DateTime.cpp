/*
 * Turns date-times into day counts or text and back. Local time is the meeting point: the day
 * counts are taken from it, and the ISO parser converts whatever zone it reads into it. Unusable
 * input gives 0, an invalid date-time or false rather than an exception.
 */
#include "platform/DateTime.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QFile>
#include <cmath>
#include <ctime>

namespace pelidor {

static const QDate kDayZero(1899, 12, 30);

double DaysFromDateTime(const QDateTime& local)
{
    if (!local.isValid())
        return 0;
    const QDateTime l = local.toLocalTime();
    const qint64 days = kDayZero.daysTo(l.date());
    const double fraction = l.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction counts away from zero, as the day-count form does.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime DateTimeFromDays(double days)
{
    // Midnight of day zero itself also counts as 0, so it cannot be told from "not set". NaN and
    // infinities have no whole day to convert.
    if (days == 0 || !std::isfinite(days))
        return {};
    // Truncating toward zero matches the negative form: -1.75 gives day -1 and fraction 0.75,
    // which is 18:00 on 29 December 1899.
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    QDate date = kDayZero.addDays(qint64(whole));
    qint64 ms = std::llround(fraction * 86400000.0);
    if (ms >= 86400000) {  // rounded up to the next midnight
        // Away from zero again: just above -2 the whole part is -1, and the carry must lead to day
        // -2.
        date = date.addDays(days < 0 ? -1 : 1);
        ms = 0;
    }
    // The fraction is wall-clock time, so it is set as such (not added to midnight,
    // which would be an hour off on the days the clocks change).
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

static QString OffsetText(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("Z");
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The sign is taken beforehand, so the division works on a positive number: -5400 seconds are
    // 90 minutes, "-01:30".
    const int a = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3").arg(sign).arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString IsoLocalText(const QDateTime& when)
{
    const QDateTime l = when.toLocalTime();
    return l.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + OffsetText(l.offsetFromUtc());
}

QString IsoUtcText(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

bool ParseIso8601(const QString& text, QDateTime& local)
{
    // Groups 1 to 3 are the date, 4 to 7 the optional time with its fraction, 8 the zone.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    int msec = 0;
    if (m.hasCaptured(7)) {
        // Pads, then cuts to three digits without rounding: "5" becomes 500 and "1239" becomes
        // 123.
        const QString f = (m.captured(7) + QStringLiteral("000")).left(3);
        msec = f.toInt();
    }
    // Groups that did not take part read as 0, so a date alone means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return false;
    const QString zone = m.captured(8);
    QDateTime result;
    if (zone.isEmpty()) {
        result = QDateTime(date, time);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        result = QDateTime(date, time, Qt::UTC);
    } else {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        // The pattern checks only that these are digits, so the ranges are checked here.
        if (hours > 23 || minutes > 59)
            return false;
        const int offset = (hours * 3600 + minutes * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
        result = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    if (!result.isValid())
        return false;
    // Written only on success; after a false return the caller's value is unchanged.
    local = result.toLocalTime();
    return true;
}

void SettleLocalTimeZone()
{
    // A TZ that the user set wins. The leading colon makes the C library read the rest as a file
    // name.
    if (!qEnvironmentVariableIsSet("TZ") && QFile::exists(QStringLiteral("/etc/localtime"))) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
}

QString LogTimeText(const QDateTime& when)
{
    // Formats in the value's own time zone: a UTC date-time is written as UTC, not converted to
    // local time.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ClockText(const QDateTime& when)
{
    return when.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace pelidor
