/*
 * Marks each given title key deleted in the opened library. A key that is not a number or not
 * found is reported, and processing goes on with exit status 1. A store error on deletion stops at
 * once with 2, keeping the deletions already made.
 */
#include "LibraryAccess.h"

#include <cstdio>

// Marks titles deleted; their bytes go at the next pack.
int cmdDelete(const TvlibArgs &args)
{
    if (args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: delete needs at least one title key\n");
        return 2;
    }
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    int status = 0;
    for (const QString &word : args.words) {
        bool ok = false;
        const int key = word.trimmed().toInt(&ok);
        // Position 0 stands for "no such title", both for non-numbers and for unknown keys.
        const int position = ok ? store.positionOfKey(key) : 0;
        if (position == 0) {
            std::fprintf(stderr, "tvlib: no title has the key \"%s\"\n", qPrintable(word));
            status = 1;
        } else if (!store.deleteAt(position, ViewUpdate::None)) {
            std::fprintf(stderr, "tvlib: cannot delete title %d: %s\n", key,
                         qPrintable(store.errorText()));
            return 2;
        }
    }
    return status;
}
