// A receiver process for the message bus tests: publishes one window and reports every
// message it handles on stdout, one line each: number|name|wParam|lParam|hasAtom|atom as hex
// UTF-8. "ready" is printed once the window is published. Some names make it misbehave.

#include "platform/MessageBus.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bus_test_peer CLASS [TITLE]\n");
        return 2;
    }
    auto *window = new BusWindow(args[1], args.value(2));
    bool released = false;
    window->setHandler([&](const BusMessage &msg) -> qint64 {
        std::printf("%u|%s|%lld|%lld|%d|%s|%s\n", msg.number, qPrintable(msg.name),
                    static_cast<long long>(msg.wParam), static_cast<long long>(msg.lParam),
                    msg.hasAtom ? 1 : 0, msg.atomText.toUtf8().toHex().constData(),
                    msg.atomData.toHex().constData());
        std::fflush(stdout);
        if (msg.name == QLatin1String("die"))
            ::_exit(3);
        if (msg.name == QLatin1String("slow")) {
            QThread::msleep(static_cast<unsigned long>(msg.wParam));
            return 1;
        }
        if (msg.name == QLatin1String("pump")) {
            // Serves other messages, nested, until "release" arrives.
            released = false;
            while (!released)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return 100;
        }
        if (msg.name == QLatin1String("release")) {
            released = true;
            return 200;
        }
        if (msg.name == QLatin1String("close")) {
            delete window;
            window = nullptr;
            return 7;
        }
        return msg.wParam * 3 + msg.lParam;
    });
    QString error;
    if (!window->publish(&error)) {
        std::fprintf(stderr, "bus_test_peer: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
