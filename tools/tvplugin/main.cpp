// The browser plug-in's side of the program's window messages, for tests and demos: it hands
// the program a MIDI file met on a web page, drives the program's window as the plug-in's
// buttons do, and shows what the program sends back to the plug-in's receiver window.

#include "platform/MessageBus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr quint32 kPluginCommand = WM_USER + 687;
// Any non-zero value: it stands for the global atom the plug-in would have added.
constexpr qint64 kAtomParam = 0xC000;

enum Exit { Sent = 0, NoProgram = 1, Usage = 2 };

int usage()
{
    std::fprintf(stderr, "usage: tvplugin nv PATH URL\n"
                         "       tvplugin bring-to-front\n"
                         "       tvplugin set-pos N\n"
                         "       tvplugin show-mixer\n"
                         "       tvplugin listen\n"
                         "       tvplugin browser-window [TITLE]\n");
    return Usage;
}

int sendToProgram(const BusMessage &msg)
{
    const auto program = MessageBus::findWindow(QStringLiteral("TMasterFrm"));
    if (!program) {
        std::fprintf(stderr, "tvplugin: no window of class TMasterFrm\n");
        return NoProgram;
    }
    QString error;
    if (!MessageBus::send(*program, msg, -1, &error)) {
        std::fprintf(stderr, "tvplugin: %s\n", qPrintable(error));
        return NoProgram;
    }
    return Sent;
}

BusMessage registered(const char *name, qint64 wParam = 0)
{
    BusMessage msg;
    msg.name = QString::fromLatin1(name);
    msg.wParam = wParam;
    return msg;
}

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 0;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// Runs the event loop with `window` published until SIGTERM or SIGINT; the window is
// unpublished on the way out.
int publishUntilSignalled(QCoreApplication &app, BusWindow &window)
{
    if (::pipe(signalPipe) != 0)
        return NoProgram;
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QString error;
    if (!window.publish(&error)) {
        std::fprintf(stderr, "tvplugin: %s\n", qPrintable(error));
        return NoProgram;
    }
    return app.exec();
}

// Publishes the plug-in's receiver window and prints what the program sends it, one line a
// message.
int listen(QCoreApplication &app)
{
    BusWindow receiver(QStringLiteral("TMsgRcvFrm"), QStringLiteral("Tunevarium plug-in"));
    receiver.setHandler([](const BusMessage &msg) -> qint64 {
        if (msg.name == QLatin1String("TV_TrackBar_Perc"))
            std::printf("TV_TrackBar_Perc %lld\n", static_cast<long long>(msg.wParam));
        else if (msg.name == QLatin1String("TV_ShowBadFileBitmap"))
            std::printf("TV_ShowBadFileBitmap\n");
        std::fflush(stdout);
        return 0;
    });
    return publishUntilSignalled(app, receiver);
}

// An open browser window, as the program counts them: a top-level window whose title names
// the browser.
int browserWindow(QCoreApplication &app, const QString &title)
{
    BusWindow window(QStringLiteral("MozillaWindowClass"), title);
    return publishUntilSignalled(app, window);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString verb = args.value(0);
    if (verb == QLatin1String("nv") && args.size() == 3) {
        // The program runs in another folder: it gets the local copy's absolute path.
        BusMessage msg;
        msg.number = kPluginCommand;
        msg.lParam = kAtomParam;
        msg.hasAtom = true;
        const QString path = args[1].isEmpty() ? args[1] : QFileInfo(args[1]).absoluteFilePath();
        msg.atomText = QStringLiteral("NV") + path + QLatin1Char('[') + args[2];
        return sendToProgram(msg);
    }
    if (verb == QLatin1String("bring-to-front") && args.size() == 1)
        return sendToProgram(registered("TV_BringToFront"));
    if (verb == QLatin1String("set-pos") && args.size() == 2) {
        bool ok = false;
        const qint64 pos = args[1].toLongLong(&ok);
        return ok ? sendToProgram(registered("TV_TrackBar_SetPos", pos)) : usage();
    }
    if (verb == QLatin1String("show-mixer") && args.size() == 1)
        return sendToProgram(registered("TV_ShowMixerWindow"));
    if (verb == QLatin1String("listen") && args.size() == 1)
        return listen(app);
    if (verb == QLatin1String("browser-window") && args.size() <= 2)
        return browserWindow(app, args.value(1, QStringLiteral("Netscape Navigator")));
    return usage();
}
