#include "SingleInstance.h"

#include "AppConstants.h"
#include "HandOver.h"

bool handOverToPreviousInstance(const QStringList &arguments)
{
    const std::optional<BusWindowRef> running = MessageBus::findWindow(App::kMainWindowClass);
    if (!running)
        return false;
    BusMessage msg;
    msg.number = App::kCommandHandOver;
    msg.wParam = arguments.size();
    if (!arguments.isEmpty()) {
        msg.hasAtom = true;
        msg.lParam = 1;
        msg.atomText = joinArguments(arguments);
    }
    return MessageBus::send(*running, msg).has_value();
}
