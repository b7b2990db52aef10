/*
 * 125 seconds gives 2 minutes and "2:05"; 3725 gives 62 minutes, past an hour, so "1:02:05".
 */
#include "store/DurationText.h"

QString durationText(int seconds)
{
    if (seconds < 1)
        return QStringLiteral("?");
    const int minutes = seconds / 60;
    const QString secs = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (minutes < 60)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs);
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(secs);
}
