#pragma once

#include "OwnProgramFolderTest.h"
#include "app/KeyboardShortcuts.h"
#include "app/LibraryEditing.h"
#include "app/LibraryWindow.h"
#include "app/MasterAcquisition.h"
#include "app/MasterArchives.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterMail.h"
#include "app/MasterPlayback.h"
#include "app/MasterPrinting.h"
#include "app/MasterScans.h"
#include "app/SplashFrm.h"
#include "store/MyDB.h"

#include <QApplication>
#include <QFile>
#include <QFlags>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The parts a test composes beside the main window and its library. Archives, mail, printing,
// editing and keys need the library window; scans need acquisition.
enum class WindowPart : unsigned {
    LibraryWindow = 1u << 0,
    Acquisition = 1u << 1,
    Archives = 1u << 2,
    Playback = 1u << 3,
    Mail = 1u << 4,
    Printing = 1u << 5,
    Editing = 1u << 6,
    Scans = 1u << 7,
    Keys = 1u << 8,
};
Q_DECLARE_FLAGS(WindowParts, WindowPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(WindowParts)

// Settings of a window at a known place that plays on the paced null output and asks nothing
// at start or exit.
inline const QByteArray kQuietWindowSettings =
    "[Initialization]\nInitialized=1\n[Setup]\nConfirmBeforeExit=0\n"
    "RemindToScan=0\nAudioDriver=null\n"
    "SoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\n[Format]\nTop=20\nLeft=20\n"
    "Width=900\nHeight=560\nAlbPanelWidth=260\n";

// How a test ends the program: as the user closes its window (saving everything), or as a
// termination signal does (open dialogs answered as closed, the close run from the event loop).
enum class Shutdown { Close, Forced };

// A test of the main window composed as the program composes it: the window, its library and
// the parts the test asks for, made in the program's order on the test's own program folder,
// and ended in the reverse order when the test ends (or earlier, to start the program again).
class ComposedWindowTest : public OwnProgramFolderTest
{
protected:
    void TearDown() override
    {
        endProgram();
        OwnProgramFolderTest::TearDown();
    }

    QString folder() const { return m_program.path() + "/"; }

    // Writes the program's settings file, before the program starts.
    void writeSettings(const QByteArray &ini)
    {
        QFile file(folder() + "Tunevarium.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(ini), ini.size());
    }
    // The live titles of the program's store, in its order.
    QList<TitleRec> liveTitles() const
    {
        QList<TitleRec> titles;
        const TMyDB &store = m_library->DMM2().store();
        for (int position = 1; position <= store.count(); ++position) {
            TitleRec rec;
            if (store.getRecordAt(position, rec) && rec.live)
                titles << rec;
        }
        return titles;
    }

    // Makes the window and the parts, not shown yet.
    void compose(WindowParts parts, QStringList arguments = {}, MasterSeams seams = {})
    {
        m_frame = std::make_unique<TMasterFrm>(
            MasterOptions{{folder(), true}, std::move(arguments), std::move(seams)});
        m_library = std::make_unique<MasterLibrary>(*m_frame);
        if (parts & WindowPart::LibraryWindow)
            m_window = std::make_unique<LibraryWindow>(*m_frame, *m_library);
        if (parts & WindowPart::Acquisition)
            m_acquisition = std::make_unique<MasterAcquisition>(*m_frame, *m_library);
        if (parts & WindowPart::Archives)
            m_archives = std::make_unique<MasterArchives>(*m_frame, *m_library, *m_window);
        if (parts & WindowPart::Playback)
            m_playback = std::make_unique<MasterPlayback>(*m_frame, *m_library);
        if (parts & WindowPart::Mail)
            m_mail = std::make_unique<MasterMail>(*m_frame, *m_library, *m_window);
        if (parts & WindowPart::Printing)
            m_printing = std::make_unique<MasterPrinting>(*m_frame, *m_library, *m_window);
        if (parts & WindowPart::Editing)
            m_editing = std::make_unique<LibraryEditing>(*m_frame, *m_library, *m_window);
        if (parts & WindowPart::Scans)
            m_scans = std::make_unique<MasterScans>(*m_frame, *m_library, *m_acquisition);
        if (parts & WindowPart::Keys)
            m_keys = std::make_unique<KeyboardShortcuts>(*m_frame, *m_window);
    }
    // Shows the window and waits for its deferred start-up.
    void showAndWait(int timeoutMs = 5000)
    {
        QSignalSpy done(m_frame.get(), &TMasterFrm::startupFinished);
        m_frame->show();
        ASSERT_TRUE(done.wait(timeoutMs));
    }
    // The splash window leaves the main window on top, as it does at once for the user.
    void closeSplash()
    {
        if (TSplashFrm *splash = m_frame->splash())
            splash->close();
        QApplication::processEvents();
    }
    // Ends the program as m_shutdown says and drops its parts; nothing without a program.
    void endProgram()
    {
        if (!m_frame)
            return;
        if (m_shutdown == Shutdown::Forced) {
            m_frame->forceClose();
            QTest::qWait(50);
        } else {
            m_frame->close();
        }
        dropProgram();
    }
    // Drops the parts without the program's shutdown, as a crash would: only what was written
    // stays.
    void dropProgram()
    {
        m_keys.reset();
        m_scans.reset();
        m_editing.reset();
        m_printing.reset();
        m_mail.reset();
        m_playback.reset();
        m_archives.reset();
        m_acquisition.reset();
        m_window.reset();
        m_library.reset();
        m_frame.reset();
    }

    Shutdown m_shutdown = Shutdown::Close;
    std::unique_ptr<TMasterFrm> m_frame;
    std::unique_ptr<MasterLibrary> m_library;
    std::unique_ptr<LibraryWindow> m_window;
    std::unique_ptr<MasterAcquisition> m_acquisition;
    std::unique_ptr<MasterArchives> m_archives;
    std::unique_ptr<MasterPlayback> m_playback;
    std::unique_ptr<MasterMail> m_mail;
    std::unique_ptr<MasterPrinting> m_printing;
    std::unique_ptr<LibraryEditing> m_editing;
    std::unique_ptr<MasterScans> m_scans;
    std::unique_ptr<KeyboardShortcuts> m_keys;
};
