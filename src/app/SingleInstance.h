#pragma once

#include <QString>
#include <QStringList>

enum class HandOverResult {
    NoInstance, // no instance runs (or the one found died before taking anything): start
    HandedOver, // every argument reached the running instance: end without a window
    Failed,     // an instance runs but did not take them all: end, saying why
};

// The previous-instance check: when a main window of this program is published on the bus,
// hands it `arguments` (already made absolute), in as many messages as the bus needs. An
// instance that is shutting down refuses the hand-over: this start waits for it to go (it may
// be packing the library), at most 30 seconds. A hand-over that fails part way never makes
// this start a second instance; *error says why.
HandOverResult handOverToPreviousInstance(const QStringList &arguments, QString *error);
