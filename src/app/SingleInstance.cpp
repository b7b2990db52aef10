#include "SingleInstance.h"

#include "AppConstants.h"
#include "HandOver.h"

#include <QElapsedTimer>
#include <QThread>

HandOverResult handOverToPreviousInstance(const QStringList &arguments, QString *error)
{
    const QList<BusMessage> messages = handOverMessages(arguments);
    // A shutdown that waits on its user (an error it reports) must not hold this start for
    // ever.
    QElapsedTimer waiting;
    waiting.start();
    std::optional<BusWindowRef> running;
    for (;;) {
        running = MessageBus::findWindow(App::kMainWindowClass);
        if (!running)
            return HandOverResult::NoInstance;
        QString why;
        const std::optional<qint64> reply = MessageBus::send(*running, messages.first(), -1, &why);
        if (!reply) {
            // A window whose process is gone took nothing; one that lives may hold the library.
            if (!MessageBus::findWindow(App::kMainWindowClass))
                return HandOverResult::NoInstance;
            *error = why;
            return HandOverResult::Failed;
        }
        if (*reply != App::kHandOverRefusedClosing)
            break;
        if (waiting.elapsed() >= 30000) {
            *error = QStringLiteral("the running Tunevarium (process %1) is closing and did "
                                    "not end within 30 seconds")
                         .arg(running->pid);
            return HandOverResult::Failed;
        }
        QThread::msleep(50);
    }
    // The rest goes to the same window, in order.
    qint64 delivered = messages.first().wParam;
    for (qsizetype i = 1; i < messages.size(); ++i) {
        QString why;
        const std::optional<qint64> reply = MessageBus::send(*running, messages[i], -1, &why);
        if (!reply || *reply == App::kHandOverRefusedClosing) {
            *error = QStringLiteral("only %1 of %2 arguments reached the running Tunevarium: %3")
                         .arg(delivered)
                         .arg(arguments.size())
                         .arg(why.isEmpty() ? QStringLiteral("it is closing") : why);
            return HandOverResult::Failed;
        }
        delivered += messages[i].wParam;
    }
    return HandOverResult::HandedOver;
}
