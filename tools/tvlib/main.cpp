/*
 * Dispatches a tvlib command line. An optional leading --folder DIR names the library folder,
 * otherwise the program folder is used. The next word is looked up by name in kCommands, and that
 * entry's function gets the folder and the remaining words, returning the exit code. A missing or
 * unknown command prints the usage on stderr and exits 2, while help prints it on stdout and exits
 * 0.
 */
#include "TvlibCommand.h"
#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {

// Each command lives in a file of its own and is listed here.
const TvlibCommand kCommands[] = {
    {"help", "help", nullptr},
    {"list",
     "list                 one line per title: key, category, artist, title, duration, "
     "origin, date obtained",
     cmdList},
    {"check", "check                verify the library files; exit 1 with a report of faults",
     cmdCheck},
    {"delete", "delete KEY...        mark titles deleted (their bytes go at the next pack)",
     cmdDelete},
    {"pack", "pack                 remove deleted titles from the library files", cmdPack},
    {"duration", "duration FILE...     per file: kind, whole seconds and path, tab-separated",
     cmdDuration},
    {"import",
     "import [--category NAME] [--artist \"Last, First\"] [--no-duplicates] FILE|DIR...\n"
     "                       import MIDI files and ZIP archives; per file: status, a tab, the "
     "path",
     cmdImport},
    {"print",
     "print --pdf OUT.pdf [--category NAME | --album NAME] [--columns cat,art,tit,dur,orig,date]\n"
     "                       [--landscape] [--title TEXT]   print a report of titles into a PDF "
     "file",
     cmdPrint},
    {"archive",
     "archive ARCHIVE.zip [KEY...]\n"
     "                       write titles (all when no key is given) into a ZIP archive; an "
     "existing one is added to",
     cmdArchive},
    {"export",
     "export [--zip] DIR KEY...\n"
     "                       write titles into DIR as MIDI files (and ZIP files); per key: "
     "status, a tab, the file",
     cmdExport},
    {"mail",
     "mail --server HOST[:PORT] --from ADDR [--name NAME] --to \"A[;B...]\" [--subject TEXT]\n"
     "     [--body-file FILE] [--no-zip] [--uuencode] [--charset us-ascii|iso-8859-1] KEY...\n"
     "                       mail titles as one compressed archive (or as MIDI files); prints "
     "the status",
     cmdMail},
    {"scan",
     "scan [--category NAME] [--artist \"Last, First\"] [--no-duplicates] DIR...\n"
     "                       walk folders for MIDI files and import them; per file: status, a "
     "tab, the path; then a summary line",
     cmdScan},
};

// Prints every command's usage text after the general line, and picks the exit code from the
// stream: 0 on stdout for help, 2 on stderr after a mistake.
int usage(FILE *to)
{
    std::fprintf(to, "usage: tvlib [--folder DIR] COMMAND [ARGS...]\ncommands:\n");
    for (const TvlibCommand &c : kCommands)
        std::fprintf(to, "  %s\n", c.usage);
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Built from the raw argv before any words are read, so it looks past a --folder pair itself
    // to spot print.
    const std::unique_ptr<QCoreApplication> app = makeTvlibApplication(argc, argv);
    // File names keep their bytes: they need not be UTF-8.
    QStringList words = nativepath::arguments(argc, argv);
    TvlibArgs args;
    // Only the leading position counts: in tvlib list --folder X, both words go to list.
    if (words.size() >= 2 && words[0] == QLatin1String("--folder")) {
        args.folder = words[1];
        // Commands rely on the trailing '/': --folder /lib becomes /lib/.
        if (!args.folder.endsWith('/'))
            args.folder += '/';
        words = words.mid(2);
    } else {
        args.folder = ProgramFolder::locate().path;
    }
    // No command word at all, as with just --folder X, is a usage error with exit 2.
    if (words.isEmpty())
        return usage(stderr);
    const QString name = words.takeFirst();
    args.words = words;
    for (const TvlibCommand &c : kCommands) {
        // help has a null run, so it lists the commands on stdout and exits 0.
        if (name == QLatin1String(c.name))
            return c.run ? c.run(args) : usage(stdout);
    }
    // An unknown name exits 2 after the full command list on stderr.
    std::fprintf(stderr, "tvlib: unknown command \"%s\"\n", qPrintable(name));
    return usage(stderr);
}
