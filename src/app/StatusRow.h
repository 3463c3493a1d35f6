#pragma once
// Texts of the window's status row: the version label and the two small time formats
// that the connection label uses.

#include <QDateTime>
#include <QString>

namespace pelidor {

// How long ago then was, seen from now: "under a minute", "12 min", "1 h 1 min", "3 days".
QString TimeAgoText(const QDateTime& then, const QDateTime& now);
// "hh:nn" on today's date (the current clock's), else "d mmm hh:nn".
QString ShortTimeText(const QDateTime& when);
// A time of day in the user's short time format. Where that is the C locale's, which
// carries seconds, it is hours and minutes ("05:30").
QString LocaleShortTime(const QTime& time);

// The version label: files read, assets refreshed, version, each followed by four blanks.
QString VersionLabelText(const QString& filesInfo, const QString& lastRefresh, const QString& version);
QString VersionLabelHint(const QString& filesInfo);

}  // namespace pelidor
