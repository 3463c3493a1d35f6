#pragma once
// Date-time helpers: day counts since 30 December 1899 (local time, 0 = not set) and
// ISO 8601 texts.

#include <QDateTime>
#include <QString>

namespace pelidor {

// Day count (with the time as the fraction) of a local date-time; 0 for an invalid one.
double DaysFromDateTime(const QDateTime& local);
// The local date-time of a day count; invalid for 0.
QDateTime DateTimeFromDays(double days);

// "2026-03-14T09:26:53.000+01:00" (local time with milliseconds and offset, "Z" when
// the offset is zero).
QString IsoLocalText(const QDateTime& when);
// "2026-03-14T08:26:53.000Z".
QString IsoUtcText(const QDateTime& when);
// Reads an ISO 8601 date-time ("Z", "+hh:mm", "+hhmm" or no offset meaning local;
// fractions of any length; a date alone). Gives the local time; false when unreadable.
bool ParseIso8601(const QString& text, QDateTime& local);

// Names the system's zone file in TZ when TZ is unset, so the C library stops checking
// the zone file at every local-time conversion. Call once at start, before threads run.
void SettleLocalTimeZone();

// "yyyy-mm-dd hh:nn:ss" and "hh:nn:ss" (24-hour clock).
QString LogTimeText(const QDateTime& when);
QString ClockText(const QDateTime& when);

}  // namespace pelidor
