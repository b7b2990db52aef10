#include "LibraryAccess.h"
#include "db/ListCheck.h"
#include "db/StoreCheck.h"

#include <cstdio>

int cmdCheck(const TvlibArgs &args)
{
    if (!args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: check takes no arguments\n");
        return 2;
    }
    StoreCheck check = StoreCheck::run(args.folder, QLatin1String(kLibraryBase));
    if (check.outcome == StoreCheck::Outcome::Checked)
        check.problems << checkTitleReferences(args.folder, QLatin1String(kLibraryBase));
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
    return check.problems.isEmpty() ? 0 : 1;
}
