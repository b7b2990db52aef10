/*
 * Turns a title count and a number of seconds into the totals captions. timeText hands durations
 * that fit an int to durationText and formats larger ones as hours:mm:ss itself. caption and
 * searchCaption put the counts in front of that text.
 */
#include "lists/Totals.h"

#include "store/DurationText.h"

#include <limits>

namespace totals {

QString timeText(qint64 seconds)
{
    // Zero or a negative total gives "0:00" without calling durationText.
    if (seconds < 1)
        return QStringLiteral("0:00");
    // Totals of a huge library may pass what one title's duration can hold.
    if (seconds > std::numeric_limits<int>::max()) {
        // For example, 3,000,000,000 seconds is 50,000,000 minutes, which gives "833333:20:00".
        const qint64 minutes = seconds / 60;
        return QStringLiteral("%1:%2:%3")
            .arg(minutes / 60)
            .arg(minutes % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return durationText(int(seconds));
}

QString caption(int count, qint64 seconds)
{
    // Only a count of exactly 1 takes the singular, so 0 reads "0 titles".
    const QString noun =
        count == 1 ? QStringLiteral(" title  ---  ") : QStringLiteral(" titles  ---  ");
    return QString::number(count) + noun + timeText(seconds);
}

QString searchCaption(int shown, int count, qint64 shownSeconds)
{
    return QString::number(shown) + QStringLiteral(" of ") + caption(count, shownSeconds);
}

} // namespace totals
