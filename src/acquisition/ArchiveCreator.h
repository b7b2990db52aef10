#pragma once

#include "acquisition/ArchiveHost.h"

#include <QSet>
#include <QString>
#include <QStringList>

class TMyDB;
class TZipOperations;

namespace ArchiveText {
inline const QString kNoTitles = QStringLiteral("No titles to archive!");
inline const QString kFailed =
    QStringLiteral("Archiving failed!  Check titles for unusual characters.");
inline const QString kCancelled = QStringLiteral("Archiving cancelled!");
inline const QString kCompleted = QStringLiteral("Archiving successfully completed!");
} // namespace ArchiveText

// How one CreateArchive run ended.
struct TArchiveOutcome
{
    enum class Kind {
        Completed, // every title is in the archive (or was there already under its name)
        Partial,   // the archive was written, but some titles could not be put in it
        Failed,    // no archive was written
        Cancelled, // Cancel while the archive was written: the archive is as it was
        Stopped,   // Cancel while the titles were prepared: nothing written, nothing shown
    };

    Kind kind = Kind::Stopped;
    MessageType type = MessageType::Information;
    QString message;         // what the user was shown; empty when stopped
    int added = 0;           // members written
    int alreadyPresent = 0;  // names the archive already held; those members were kept
    QStringList notArchived; // titles that could not be exported or added, with the reason
};

// The member name of one title in an archive: the title's safe file name + ".mid", or, when the
// archive already got that name from another title (compared without regard to case, as the
// writer compares them), the name + " (" + key + ").mid". `used` collects the names given.
QString archiveMemberName(const QString &title, qint32 key, QSet<QString> &used);

// Writes titles of the library into one ZIP archive, one "*.mid" member per title: every title
// is exported under its member name into the scratch folder, the files are written with
// ZipFileList, and the scratch files are removed again. An existing archive is added to; its
// members keep their content. The store, the ZIP operations and the host are borrowed and must
// outlive the creator.
class TArchiveCreator
{
public:
    // trashFolder is the TempTrash working folder, ending with '/'.
    TArchiveCreator(TMyDB &store, TZipOperations &zip, ArchiveHost &host,
                    const QString &trashFolder);

    // Keys are decimal title keys in archive order; a key given twice is archived once. The
    // archive name gets ".zip" unless its upper-case form contains ".ZIP". Exactly one message
    // is shown unless the run was stopped while the titles were prepared.
    TArchiveOutcome CreateArchive(const QString &archiveName, const QStringList &keys);

    bool isRunning() const { return m_running; }

private:
    TMyDB &m_store;
    TZipOperations &m_zip;
    ArchiveHost &m_host;
    QString m_trash;
    bool m_running = false;
};
