#include "store/DayCount.h"

#include <cmath>

namespace daycount {

namespace {

constexpr double kMsPerDay = 86400000.0;
// Year 1 to year 9999, the range a day count can sensibly hold.
constexpr double kLowest = -693593.0;
constexpr double kHighest = 2958466.0;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

// The day and the milliseconds into it; false for a value that is not a plausible date.
bool split(double days, QDate &date, int &ms)
{
    if (!std::isfinite(days) || days < kLowest || days >= kHighest)
        return false;
    double whole = std::trunc(days);
    qint64 msecs = std::llround(std::fabs(days - whole) * kMsPerDay);
    if (msecs >= qint64(kMsPerDay)) {
        msecs = 0;
        whole += days >= 0 ? 1 : -1;
    }
    date = epoch().addDays(qint64(whole));
    ms = int(msecs);
    return true;
}

} // namespace

double fromDateTime(const QDateTime &when)
{
    const qint64 days = epoch().daysTo(when.date());
    const double fraction = when.time().msecsSinceStartOfDay() / kMsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime toDateTime(double days)
{
    QDate date;
    int ms = 0;
    if (!split(days, date, ms))
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
}

QDate toDate(double days)
{
    QDate date;
    int ms = 0;
    return split(days, date, ms) ? date : QDate();
}

QString text(double days)
{
    QDate date;
    int ms = 0;
    if (!split(days, date, ms))
        return QStringLiteral("?");
    // Formatted by hand: the stored time is wall-clock time with no zone, and a listing of a
    // big library formats one per title.
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    const int seconds = ms / 1000;
    char out[] = "0000-00-00 00:00:00";
    const auto put = [&out](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            out[i] = char('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, seconds / 3600, 2);
    put(14, seconds / 60 % 60, 2);
    put(17, seconds % 60, 2);
    return QString::fromLatin1(out);
}

} // namespace daycount
