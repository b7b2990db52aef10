#pragma once

#include <QStringList>

// The previous-instance check: when a main window of this program is published on the bus,
// hands it `arguments` (already made absolute) and answers true: this process then ends
// without making a window. Answers false when no instance runs, or when the one found died
// before taking the arguments, so that they are never handed to nobody.
bool handOverToPreviousInstance(const QStringList &arguments);
