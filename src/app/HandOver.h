#pragma once

#include <QString>
#include <QStringList>

// The command line travels from a second instance to the running one as one text: the
// arguments in order, joined by CR LF, no trailing CR LF.
QString joinArguments(const QStringList &arguments);
QStringList splitArguments(const QString &text);

// The running instance has another current directory, so every argument that names an
// existing file relative to `workingDir` is made absolute; so is the path after a verb letter
// (P, O, M, Z). Everything else is passed as it is.
QStringList absoluteArguments(const QStringList &arguments, const QString &workingDir);
