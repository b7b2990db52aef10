/*
 * Starts the program. It sets application-wide options and makes the command-line paths absolute,
 * then either hands them to a running instance and exits, or builds the main window and every
 * subsystem around it. The subsystems are plain locals constructed after the window and given
 * references to it and to one another, so they are destroyed in reverse order, before the window,
 * when main returns. A termination signal is routed to the window's forceClose, and the event loop
 * runs until the application quits.
 */
#include "AppConstants.h"
#include "HandOver.h"
#include "KeyboardShortcuts.h"
#include "LibraryEditing.h"
#include "LibraryWindow.h"
#include "MasterAcquisition.h"
#include "MasterArchives.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "MasterMail.h"
#include "MasterPlayback.h"
#include "MasterPrinting.h"
#include "MasterScans.h"
#include "MasterShell.h"
#include "QuickSearch.h"
#include "SignalWatcher.h"
#include "SingleInstance.h"
#include "mpris/MprisService.h"
#include "platform/NativePath.h"
#include "ui/DisabledIconStyle.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::kTitle);
    QApplication::setApplicationVersion(App::kVersion);
    // Closing the last window does not end the program; it ends only when the application is told
    // to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new DisabledIconStyle);

    // Before anything changes the current directory. The paths keep their bytes: a file name
    // need not be UTF-8.
    const QStringList arguments =
        absoluteArguments(nativepath::arguments(argc, argv), QDir::currentPath());
    QString handOverError;
    // With no other instance this process carries on; a completed hand-over ends it with 0; a
    // failed one prints the reason and exits with 1 without opening a window.
    switch (handOverToPreviousInstance(arguments, &handOverError)) {
    case HandOverResult::NoInstance:
        break;
    case HandOverResult::HandedOver:
        return 0;
    case HandOverResult::Failed:
        std::fprintf(stderr,
                     "Tunevarium: the command line could not be handed to the running "
                     "program: %s\n",
                     qPrintable(handOverError));
        return 1;
    }

    SignalWatcher terminationSignals;
    const ProgramFolder programFolder = ProgramFolder::locate();
    // The window gets the shell's document-type hook when it is constructed, while the shell is
    // attached to the window only once the window exists, so the shell has to come first.
    MasterShell shell(ShellPaths::forRunningProgram(programFolder.path));
    MasterSeams seams;
    seams.registerDocumentType = shell.registerDocumentTypeHook();
    TMasterFrm master({programFolder, arguments, std::move(seams)});
    shell.attach(master);
    // Each subsystem sets its own hooks on the window and clears them when it goes.
    MasterLibrary library(master);
    LibraryWindow libraryWindow(master, library);
    QuickSearch quickSearch(master, libraryWindow);
    // Later subsystems take earlier ones as arguments, for example scans takes acquisition, so
    // this construction order follows those dependencies.
    MasterAcquisition acquisition(master, library);
    MasterArchives archives(master, library, libraryWindow);
    MasterPlayback playback(master, library);
    MasterMail mail(master, library, libraryWindow);
    MasterPrinting printing(master, library, libraryWindow);
    LibraryEditing editing(master, library, libraryWindow);
    MasterScans scans(master, library, acquisition);
    KeyboardShortcuts keys(master, libraryWindow);
    // The desktop's media controls; the program runs the same without a session bus.
    MprisService mpris(playback.player(), {[&master] { master.bringToFront(); },
                                           [&master] { master.Exit1->trigger(); }});
    // A termination signal closes the window through forceClose instead of waiting for the normal
    // close path.
    QObject::connect(&terminationSignals, &SignalWatcher::terminationRequested, &master,
                     &TMasterFrm::forceClose);
    master.show();
    return QApplication::exec();
}
