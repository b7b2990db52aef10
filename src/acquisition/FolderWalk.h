#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

// Which file names a walk collects.
enum class WalkMask {
    Midi,       // "*.mid": the last extension starts with "mid", any case (.mid, .MID, .midi)
    MidiAndZip, // also "*.zip", any case: folders handed over whole
};

// The recursive walk behind the scans. From a root folder it lists the matching files of a
// folder before descending into its sub-folders, depth-first, and counts a folder as scanned
// once its whole sub-tree is done. Hidden names (starting with ".") are neither listed nor
// entered; symbolic links to folders are never followed and other mounts never entered, so a
// link loop cannot make it endless; a folder that cannot be read is skipped. It works through
// directory handles and never changes the process's current directory.
//
// Everything runs on the calling thread: `pump` is called at least every 20 ms, and the walk
// returns as soon as the stop flag it was given is set.
class TFolderWalk
{
public:
    struct Callbacks
    {
        std::function<void(const QString &path, int filesFound)> fileFound;
        std::function<void(int directoriesScanned)> directoryDone;
        std::function<void()> pump;
    };

    TFolderWalk(WalkMask mask, const bool &stop, Callbacks callbacks = {});

    static bool matches(WalkMask mask, const QString &name);

    // Appends the files found under `root` to `found`; false when the root is no readable folder.
    bool walk(const QString &root, QStringList &found);

    int directories() const { return m_directories; }
    int files() const { return m_files; }
    // Folders skipped because they could not be opened or read.
    int unreadable() const { return m_unreadable; }
    // Counters back to 0 for the next root (the system scan counts per drive).
    void resetCounters() { m_directories = m_files = m_unreadable = 0; }

private:
    void walkFolder(int fd, const QByteArray &path, QStringList &found);
    void maybePump();

    WalkMask m_mask;
    const bool &m_stop;
    Callbacks m_callbacks;
    unsigned long long m_device = 0;
    int m_directories = 0;
    int m_files = 0;
    int m_unreadable = 0;
    QElapsedTimer m_sincePump;
};
