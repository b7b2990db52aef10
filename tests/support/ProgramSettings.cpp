/*
 * Writes the unattended settings with CRLF line ends and appends moreLines after the [Setup] keys.
 */
#include "ProgramSettings.h"

#include <QDir>
#include <QFile>

bool writeUnattendedSettings(const QString &programFolder, const QByteArray &moreLines)
{
    QFile ini(QDir(programFolder).filePath(QStringLiteral("Tunevarium.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text =
        "[Initialization]\r\nInitialized=1\r\n"
        "[Setup]\r\nConfirmBeforeExit=0\r\nRemindToScan=0\r\nAudioDriver=null\r\n"
        "SoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\r\n" +
        moreLines;
    // A short write counts as failure.
    return ini.write(text) == text.size();
}
