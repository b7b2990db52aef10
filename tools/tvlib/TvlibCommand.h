#pragma once

#include <QString>
#include <QStringList>

// What every tvlib command receives: the library folder (ends with '/') and the words after the
// command name. A command prints its results on stdout, its complaints on stderr, and answers
// the exit code: 0 success, 1 the library has a fault, 2 the command could not run.
struct TvlibArgs
{
    QString folder;
    QStringList words;
};

using TvlibRun = int (*)(const TvlibArgs &);

struct TvlibCommand
{
    const char *name;
    const char *usage;
    TvlibRun run;
};

int cmdList(const TvlibArgs &args);
int cmdCheck(const TvlibArgs &args);
int cmdDelete(const TvlibArgs &args);
int cmdPack(const TvlibArgs &args);
int cmdDuration(const TvlibArgs &args);
int cmdImport(const TvlibArgs &args);
int cmdArchive(const TvlibArgs &args);
int cmdExport(const TvlibArgs &args);
int cmdMail(const TvlibArgs &args);
