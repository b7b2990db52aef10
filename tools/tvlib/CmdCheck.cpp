/*
 * Runs the check command: verifies the library store and exits 2 when the store is locked or the
 * check fails. Every title's data passes through PackedTitleCheck, which writes it to a scratch
 * file and opens it as a ZIP. When the store check completes, the list files and title references
 * are checked too. Each problem is printed, then a summary line. The exit code is 0 with no faults
 * and 1 otherwise.
 */
#include "LibraryAccess.h"
#include "lists/ListCheck.h"
#include "store/StoreCheck.h"
#include "zip/ZipReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A title's data must be a packed title: an intact ZIP archive holding exactly one member.
class PackedTitleCheck
{
public:
    // Returns an empty string when the archive is intact with one member; otherwise it returns the
    // first problem found, in this order: empty data, unwritable scratch file, unreadable archive,
    // wrong member count, damaged members.
    QString operator()(const QByteArray &archive)
    {
        if (archive.isEmpty())
            return QStringLiteral("its archive is empty");
        // Every call reuses the same title.zip, truncating it, so only one title's data sits on
        // disk at a time.
        const QString path = m_scratch.filePath(QStringLiteral("title.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(archive) != archive.size())
            return QStringLiteral("cannot write %1 to look at its archive").arg(path);
        file.close();
        TZipReader reader;
        if (!reader.open(path))
            return QStringLiteral("its archive cannot be read: ") + reader.errorString();
        if (reader.count() != 1)
            return QStringLiteral("its archive holds %1 files instead of one").arg(reader.count());
        // Any entry in the list returned by testAll makes the archive damaged, and all the entries
        // are joined into one message.
        const QStringList damaged = reader.testAll();
        return damaged.isEmpty() ? QString()
                                 : QStringLiteral("its archive is damaged: ") +
                                       damaged.join(QStringLiteral("; "));
    }

private:
    // Lives as long as the checker and is removed with it. std::ref below keeps StoreCheck using
    // this one instance rather than a copy.
    QTemporaryDir m_scratch;
};

} // namespace

int cmdCheck(const TvlibArgs &args)
{
    if (!args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: check takes no arguments\n");
        return 2;
    }
    PackedTitleCheck packedTitle;
    StoreCheck check =
        StoreCheck::run(args.folder, QLatin1String(kLibraryBase), std::ref(packedTitle));
    // List and reference checks run only after a complete store check; a locked or failed store
    // skips them.
    if (check.outcome == StoreCheck::Outcome::Checked)
        check.problems << checkListFiles(args.folder)
                       << checkTitleReferences(args.folder, QLatin1String(kLibraryBase));
    if (check.outcome == StoreCheck::Outcome::Locked) {
        std::fprintf(stderr,
                     "tvlib: the library in %s is in use by another program (is Tunevarium "
                     "running?); close it and try again\n",
                     qPrintable(args.folder));
        return 2;
    }
    if (check.outcome == StoreCheck::Outcome::Failed) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(check.problems.join(QLatin1String("; "))));
        return 2;
    }
    for (const QString &problem : check.problems)
        std::printf("%s\n", problem.toUtf8().constData());
    std::printf("%d records, %d live titles: %s\n", check.records, check.live,
                check.problems.isEmpty()
                    ? "no faults found"
                    : qPrintable(QStringLiteral("%1 faults").arg(check.problems.size())));
    // Exits 1 only for faults found; locked or failed checks already returned 2.
    return check.problems.isEmpty() ? 0 : 1;
}
