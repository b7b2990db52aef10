/*
 * Inspects a title store's descriptor and data files under the store's lock and gathers every
 * fault it finds as one sentence in problems. With the lock taken it looks for leftover packing
 * scratch files and a torn descriptor tail, then walks each live record to check its key and its
 * archive's range in the data file. An optional caller-supplied check judges each archive that
 * lies inside the data file; a refused lock, a missing file or a failed open or read ends the
 * check early.
 */
#include "store/StoreCheck.h"

#include "store/Records.h"
#include "store/StoreFile.h"

#include <QHash>
#include <vector>

StoreCheck StoreCheck::run(const QString &folder, const QString &baseName,
                           const ArchiveCheck &archiveCheck)
{
    // The outcome stays Failed unless the lock is taken, so a lock that cannot be made reports
    // Failed with one problem.
    StoreCheck check;
    StoreLock lock;
    // The folder is joined without a separator, so it must already end in one. Busy means another
    // process holds the lock: Locked, with no problems.
    switch (lock.acquire(folder + baseName + QStringLiteral(".lock"))) {
    case StoreLock::Result::Acquired:
        break;
    case StoreLock::Result::Busy:
        check.outcome = Outcome::Locked;
        return check;
    case StoreLock::Result::Failed:
        check.problems << QStringLiteral("cannot lock the library in %1").arg(folder);
        return check;
    }
    // From here on the outcome is Checked even when files are missing; problems carry the rest.
    check.outcome = Outcome::Checked;
    const QString desName = baseName + QStringLiteral(".des");
    const QString datName = baseName + QStringLiteral(".dat");
    for (const char *scratch : {"InfoTemp.bak", "DataTemp.bak"}) {
        if (StoreFile::exists(folder + QLatin1String(scratch)))
            check.problems << QStringLiteral("%1 is left from an interrupted packing")
                                  .arg(QLatin1String(scratch));
    }
    const qint64 desSize = StoreFile::sizeOf(folder + desName);
    const qint64 datSize = StoreFile::sizeOf(folder + datName);
    if (desSize < 0 || datSize < 0) {
        check.problems << QStringLiteral("%1 is missing").arg(desSize < 0 ? desName : datName);
        return check;
    }
    // A descriptor of three records plus 10 bytes reports 10; the integer division below leaves
    // those bytes unread.
    if (desSize % titlelayout::kSize != 0)
        check.problems << QStringLiteral("%1 ends in a torn record of %2 bytes")
                              .arg(desName)
                              .arg(desSize % titlelayout::kSize);

    StoreFile descriptor;
    std::vector<TitleBytes> records(size_t(desSize / titlelayout::kSize));
    // An empty descriptor makes no read; an open or read failure ends the check with the file's
    // error text.
    if (!descriptor.open(folder + desName, StoreFile::Mode::ReadOnly) ||
        (!records.empty() &&
         !descriptor.readAt(0, records.data(), qint64(records.size()) * titlelayout::kSize))) {
        check.problems << descriptor.errorText();
        return check;
    }
    StoreFile data;
    // Without an archive check the data file is never opened; only its size is used.
    if (archiveCheck && !data.open(folder + datName, StoreFile::Mode::ReadOnly)) {
        check.problems << data.errorText();
        return check;
    }
    check.records = int(records.size());
    QHash<int, int> firstPositionOfKey;
    for (size_t i = 0; i < records.size(); ++i) {
        const TitleBytes &r = records[i];
        if (!titleIsLive(r))
            continue;
        ++check.live;
        const int position = int(i) + 1;
        const int key = titleKeyOf(r);
        // A key below 1 is reported and still goes through the duplicate test.
        if (key < 1)
            check.problems
                << QStringLiteral("record %1 has the title key %2").arg(position).arg(key);
        // Each later holder of a key is reported against its first holder: keys in records 2, 5
        // and 9 give "2 and 5", then "2 and 9".
        if (const auto it = firstPositionOfKey.constFind(key); it != firstPositionOfKey.cend())
            check.problems << QStringLiteral("title key %1 is held by records %2 and %3")
                                  .arg(key)
                                  .arg(*it)
                                  .arg(position);
        else
            firstPositionOfKey.insert(key, position);
        // The end is summed in 64 bits so a large offset plus length does not wrap before it is
        // compared with the file size.
        const qint64 end = qint64(dataOffsetOf(r)) + dataLengthOf(r);
        // Far beyond any MIDI file: a damaged length, not worth reading into memory.
        constexpr std::uint32_t kLargestArchive = 256u << 20;
        if (end <= datSize && archiveCheck && dataLengthOf(r) > kLargestArchive) {
            check.problems << QStringLiteral("title %1 (record %2): its archive of %3 bytes is "
                                             "too large to be a packed title")
                                  .arg(key)
                                  .arg(position)
                                  .arg(dataLengthOf(r));
        } else if (end <= datSize && archiveCheck) {
            // A failed read makes the file's error text the verdict; an empty verdict adds
            // nothing.
            QByteArray archive(qint64(dataLengthOf(r)), Qt::Uninitialized);
            const QString verdict = data.readAt(dataOffsetOf(r), archive.data(), archive.size())
                                        ? archiveCheck(archive)
                                        : data.errorText();
            if (!verdict.isEmpty())
                check.problems << QStringLiteral("title %1 (record %2): %3")
                                      .arg(key)
                                      .arg(position)
                                      .arg(verdict);
        }
        // An archive reaching past the data file's end is reported here and is never read or
        // judged.
        if (end > datSize)
            check.problems << QStringLiteral("title %1 (record %2): its %3 bytes at offset %4 "
                                             "reach past the end of %5 (%6 bytes)")
                                  .arg(key)
                                  .arg(position)
                                  .arg(dataLengthOf(r))
                                  .arg(dataOffsetOf(r))
                                  .arg(datName)
                                  .arg(datSize);
    }
    return check;
}
