#pragma once

#include <QByteArray>
#include <QString>

// Writes the settings file of a program folder for a window that must run unattended: set up
// already, no exit confirmation, no scan reminder, the paced null output and the packaged
// SoundFont. moreLines (whole lines, further sections) follow the [Setup] section. False when
// the file cannot be written.
bool writeUnattendedSettings(const QString &programFolder, const QByteArray &moreLines = {});
