#pragma once

#include "zip/ZipHandle.h"
#include "zip/ZipProgress.h"

#include <QString>

enum class TZipAddResult {
    Added,
    AlreadyPresent, // a member of that name is in the archive already; it is kept as it was
    Failed,         // see errorString()
};

// Writes ZIP archives. open() names the archive: an existing archive is added to, never replaced.
// add() names a file; it is stored deflated at level 9 under its bare file name (no drive, no
// folders), with no directory entries, and is read only when close() writes the archive. A name
// already in the archive is not added again; names compare without regard to case, because an
// archive with "Tune.mid" and "tune.mid" would lose one of them on most other systems.
//
// close() writes through a temporary file beside the archive and renames it into place, so a
// failed or aborted close leaves an existing archive exactly as it was and a new one absent.
// Destroying an open writer discards its pending members.
class TZipWriter
{
public:
    TZipWriter() = default;
    TZipWriter(const TZipWriter &) = delete;
    TZipWriter &operator=(const TZipWriter &) = delete;

    // Closes (writes) an archive still open first. False when the file exists but is not a ZIP
    // archive, or cannot be read; the file is left alone then.
    bool open(const QString &archivePath);
    bool isOpen() const { return m_zip != nullptr; }
    const QString &archivePath() const { return m_archivePath; }

    // Relative file names given to add() are found in this folder.
    void setBaseFolder(const QString &folder) { m_baseFolder = folder; }
    TZipAddResult add(const QString &fileName);
    // Members added since open().
    int addedCount() const { return m_added; }

    // Writes the archive and closes it; the progress handler sees 0..100 meanwhile. False when
    // writing failed or was aborted (wasAborted()); the archive on disk is unchanged then.
    bool close();
    bool wasAborted() const { return m_aborted; }

    void setProgressHandler(TZipProgressHandler handler) { m_progress = std::move(handler); }
    QString errorString() const { return m_error; }

private:
    static void progressThunk(zip *archive, double done, void *self);
    static int cancelThunk(zip *archive, void *self);
    TZipAddResult fail(const QString &why);

    TZipHandle m_zip;
    QString m_archivePath;
    QString m_baseFolder;
    QString m_error;
    TZipProgressHandler m_progress;
    int m_added = 0;
    int m_lastPercent = -1;
    bool m_aborted = false;
};
