/*
 * Compacts the library's store by removing deleted records. It reports how many titles remain and
 * how many were removed, found as the count before minus the count after. It exits 0 when packing
 * was done or not needed, and 2 on failure, with the store's error text when it has one.
 */
#include "LibraryAccess.h"

#include <cstdio>

int cmdPack(const TvlibArgs &args)
{
    if (!args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: pack takes no arguments\n");
        return 2;
    }
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    const int before = store.count();
    // NoSpace and Failed both leave the switch and end in exit 2.
    switch (store.pack()) {
    case TMyDB::PackResult::NothingToDo:
        std::printf("nothing to pack: %d titles, none deleted\n", before);
        return 0;
    case TMyDB::PackResult::Packed:
        std::printf("packed: %d titles kept, %d deleted records removed\n", store.count(),
                    before - store.count());
        return 0;
    case TMyDB::PackResult::NoSpace:
    case TMyDB::PackResult::Failed:
        break;
    }
    if (!store.errorText().isEmpty())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(store.errorText()));
    return 2;
}
