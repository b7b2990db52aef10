#pragma once

#include <QLoggingCategory>

// One line per command-line verb carried out ("command 2: P/home/me/a.mid"): on by default,
// so a user starting the program from a terminal sees what it was handed.
Q_DECLARE_LOGGING_CATEGORY(lcCommands)
// Start-up milestones with their time since the process started; off by default, switched on
// with QT_LOGGING_RULES="tunevarium.startup=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Milliseconds since this process was started.
qint64 msSinceProcessStart();
