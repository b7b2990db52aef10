/*
 * Read-only checks of the list files that turn each fault into one sentence. wholeRecords reads a
 * file and reports a torn tail. keysOf gathers the valid keys of a list that starts each record
 * with a key and reports non-positive and duplicate keys. checkListFiles reports faults in the
 * four list files and album members whose album is missing. checkTitleReferences reports live
 * titles whose category or performer key is not a valid key of those lists.
 */
#include "lists/ListCheck.h"

#include "store/Records.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace {

const QString kCategories = QStringLiteral("Categories.des");
const QString kPerformers = QStringLiteral("Artists.des");
const QString kAlbums = QStringLiteral("Albums_A.des");
const QString kMembers = QStringLiteral("Albums_AT.des");

// The whole records of a file, read only: a torn tail is reported, never cut off. A missing
// file is an empty list.
QByteArray wholeRecords(const QString &folder, const QString &name, int recordSize,
                        QStringList &problems)
{
    QFile file(folder + name);
    // A missing file is not a fault; it reads as a list with no records.
    if (!file.exists())
        return {};
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Covers both a failed open and a read error after opening.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        problems << QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
        return {};
    }
    // Example: 250 bytes with 100-byte records leave a 50-byte tail, which is reported, and the
    // 200 whole bytes are checked. The file on disk is not changed.
    if (const qsizetype tail = bytes.size() % recordSize; tail != 0) {
        problems << QStringLiteral("%1 is torn: its %2 bytes end in %3 bytes of a %4-byte record")
                        .arg(name)
                        .arg(bytes.size())
                        .arg(tail)
                        .arg(recordSize);
        bytes.truncate(bytes.size() - tail);
    }
    return bytes;
}

// The keys of a list whose records start with their key; duplicate and non-positive keys are
// reported (the program leaves them out).
QSet<int> keysOf(const QString &folder, const QString &name, int recordSize, QStringList &problems)
{
    const QByteArray bytes = wholeRecords(folder, name, recordSize, problems);
    QHash<int, int> firstRecord;
    for (qsizetype at = 0; at < bytes.size(); at += recordSize) {
        // Record numbers in the messages start at 1.
        const int record = int(at / recordSize) + 1;
        const int key =
            decodeCategory(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at).key;
        // A key below 1 is reported and is not added to the set.
        if (key < 1)
            problems
                << QStringLiteral("%1: record %2 has the key %3").arg(name).arg(record).arg(key);
        else if (const auto it = firstRecord.constFind(key); it != firstRecord.cend())
            problems << QStringLiteral("%1: the key %2 is held by records %3 and %4")
                            .arg(name)
                            .arg(key)
                            .arg(*it)
                            .arg(record);
        else
            firstRecord.insert(key, record);
    }
    const QList<int> keys = firstRecord.keys();
    return QSet<int>(keys.begin(), keys.end());
}

} // namespace

QStringList checkListFiles(const QString &folder)
{
    QStringList problems;
    // Category and performer keys are checked here only for the lists' own faults. Album keys are
    // also used to check the members.
    keysOf(folder, kCategories, categorylayout::kSize, problems);
    keysOf(folder, kPerformers, performerlayout::kSize, problems);
    const QSet<int> albums = keysOf(folder, kAlbums, albumlayout::kSize, problems);
    const QByteArray members = wholeRecords(folder, kMembers, titlelayout::kSize, problems);
    const auto *data = reinterpret_cast<const std::uint8_t *>(members.constData());
    // Each member record is read with the title layout, and its album must be one of the valid
    // album keys. An album whose key was non-positive is not in that set.
    for (qsizetype at = 0; at < members.size(); at += titlelayout::kSize) {
        const int albumKey = decodeTitle(data + at).albumKey;
        if (!albums.contains(albumKey))
            problems << QStringLiteral("%1: record %2 belongs to the album %3, which does not "
                                       "exist")
                            .arg(kMembers)
                            .arg(at / titlelayout::kSize + 1)
                            .arg(albumKey);
    }
    return problems;
}

QStringList checkTitleReferences(const QString &folder, const QString &baseName)
{
    // The list files' own faults are checkListFiles' to report.
    QStringList ignored;
    const QSet<int> categories = keysOf(folder, kCategories, categorylayout::kSize, ignored);
    const QSet<int> performers = keysOf(folder, kPerformers, performerlayout::kSize, ignored);
    QStringList problems;
    const QByteArray titles =
        wholeRecords(folder, baseName + QStringLiteral(".des"), titlelayout::kSize, ignored);
    const auto *data = reinterpret_cast<const std::uint8_t *>(titles.constData());
    for (qsizetype at = 0; at < titles.size(); at += titlelayout::kSize) {
        const TitleRec rec = decodeTitle(data + at);
        // Titles that are not live are not checked.
        if (!rec.live)
            continue;
        if (!categories.contains(rec.categoryKey))
            problems << QStringLiteral("title %1 names the category %2, which does not exist")
                            .arg(rec.titleKey)
                            .arg(rec.categoryKey);
        if (!performers.contains(rec.performerKey))
            problems << QStringLiteral("title %1 names the performer %2, who does not exist")
                            .arg(rec.titleKey)
                            .arg(rec.performerKey);
    }
    return problems;
}
