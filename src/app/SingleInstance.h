#pragma once

#include <QStringList>

// The previous-instance check: when a main window of this program is published on the bus,
// hands it `arguments` (already made absolute) and answers true: this process then ends
// without making a window. Answers false when no instance runs, or when the one found died
// before taking the arguments, so that they are never handed to nobody. An instance that is
// shutting down refuses the hand-over: this start waits for it to go (it may be packing the
// library), at most 30 seconds, and then answers false.
bool handOverToPreviousInstance(const QStringList &arguments);
