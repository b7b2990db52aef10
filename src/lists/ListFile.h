#pragma once

#include <QByteArray>
#include <QString>

// The small list files (categories, performers, albums, album members): read whole, written
// whole. A write goes to a scratch file that replaces the old file only once it is complete,
// so that a crash or a full disk never leaves half a list behind.
namespace listfile {

// The whole records of `path` (a torn last record is left out). A missing file is an empty
// list and answers true; an unreadable one answers false with `error` set.
bool read(const QString &path, int recordSize, QByteArray &records, QString &error);
bool write(const QString &path, const QByteArray &records, QString &error);

// What of `text` survives a short-string field of `capacity` bytes, so that names in memory
// equal the names the next start reads back.
QString fitted(const QString &text, int capacity);

} // namespace listfile
