#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>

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
int cmdPrint(const TvlibArgs &args);
int cmdArchive(const TvlibArgs &args);
int cmdExport(const TvlibArgs &args);
int cmdMail(const TvlibArgs &args);
int cmdScan(const TvlibArgs &args);

// The application object for the command line: a GUI application (on the offscreen platform
// unless one is chosen) for commands that lay text out in fonts, print; else a core one.
std::unique_ptr<QCoreApplication> makeTvlibApplication(int &argc, char **argv);
