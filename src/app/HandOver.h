#pragma once

#include "platform/MessageBus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The command line travels from a second instance to the running one in command hand-over
// messages, each carrying a run of the arguments in order. An argument travels whole, as the
// bytes of its path (atomData: quint32 position of the run's first argument, 1-based, then the
// arguments as length-prefixed byte arrays, QDataStream Qt_6_0), so that no byte of a path, a
// line break included, can split or join arguments, and names that are not UTF-8 arrive
// unchanged. Runs are cut to fit the bus, so a command line of any length gets through.
// Without arguments there is one message without an atom (wParam 0).
QList<BusMessage> handOverMessages(const QStringList &arguments);

struct HandedOver
{
    int firstPosition = 1;
    QStringList arguments;
};
// The arguments of one hand-over message; nullopt when its atom is not a well-formed run of
// wParam arguments.
std::optional<HandedOver> readHandOver(const BusMessage &msg);

// The running instance has another current directory, so every argument that names an
// existing file relative to `workingDir` is made absolute; so is the path after a verb letter
// (P, O, M, Z). Everything else is passed as it is. Paths are as nativepath keeps them.
QStringList absoluteArguments(const QStringList &arguments, const QString &workingDir);
