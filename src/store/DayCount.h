#pragma once

#include <QDateTime>
#include <QString>

// Date-times in the library files are days since 30 December 1899 as a double, the fraction
// being the time of day (local wall-clock time, no zone). Before the epoch the whole part counts
// backwards while the fraction still runs forwards: -1.25 is 29 December 1899, 06:00.
namespace daycount {

double fromDateTime(const QDateTime &when);
// An invalid QDateTime for values that are not a plausible date (NaN, infinite, out of range).
QDateTime toDateTime(double days);
// The day of a day count; an invalid QDate where toDateTime gives an invalid QDateTime.
QDate toDate(double days);
// "YYYY-MM-DD HH:MM:SS", or "?" for a value that is not a date.
QString text(double days);

} // namespace daycount
