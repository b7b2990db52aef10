/*
 * Connects the terminal commands to the library store. TerminalFeedback sends store messages to
 * stderr and drops progress, and openLibrary opens the store only when library files already exist
 * in the folder. Any failure is printed and answered with exit code 2.
 */
#include "LibraryAccess.h"

#include <cstdio>

void TerminalFeedback::showStatus(const QString &text)
{
    // "Done" and texts ending in "..." are treated as progress and not printed.
    if (text != QLatin1String("Done") && !text.endsWith(QLatin1String("...")))
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(text));
}

void TerminalFeedback::showMessage(MessageType, const QString &text)
{
    std::fprintf(stderr, "tvlib: %s\n", qPrintable(text));
}

int openLibrary(const TvlibArgs &args, TMyDB &store)
{
    // The feedback is static, so it outlives every store that points at it.
    static TerminalFeedback feedback;
    store.setFeedback(&feedback);
    // A mistyped folder must not get an empty library made in it.
    const QString base = args.folder + QLatin1String(kLibraryBase);
    // Opening goes ahead when any one of the three files is present. The names are joined directly
    // to args.folder.
    if (!StoreFile::exists(base + QLatin1String(".des")) &&
        !StoreFile::exists(base + QLatin1String(".dat")) &&
        !StoreFile::exists(args.folder + QLatin1String("InfoTemp.bak"))) {
        std::fprintf(stderr, "tvlib: there is no library in %s\n", qPrintable(args.folder));
        return 2;
    }
    switch (store.open(base)) {
    case TMyDB::OpenResult::Opened:
        return 0;
    case TMyDB::OpenResult::Locked:
        std::fprintf(stderr,
                     "tvlib: the library in %s is in use by another program (is Tunevarium "
                     "running?); close it and try again\n",
                     qPrintable(args.folder));
        return 2;
    case TMyDB::OpenResult::Failed:
        break;
    }
    std::fprintf(stderr, "tvlib: cannot open the library in %s: %s\n", qPrintable(args.folder),
                 qPrintable(store.errorText()));
    return 2;
}
