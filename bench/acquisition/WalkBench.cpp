// Walks each folder named on the command line as the drive scan does and prints the number of
// MIDI files found and folders scanned: "found M files in N directories".
#include "acquisition/FolderWalk.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList roots = app.arguments().mid(1);
    if (roots.isEmpty()) {
        std::fprintf(stderr, "usage: walk_bench DIR...\n");
        return 2;
    }
    const bool never = false;
    TFolderWalk walk(WalkMask::Midi, never);
    QStringList found;
    for (const QString &root : roots)
        walk.walk(root, found);
    std::printf("found %d files in %d directories\n", walk.files(), walk.directories());
    return 0;
}
