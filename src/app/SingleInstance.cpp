#include "SingleInstance.h"

#include "AppConstants.h"
#include "HandOver.h"

#include <QElapsedTimer>
#include <QThread>

bool handOverToPreviousInstance(const QStringList &arguments)
{
    BusMessage msg;
    msg.number = App::kCommandHandOver;
    msg.wParam = arguments.size();
    if (!arguments.isEmpty()) {
        msg.hasAtom = true;
        msg.lParam = 1;
        msg.atomText = joinArguments(arguments);
    }
    // A shutdown that waits on its user (an error it reports) must not hold this start for
    // ever.
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 30000) {
        const std::optional<BusWindowRef> running = MessageBus::findWindow(App::kMainWindowClass);
        if (!running)
            return false;
        const std::optional<qint64> reply = MessageBus::send(*running, msg);
        if (!reply)
            return false;
        if (*reply != App::kHandOverRefusedClosing)
            return true;
        QThread::msleep(50);
    }
    return false;
}
