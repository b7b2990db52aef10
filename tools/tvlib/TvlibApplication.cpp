/*
 * Chooses the application object by peeking at the command word, skipping a leading --folder DIR
 * pair.
 */
#include "TvlibCommand.h"

#include <QGuiApplication>
#include <cstring>

std::unique_ptr<QCoreApplication> makeTvlibApplication(int &argc, char **argv)
{
    // With tvlib --folder X print, at is 3.
    const int at = argc > 2 && std::strcmp(argv[1], "--folder") == 0 ? 3 : 1;
    if (at < argc && std::strcmp(argv[at], "print") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}
