/*
 * Processes pending events only when 25 ms have passed since the last pass.
 */
#include "EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void pumpEventsNowAndThen()
{
    constexpr qint64 kIntervalMs = 25;
    static QElapsedTimer last;
    if (last.isValid() && !last.hasExpired(kIntervalMs))
        return;
    QCoreApplication::processEvents();
    last.start();
}
