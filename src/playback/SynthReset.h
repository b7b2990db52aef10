#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class TMyMidi;

// Which reset files play before a title, in the order of the settings menu.
enum class TResetSetting { GMThenGS, GSThenGM, GMOnly, GSOnly, None };

// The two tiny Standard MIDI Files that put the synthesizer into a known state: General MIDI
// System On (49 bytes) and the GS reset with its voice reserve (82 bytes). Empty when the
// resource is missing, which leaves that reset out.
QByteArray gmResetFile();
QByteArray gsResetFile();

// Plays the reset files of the setting through the component: each is written to its scratch
// file in trashFolder ("M.dat", "S.dat", ending with '/'), played to its end while events are
// pumped, and both scratch files are deleted afterwards. Failures are silent: the title starts
// regardless. The waits end early when closing answers true.
void playResets(TMyMidi &midi, TResetSetting setting, const QString &trashFolder,
                const std::function<bool()> &closing);
