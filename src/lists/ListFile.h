#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The small list files (categories, performers, albums, album members): read whole, written
// whole. A write goes to a scratch file that replaces the old file only once it is complete,
// so that a crash or a full disk never leaves half a list behind.
namespace listfile {

// The whole records of `path`. A torn last record is kept aside as the store keeps its own
// (keptaside::tornTail) and the file is cut back to whole records; the sentence saying so is
// added to `notes`. A missing file is an empty list and answers true; an unreadable one (or a
// tail that cannot be kept aside) answers false with `error` set.
bool read(const QString &path, int recordSize, QByteArray &records, QString &error,
          QStringList &notes);
// Keeps a whole copy of `path` aside before it is rewritten without `dropped` records that
// could not be used (`why`); the sentence saying so is added to `notes`.
bool keepCopyAside(const QString &path, int dropped, const QString &why, QString &error,
                   QStringList &notes);
bool write(const QString &path, const QByteArray &records, QString &error);

// What of `text` survives a short-string field of `capacity` bytes, so that names in memory
// equal the names the next start reads back.
QString fitted(const QString &text, int capacity);

} // namespace listfile
