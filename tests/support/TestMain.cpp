#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Every test program gets a QApplication so that widgets, timers and local sockets work.
// Windows render offscreen; nothing needs a display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
