#pragma once

#include "MasterSeams.h"
#include "Settings.h"
#include "WorkFolders.h"
#include "platform/ProgramFolder.h"
#include "ui/MessageDialog.h"
#include "ui/SidePanel.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class BusWindow;
struct BusMessage;
class HintDisplay;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QToolButton;
class TSplashFrm;

struct MasterOptions
{
    ProgramFolder programFolder;
    QStringList arguments; // the command line, plain relative paths already made absolute
    MasterSeams seams;
};

// The main window and the composition root: it owns the process-wide state (program folder,
// working folders, flags), runs start-up, the deferred start-up, the verbs and shutdown, and
// hands the work to the subsystems through its seams. Its controls are named members so the
// subsystems can reach them.
class TMasterFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMasterFrm(MasterOptions options, QWidget *parent = nullptr);
    ~TMasterFrm() override;

    MasterSeams &seams() { return m_seams; }
    const WorkFolders &workFolders() const { return m_folders; }
    const QString &programFolder() const { return m_folders.programFolder; }
    const QString &settingsPath() const { return m_settingsPath; }
    const QStringList &arguments() const { return m_arguments; }
    bool isFirstRun() const { return m_firstRun; }
    bool startupComplete() const { return m_startupComplete; }
    bool cancelFlag() const { return m_cancel; }
    bool forcedClose() const { return m_forcedClose; }
    bool commandInProgress() const { return m_commandInProgress; }
    const QString &pendingPlugInCommand() const { return m_pendingPlugInCommand; }
    // Conflicting browser plug-ins are disabled only while the program runs; saved at exit.
    void setDisableTempConPI(bool on) { m_settings.disableTempConPI = on; }
    // The file the sequencer plays for every title; deleted at shutdown.
    QString internalPlayFile() const { return programFolder() + QStringLiteral("AInternal.MID"); }
    // The settings as read at show time with the window's current state laid over them.
    Settings currentSettings() const;
    // A system scan has run: the start-up reminder is not shown again.
    void setFullScanDone() { m_settings.fullScanDone = true; }
    BusWindow *busWindow() const { return m_bus; }
    TSplashFrm *splash() const;

    // The verb handler: one command text and its 1-based position.
    void handleCommand(const QString &text, int position);
    // Closes in order without asking: termination signals.
    void forceClose();
    // Shows the window restored and in front (another instance, the desktop's media controls).
    void bringToFront();
    // The desktop session is ending: saves the settings and makes every later close forced.
    void sessionEnding();
    // The first show runs the window-shown work (settings, splash, deferred start-up) first.
    void setVisible(bool visible) override;

    // Every message to the user goes through here. During a forced close nobody is there to
    // answer: the text goes to the standard error stream and the first button is the answer.
    TMessageDialog::Button showMessage(const QString &text, TMessageDialog::Type type,
                                       TMessageDialog::Buttons buttons, int helpContext = 0);

    void setStatusText(int panel, const QString &text);
    QString statusText(int panel) const;
    QProgressBar *progressBar() const { return ProgressBar1; }

    // Areas the subsystems fill.
    QFrame *CDPanelP1 = nullptr; // play display
    QWidget *TransportPanel = nullptr;
    QWidget *DBPanel = nullptr;
    QWidget *CommandPanel = nullptr;
    SidePanel *AlbPanel = nullptr;
    QFrame *Separator = nullptr;
    QFrame *CatPanel = nullptr;

    // Transport controls; disabled unless the playback subsystem enables them.
    QToolButton *Play = nullptr;
    QToolButton *PlayReplace = nullptr;
    QToolButton *Back = nullptr;
    QToolButton *PlayNext = nullptr;
    QToolButton *Pause = nullptr;
    QToolButton *OneStop = nullptr;
    QToolButton *RepeatSB = nullptr;
    QToolButton *AllStop = nullptr;
    QToolButton *MusicClear = nullptr;
    QToolButton *Shuffle = nullptr;
    QToolButton *ProgView = nullptr;
    QToolButton *Volume = nullptr; // the sound control window
    QSlider *TrackBar1 = nullptr;

    // Menus and their items.
    QMenu *File1 = nullptr;
    QMenu *View1 = nullptr;
    QMenu *Album1 = nullptr;
    QMenu *Categories1 = nullptr;
    QMenu *Title1 = nullptr;
    QMenu *Program1 = nullptr;
    QMenu *Settings1 = nullptr;
    QMenu *Help1 = nullptr;
    QMenu *Resetbeforeplay1 = nullptr;
    QAction *MIDIdefault = nullptr;
    QAction *MIDIrestore = nullptr;
    QAction *LaunchOnWinStart = nullptr;
    QAction *ManageNPI = nullptr;
    QAction *SetasNPlug = nullptr;
    QAction *RemoveAsNPlug = nullptr;
    QAction *AskIfNPlug = nullptr;
    QAction *Exit1 = nullptr;
    QAction *Confirmbeforeexit1 = nullptr;
    QAction *Remindtoscan1 = nullptr;
    QAction *Hintlevel1 = nullptr;
    QAction *Looping1 = nullptr;
    QAction *StartNotification1 = nullptr;
    QAction *GMGS1 = nullptr;
    QAction *GSGM1 = nullptr;
    QAction *GM1 = nullptr;
    QAction *GS1 = nullptr;
    QAction *None1 = nullptr;
    QAction *Usehelpcursor1 = nullptr;
    QAction *About1 = nullptr;

    QTimer Timer1;     // the play timer (100 ms), run by playback
    QTimer Timer2;     // the deferred start-up (100 ms, once)
    QTimer NavPITimer; // a plug-in command that arrives after start-up (200 ms)

signals:
    void startupFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createControls();
    void createMenus();
    void FormCreate();
    void FormShow();
    void Timer2Timer();
    void NavPITimerTimer();
    bool FormCloseQuery();
    void FormClose();
    void FinishAll();
    void writeSettings();

    qint64 WndProc(const BusMessage &msg);
    void commandHandOver(const BusMessage &msg);
    void plugInHandOver(const BusMessage &msg);

    void applySettings(const Settings &s);
    void setCommandsEnabled(bool enabled);
    void resetItemClick(QAction *item);
    void Hintlevel1Click();
    void About1Click();

    MasterSeams m_seams;
    WorkFolders m_folders;
    bool m_programFolderIsExecutableFolder = true;
    QString m_settingsPath;
    SettingsFileState m_settingsFileState = SettingsFileState::Missing;
    Settings m_settings;
    QStringList m_arguments;

    bool m_firstRun = false;
    bool m_startupComplete = false;
    bool m_cancel = false;
    bool m_forcedClose = false;
    bool m_commandInProgress = false;
    bool m_shown = false;
    bool m_closing = false;
    bool m_closed = false;
    QString m_pendingPlugInCommand;
    // Commands handed over before the library was loaded; carried out right after it is.
    QList<std::pair<QString, int>> m_queuedCommands;
    QString m_busError;

    BusWindow *m_bus = nullptr;
    HintDisplay *m_hints = nullptr;
    QPointer<TSplashFrm> m_splash;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QProgressBar *ProgressBar1 = nullptr;
};
