#pragma once

#include <QString>

class StoreFile;

// Library files that cannot be used as they are lose nothing: what the program would drop or
// overwrite is first kept beside them, under the file's name and the date-time.
namespace keptaside {

// A name beside `path` that does not exist yet: path + "." + tag + "YYYYMMDD-HHMMSS" (+ "-n").
QString freeName(const QString &path, const QString &tag);

// A file that is not a whole number of records (a write cut short) keeps its torn tail of
// `tail` bytes after `whole` bytes in "<name>.torn-YYYYMMDD-HHMMSS", synced, and is then cut
// back to whole records so that appends land on record boundaries. Answers the sentence that
// reports it, or an empty text with `error` set.
QString tornTail(StoreFile &file, qint64 whole, qint64 tail, QString &error);

// Copies `path` whole to "<name>.YYYYMMDD-HHMMSS" before the program rewrites it without some
// of its records. Answers the copy's path, or an empty text with `error` set.
QString copy(const QString &path, QString &error);

} // namespace keptaside
