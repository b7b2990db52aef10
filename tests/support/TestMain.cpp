#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Every test program gets a QApplication so that widgets, timers and local sockets work.
// Windows render offscreen; nothing needs a display. Tests that run built programs or read
// fixtures find the build and source folders in TV_BUILD_DIR and TV_SOURCE_DIR.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TV_BUILD_DIR"))
        qputenv("TV_BUILD_DIR", TV_BUILD_DIR_PATH);
    if (qEnvironmentVariableIsEmpty("TV_SOURCE_DIR"))
        qputenv("TV_SOURCE_DIR", TV_SOURCE_DIR_PATH);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
