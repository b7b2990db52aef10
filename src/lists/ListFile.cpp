/*
 * Reads and writes the small list files as whole byte buffers of fixed-size records. read cuts a
 * torn tail back to whole records and keeps the tail aside through keptaside, noting that in
 * `notes`. keepCopyAside notes records dropped while a list was loaded. write replaces a file
 * through QSaveFile, so the old file stays until the new one is committed. fitted trims a name to
 * what its short-string field can hold.
 */
#include "lists/ListFile.h"

#include "store/KeptAside.h"
#include "store/ShortString.h"
#include "store/StoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace listfile {

bool read(const QString &path, int recordSize, QByteArray &records, QString &error,
          QStringList &notes)
{
    // Cleared first, so every path that returns, including a missing file or a failure, leaves no
    // stale records.
    records.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    records = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        records.clear();
        return false;
    }
    const qsizetype tail = records.size() % recordSize;
    if (tail == 0)
        return true;
    // Only whole records are kept in memory. The tail is then kept aside and cut from the file,
    // and reopening the file read-write makes that possible.
    records.truncate(records.size() - tail);
    StoreFile torn;
    const QString kept = torn.open(path, StoreFile::Mode::ReadWrite)
                             ? keptaside::tornTail(torn, records.size(), tail, error)
                             : QString();
    if (kept.isEmpty()) {
        // keptaside's own error text is preferred; the file's error is used only when tornTail
        // left none.
        if (error.isEmpty())
            error = torn.errorText();
        records.clear();
        return false;
    }
    notes << kept;
    return true;
}

bool keepCopyAside(const QString &path, int dropped, const QString &why, QString &error,
                   QStringList &notes)
{
    const QString copy = keptaside::copy(path, error);
    if (copy.isEmpty())
        return false;
    notes << QStringLiteral("%1 held %2 records with %3, left out; the file was kept aside as %4")
                 .arg(QFileInfo(path).fileName())
                 .arg(dropped)
                 .arg(why, QFileInfo(copy).fileName());
    return true;
}

bool write(const QString &path, const QByteArray &records, QString &error)
{
    QSaveFile file(path);
    // A short write or a failed commit leaves the old file in place, because QSaveFile replaces it
    // only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(records) != records.size() ||
        !file.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString fitted(const QString &text, int capacity)
{
    // The text is cut to `capacity` UTF-8 bytes and read back, so a later comparison sees the same
    // name the file will hold.
    return QString::fromUtf8(shortstr::cutUtf8(text, capacity));
}

} // namespace listfile
