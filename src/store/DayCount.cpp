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

} // namespace

double fromDateTime(const QDateTime &when)
{
    const qint64 days = epoch().daysTo(when.date());
    const double fraction = when.time().msecsSinceStartOfDay() / kMsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime toDateTime(double days)
{
    if (!std::isfinite(days) || days < kLowest || days >= kHighest)
        return {};
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    if (ms >= qint64(kMsPerDay)) {
        ms = 0;
        whole += days >= 0 ? 1 : -1;
    }
    return QDateTime(epoch().addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString text(double days)
{
    const QDateTime when = toDateTime(days);
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("?");
}

} // namespace daycount
