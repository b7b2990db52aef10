#include "AppConstants.h"
#include "HandOver.h"
#include "LibraryWindow.h"
#include "MasterAcquisition.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "MasterPlayback.h"
#include "SignalWatcher.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::kTitle);
    QApplication::setApplicationVersion(App::kVersion);
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything changes the current directory.
    const QStringList arguments =
        absoluteArguments(QApplication::arguments().mid(1), QDir::currentPath());
    if (handOverToPreviousInstance(arguments))
        return 0;

    SignalWatcher terminationSignals;
    TMasterFrm master({ProgramFolder::locate(), arguments, {}});
    // Each subsystem sets its own hooks on the window and clears them when it goes.
    MasterLibrary library(master);
    LibraryWindow libraryWindow(master, library);
    MasterAcquisition acquisition(master, library);
    MasterPlayback playback(master, library);
    QObject::connect(&terminationSignals, &SignalWatcher::terminationRequested, &master,
                     &TMasterFrm::forceClose);
    master.show();
    return QApplication::exec();
}
