#include "AppLog.h"

#include <QFile>
#include <ctime>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCommands, "tunevarium.commands", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStartup, "tunevarium.startup", QtWarningMsg)

qint64 msSinceProcessStart()
{
    // Field 22 of /proc/self/stat is the start time in clock ticks since boot; the fields
    // after the command name (which may hold blanks) are counted from its closing bracket.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startSec = fields[19].toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSec = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return qint64((nowSec - startSec) * 1000.0);
}
