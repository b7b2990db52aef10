#pragma once

#include "acquisition/TitleSaveHost.h"

#include <QString>
#include <QStringList>

class TMyDB;
class TZipOperations;

// The files one confirmed save dialog writes: the MIDI file, and with the compressed filter the
// ZIP file beside it that holds the MIDI file.
struct TSaveTargets
{
    QString midi;
    QString zip; // empty for the MIDI filter
};

// The MIDI filter writes the confirmed name, with ".mid" added unless it ends in ".mid" (any
// case). The compressed filter takes the confirmed name without a final ".zip" and then without
// a final ".mid" (any case) as the base of base + ".mid" and base + ".zip".
TSaveTargets saveTargets(const QString &confirmed, SaveFilter filter);

// Writes the title's MIDI file to targets.midi, and packs it into targets.zip when that is set.
// The title is exported into the scratch folder first and written to its place through a
// temporary file, so a failure leaves no partial file and replaces nothing; a failed packing
// removes both files. Answers why it failed, or empty.
QString writeTitleFiles(TMyDB &store, TZipOperations &zip, const QString &scratchFolder, qint32 key,
                        const TSaveTargets &targets);

// What one SaveTitlesToDisk run did.
struct TSaveReport
{
    QStringList written;   // every file written, in order
    int skipped = 0;       // titles whose dialog was cancelled
    QStringList questions; // the skip questions asked
    QStringList failures;  // one line per title that could not be saved
    bool stoppedByUser = false;
};

// Saves titles of the library as MIDI files (or MIDI files with a ZIP file beside them), one
// save dialog per title. After 3 titles skipped in a row, and 5 more after each question (3
// again once a title is saved), the user is asked whether to go on, unless no title remains.
// Titles that could not be saved (writeTitleFiles) are reported in one message at the end. The
// store, the ZIP operations and the host are borrowed and must outlive the saver.
class TTitleSaver
{
public:
    // scratchFolder ends with '/'.
    TTitleSaver(TMyDB &store, TZipOperations &zip, TitleSaveHost &host,
                const QString &scratchFolder);

    TSaveReport SaveTitlesToDisk(const QStringList &keys);

    bool isRunning() const { return m_running; }

private:
    TMyDB &m_store;
    TZipOperations &m_zip;
    TitleSaveHost &m_host;
    QString m_scratch;
    bool m_running = false;
};
