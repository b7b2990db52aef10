/*
 * Builds the main window, starts the program in two stages, carries out the command texts it
 * receives and shuts everything down in a fixed order. The constructor lays out the controls and
 * menus and then runs FormCreate. FormCreate finds the settings file, sets up the work folders,
 * publishes the message bus window and hooks the session and quit signals. The first show runs
 * FormShow, which reads the settings and starts Timer2. Timer2Timer then runs the seam start-up
 * steps and carries out held and queued commands. Closing goes through closeEvent, FormCloseQuery,
 * FormClose and FinishAll, and the m_startupComplete, m_closing, m_closed and m_forcedClose flags
 * decide which path each event takes.
 */
#include "MasterFrm.h"

#include "AppConstants.h"
#include "AppLog.h"
#include "HandOver.h"
#include "SplashFrm.h"
#include "platform/IniFile.h"
#include "platform/MessageBus.h"
#include "platform/NativePath.h"
#include "ui/Hint.h"
#include "ui/ScreenFit.h"
#include "ui/SidePanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSessionManager>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <cstdio>

namespace {

// Makes one transport button. An empty text means it shows the style icon, and a non-empty text
// means it shows only that text, with no icon set.
QToolButton *transportButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon,
                             const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (text.isEmpty()) {
        b->setIcon(parent->style()->standardIcon(icon));
    } else {
        b->setText(text);
    }
    b->setAutoRaise(true);
    // Every transport button starts disabled. setCommandsEnabled only switches the parent panel,
    // so a button stays disabled even while its panel is enabled.
    b->setEnabled(false);
    setHint(b, hint);
    return b;
}

// Adds a checkable action with an object name. The actions are not grouped, so the reset items get
// their one-of-five behaviour from resetItemClick.
QAction *checkItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    return a;
}

} // namespace

// Controls and menus must exist before FormCreate, because it sets the MIDIdefault text and
// disables TransportPanel, CommandPanel and the menu bar.
TMasterFrm::TMasterFrm(MasterOptions options, QWidget *parent)
    : QMainWindow(parent), m_seams(std::move(options.seams)),
      m_folders(WorkFolders::forProgramFolder(options.programFolder.path)),
      m_programFolderIsExecutableFolder(options.programFolder.isExecutableFolder),
      m_arguments(std::move(options.arguments))
{
    setObjectName(App::kMainWindowClass);
    createControls();
    createMenus();

    // Timer1 only gets its interval here. It is neither connected nor started in this file, and
    // FormClose and FinishAll stop it.
    Timer1.setInterval(100);
    Timer2.setInterval(100);
    // Timer2 fires once. Timer2Timer also stops it, so a restart from elsewhere cannot run the
    // start-up steps a second time.
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &TMasterFrm::Timer2Timer);
    // NavPITimer repeats, so NavPITimerTimer stops it before handling the command.
    NavPITimer.setInterval(200);
    connect(&NavPITimer, &QTimer::timeout, this, &TMasterFrm::NavPITimerTimer);

    FormCreate();
}

TMasterFrm::~TMasterFrm()
{
    // m_splash is a QPointer, so it reads null once the splash has been deleted, for example after
    // a close with WA_DeleteOnClose. Only a splash that still exists is deleted here.
    if (m_splash)
        delete m_splash;
}

// Builds a single column from top to bottom: the black play display, the transport row, and the
// database area. The database area holds a command row above the album panel, a separator and the
// category panel. The status bar gets two text panels and a hidden progress bar.
void TMasterFrm::createControls()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    CDPanelP1 = new QFrame(central);
    CDPanelP1->setObjectName(QStringLiteral("CDPanelP1"));
    CDPanelP1->setAutoFillBackground(true);
    // The palette is only painted because autoFillBackground is on, which keeps the empty display
    // black until a subsystem fills it.
    QPalette black = CDPanelP1->palette();
    black.setColor(QPalette::Window, Qt::black);
    CDPanelP1->setPalette(black);
    CDPanelP1->setFrameShape(QFrame::Panel);
    CDPanelP1->setFrameShadow(QFrame::Sunken);
    // The play display fills the panel.
    auto *display = new QVBoxLayout(CDPanelP1);
    display->setContentsMargins(0, 0, 0, 0);
    column->addWidget(CDPanelP1);

    TransportPanel = new QWidget(central);
    TransportPanel->setObjectName(QStringLiteral("TransportPanel"));
    auto *transport = new QHBoxLayout(TransportPanel);
    transport->setContentsMargins(4, 2, 4, 2);
    Play = transportButton(TransportPanel, "Play", QStyle::SP_MediaPlay, tr("Add"),
                           QStringLiteral("Add|Add music and play it last"));
    PlayReplace =
        transportButton(TransportPanel, "PlayReplace", QStyle::SP_MediaPlay, tr("Add + Play"),
                        QStringLiteral("Add + Play|Add music and play it first"));
    Back =
        transportButton(TransportPanel, "Back", QStyle::SP_MediaSkipBackward, QString(),
                        QStringLiteral("Previous|Restart play with the previously playing title"));
    PlayNext = transportButton(TransportPanel, "PlayNext", QStyle::SP_MediaSkipForward, QString(),
                               QStringLiteral("Next|Play the next title in the program"));
    Pause = transportButton(TransportPanel, "Pause", QStyle::SP_MediaPause, QString(),
                            QStringLiteral("Pause"));
    OneStop = transportButton(TransportPanel, "OneStop", QStyle::SP_MediaStop, QString(),
                              QStringLiteral("Stop|Stop current play"));
    RepeatSB = transportButton(TransportPanel, "RepeatSB", QStyle::SP_BrowserReload, QString(),
                               QStringLiteral("Restart|Restart title currently playing"));
    AllStop =
        transportButton(TransportPanel, "AllStop", QStyle::SP_DialogDiscardButton, QString(),
                        QStringLiteral("Stop+Clear program|Stop all play and erase play list"));
    MusicClear =
        transportButton(TransportPanel, "MusicClear", QStyle::SP_DialogResetButton, QString(),
                        QStringLiteral("Clear|Erase the currently playing program"));
    Shuffle = transportButton(TransportPanel, "Shuffle", QStyle::SP_BrowserReload, tr("Shuffle"),
                              QStringLiteral("Shuffle|Shuffle the program currently playing"));
    ProgView = transportButton(TransportPanel, "ProgView", QStyle::SP_FileDialogListView, QString(),
                               QStringLiteral("View|View the program currently playing"));
    Volume = transportButton(TransportPanel, "Volume", QStyle::SP_MediaVolume, QString(),
                             QStringLiteral("Volume + Balance"));
    TrackBar1 = new QSlider(Qt::Horizontal, TransportPanel);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // A 0..0 range leaves the slider with no positions until a playing title sets a real range.
    TrackBar1->setRange(0, 0);
    TrackBar1->setPageStep(10);
    TrackBar1->setEnabled(false);
    setHint(TrackBar1, QStringLiteral("Move|Move position within playing title"));
    for (QToolButton *b : {Play, PlayReplace, Back, PlayNext, Pause, OneStop, RepeatSB, AllStop,
                           MusicClear, Shuffle, ProgView, Volume})
        transport->addWidget(b);
    // Stretch factor 1 gives the slider all the width the buttons leave free.
    transport->addWidget(TrackBar1, 1);
    column->addWidget(TransportPanel);

    DBPanel = new QWidget(central);
    DBPanel->setObjectName(QStringLiteral("DBPanel"));
    auto *db = new QVBoxLayout(DBPanel);
    db->setContentsMargins(5, 4, 5, 5);
    CommandPanel = new QWidget(DBPanel);
    CommandPanel->setObjectName(QStringLiteral("CommandPanel"));
    auto *commands = new QHBoxLayout(CommandPanel);
    commands->setContentsMargins(0, 0, 0, 0);
    db->addWidget(CommandPanel);
    auto *sides = new QHBoxLayout;
    sides->setSpacing(0);
    AlbPanel = new SidePanel(DBPanel);
    AlbPanel->setObjectName(QStringLiteral("AlbPanel"));
    AlbPanel->setFrameShape(QFrame::StyledPanel);
    // A layout built with a widget as parent installs itself on that widget, so each side panel
    // gets an empty column for a subsystem to fill.
    new QVBoxLayout(AlbPanel);
    Separator = new QFrame(DBPanel);
    Separator->setObjectName(QStringLiteral("Separator"));
    // The separator only has a fixed width and a split cursor. No dragging is handled in this
    // file.
    Separator->setFixedWidth(4);
    Separator->setCursor(Qt::SplitHCursor);
    CatPanel = new QFrame(DBPanel);
    CatPanel->setObjectName(QStringLiteral("CatPanel"));
    CatPanel->setFrameShape(QFrame::StyledPanel);
    new QVBoxLayout(CatPanel);
    sides->addWidget(AlbPanel);
    sides->addWidget(Separator);
    // The category panel takes the spare width, while the album panel keeps the width set through
    // setPreferredWidth.
    sides->addWidget(CatPanel, 1);
    db->addLayout(sides, 1);
    // Stretch 1 on DBPanel sends extra window height to the database area, not to the display or
    // the transport row.
    column->addWidget(DBPanel, 1);
    setCentralWidget(central);

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Exactly two panels exist, which is why setStatusText and statusText accept only panel 0 and
    // panel 1.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(bar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    // Long hints show in panel 0, bold.
    QFont bold = m_statusPanels[0]->font();
    bold.setPointSize(8);
    bold.setBold(true);
    m_statusPanels[0]->setFont(bold);
    m_statusPanels[1]->setMinimumWidth(150);
    // Panel 0 stretches to hold long hints and notes. Panel 1 keeps at least 150 pixels.
    bar->addWidget(m_statusPanels[0], 1);
    bar->addWidget(m_statusPanels[1]);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(160);
    ProgressBar1->setTextVisible(false);
    // The progress bar is added as a permanent widget on the right and stays hidden until
    // something shows it.
    ProgressBar1->hide();
    bar->addPermanentWidget(ProgressBar1);
}

void TMasterFrm::createMenus()
{
    QMenuBar *bar = menuBar();
    File1 = bar->addMenu(tr("&File"));
    View1 = bar->addMenu(tr("&View"));
    Album1 = bar->addMenu(tr("&Album"));
    Categories1 = bar->addMenu(tr("&Categories"));
    Title1 = bar->addMenu(tr("&Titles"));
    Program1 = bar->addMenu(tr("&Program"));
    Settings1 = bar->addMenu(tr("&Settings"));
    Help1 = bar->addMenu(tr("&Help"));
    // Most File items start disabled here. FormShow enables the MIDI items and ManageNPI only when
    // the matching seams answer.
    Program1->setEnabled(false); // enabled while a program is played

    // The caption is left empty here. FormCreate fills it in with the application name.
    MIDIdefault = File1->addAction(QString());
    MIDIdefault->setObjectName(QStringLiteral("MIDIdefault"));
    MIDIrestore = File1->addAction(tr("&Restore original default MIDI player"));
    MIDIrestore->setObjectName(QStringLiteral("MIDIrestore"));
    LaunchOnWinStart = checkItem(File1, "LaunchOnWinStart", tr("&Launch at log-in"));
    // The start-up entry is written by the desktop integration; without it the item only
    // shows the saved choice.
    LaunchOnWinStart->setEnabled(false);
    MIDIdefault->setEnabled(false);
    MIDIrestore->setEnabled(false);
    File1->addSeparator();
    ManageNPI = File1->addAction(tr("&Manage Navigator plugin..."));
    ManageNPI->setObjectName(QStringLiteral("ManageNPI"));
    ManageNPI->setEnabled(false);
    SetasNPlug = File1->addAction(tr("Set Tunevarium as &Navigator plugin"));
    SetasNPlug->setObjectName(QStringLiteral("SetasNPlug"));
    SetasNPlug->setEnabled(false);
    RemoveAsNPlug = File1->addAction(tr("Remove Tunevarium as Navigator &plugin"));
    RemoveAsNPlug->setObjectName(QStringLiteral("RemoveAsNPlug"));
    RemoveAsNPlug->setEnabled(false);
    AskIfNPlug = checkItem(File1, "AskIfNPlug", tr("&Ask if Navigator plugin"));
    // AskIfNPlug starts checked. applySettings and currentSettings never touch it, so its state is
    // not read from or written to the settings.
    AskIfNPlug->setChecked(true);
    File1->addSeparator();
    Exit1 = File1->addAction(tr("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    // Exit goes through close(), so it takes the same confirmation and shutdown path as the
    // window's close button.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    Confirmbeforeexit1 = checkItem(Settings1, "Confirmbeforeexit1", tr("&Confirm before exit"));
    Remindtoscan1 = checkItem(Settings1, "Remindtoscan1", tr("&Remind to scan"));
    Hintlevel1 = checkItem(Settings1, "Hintlevel1", tr("&Show hints"));
    // Among the Settings items only Hintlevel1 acts when clicked. The other items are only read
    // back in currentSettings.
    connect(Hintlevel1, &QAction::triggered, this, &TMasterFrm::Hintlevel1Click);
    Looping1 = checkItem(Settings1, "Looping1", tr("&Auto looping"));
    StartNotification1 =
        checkItem(Settings1, "StartNotification1", tr("&Notify when a title starts"));
    Resetbeforeplay1 = Settings1->addMenu(tr("&Reset before play"));
    GMGS1 = checkItem(Resetbeforeplay1, "GMGS1", tr("&GM then GS"));
    GSGM1 = checkItem(Resetbeforeplay1, "GSGM1", tr("GS &then GM"));
    GM1 = checkItem(Resetbeforeplay1, "GM1", tr("G&M only"));
    GS1 = checkItem(Resetbeforeplay1, "GS1", tr("G&S only"));
    None1 = checkItem(Resetbeforeplay1, "None1", tr("&None"));
    None1->setChecked(true);
    // Each lambda captures its own item, so resetItemClick knows which of the five was clicked.
    for (QAction *item : {GMGS1, GSGM1, GM1, GS1, None1})
        connect(item, &QAction::triggered, this, [this, item] { resetItemClick(item); });

    Usehelpcursor1 = Help1->addAction(tr("&Use help cursor"));
    Usehelpcursor1->setObjectName(QStringLiteral("Usehelpcursor1"));
    // Enters What's This mode, so the next click on a control shows its help text instead of
    // acting.
    connect(Usehelpcursor1, &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
    About1 = Help1->addAction(tr("&About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this, &TMasterFrm::About1Click);
}

void TMasterFrm::FormCreate()
{
    m_commandInProgress = false;
    setWindowTitle(App::kTitle);
    MIDIdefault->setText(tr("Set ") + QApplication::applicationName() +
                         tr(" as default &MIDI player"));

    // The settings file lives under the program folder. Its absence is the only test for a first
    // run.
    m_settingsPath = settingsFilePath(m_folders.programFolder);
    m_firstRun = !QFileInfo::exists(m_settingsPath);
    if (m_firstRun) {
        // On a first run m_settings is still default-constructed, so the default width and height
        // are centred on the available screen area.
        QRect frame(QPoint(), QSize(m_settings.width, m_settings.height));
        frame.moveCenter(screenfit::availableArea(nullptr).center());
        screenfit::place(this, frame.topLeft(), frame.size(), nullptr);
    }

    m_cancel = false;
    // Every seam is optional. Each hook is tested before it is called here and throughout the
    // file, and a missing hook means the step is skipped.
    if (m_seams.registerDocumentType)
        m_seams.registerDocumentType();
    // Folder errors are shown as error dialogs, and the second callback keeps events flowing
    // during long folder work.
    setUpWorkFolders(
        m_folders,
        [this](const QString &text) {
            showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
        },
        [] { QCoreApplication::processEvents(); });

    m_hints = new HintDisplay(this);

    // Menus and command panels stay off, with a wait cursor, until Timer2Timer finishes the
    // deferred start-up.
    setCommandsEnabled(false);
    setCursor(Qt::WaitCursor);

    // The bus window lets other starts of the program reach this one. If publishing fails,
    // m_busError keeps the reason, and FormShow reports it in the status bar.
    m_bus = new BusWindow(App::kMainWindowClass, App::kTitle, this);
    m_bus->setHandler([this](const BusMessage &msg) { return WndProc(msg); });
    if (m_bus->publish(&m_busError))
        qCInfo(lcStartup, "published on the bus after %lld ms", msSinceProcessStart());

    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { sessionEnding(); });
    // Runs when the application quits without passing through closeEvent. The close is marked
    // forced so no question is asked. After a normal close m_closed is already set and nothing
    // runs again.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_closed && !m_closing) {
            m_forcedClose = true;
            FormClose();
        }
    });
}

void TMasterFrm::setVisible(bool visible)
{
    // The settings place the window before it first appears, so it never jumps.
    if (visible && !m_shown) {
        // m_shown makes this happen only once, so hiding and showing the window again never
        // re-reads the settings.
        m_shown = true;
        FormShow();
    }
    QMainWindow::setVisible(visible);
}

void TMasterFrm::FormShow()
{
    // The splash appears only on a plain start. A plug-in command or any command-line argument
    // skips it.
    if (m_pendingPlugInCommand.isEmpty() && m_arguments.isEmpty()) {
        // The splash polls this callback, which reports m_startupComplete, so it can tell when the
        // deferred start-up has ended.
        m_splash = new TSplashFrm([this] { return m_startupComplete; });
        m_splash->setAttribute(Qt::WA_DeleteOnClose);
        IniFile ini(m_settingsPath);
        const SplashPlacement saved = SplashPlacement::read(ini);
        // On a first run there is no saved splash position, so nullptr is passed instead of the
        // values read from the file.
        m_splash->place(m_firstRun ? nullptr : &saved);
        m_splash->show();
    }

    // Relative paths used later resolve against the program folder.
    QDir::setCurrent(m_folders.programFolder);

    QStringList notes;
    m_settingsFileState = inspectSettingsFile(m_settingsPath);
    IniFile ini(m_settingsPath);
    if (m_settingsFileState == SettingsFileState::Readable ||
        m_settingsFileState == SettingsFileState::Missing) {
        // A missing file reads as defaults. markInitialized then tries to write at once, which
        // shows early whether the file can be written; a failure only adds a note.
        m_settings = Settings::read(ini);
        try {
            Settings::markInitialized(ini);
        } catch (const SettingsWriteError &) {
            notes << tr("The settings file cannot be written: %1").arg(m_settingsPath);
        }
    } else {
        // For any other state the defaults apply and the file is left alone. writeSettings sets a
        // Damaged or Unreadable file aside before it writes.
        m_settings = Settings();
        notes << tr("The settings file could not be read; the defaults apply and it is "
                    "rewritten at exit.");
    }
    // applySettings also places the window, so this has to run before the base setVisible in
    // setVisible.
    applySettings(m_settings);

    if (!m_programFolderIsExecutableFolder)
        notes << tr("The program folder cannot be written; files are kept in %1")
                     .arg(m_folders.programFolder);
    if (!m_busError.isEmpty())
        notes << tr("Other starts of Tunevarium cannot reach this one: %1").arg(m_busError);
    // All start-up notes share status panel 0, joined by two spaces.
    if (!notes.isEmpty())
        setStatusText(0, notes.join(QStringLiteral("  ")));

    // isDefault is false when the hook is missing. In that case both MIDI items stay disabled,
    // because MIDIdefault also needs the hook to exist.
    const bool isDefault = m_seams.isDefaultMidiPlayer && m_seams.isDefaultMidiPlayer();
    MIDIdefault->setEnabled(m_seams.isDefaultMidiPlayer && !isDefault);
    MIDIrestore->setEnabled(isDefault);
    ManageNPI->setEnabled(m_seams.findPlugInFolders && m_seams.findPlugInFolders());

    // The rest of start-up runs from Timer2, 100 ms after the event loop resumes, once this show
    // has completed.
    Timer2.start();
}

void TMasterFrm::applySettings(const Settings &s)
{
    Confirmbeforeexit1->setChecked(s.confirmBeforeExit);
    Remindtoscan1->setChecked(s.remindToScan);
    Hintlevel1->setChecked(s.showAllHints);
    m_hints->setShowHints(s.showAllHints);
    Looping1->setChecked(s.autoLooping);
    StartNotification1->setChecked(s.startNotification);
    GMGS1->setChecked(s.gmgsReset);
    GSGM1->setChecked(s.gsgmReset);
    GM1->setChecked(s.gmReset);
    GS1->setChecked(s.gsReset);
    // None is checked only when no other reset is set, as Settings::noReset decides.
    None1->setChecked(s.noReset());
    LaunchOnWinStart->setChecked(s.launchOnWinStart);
    AlbPanel->setPreferredWidth(s.albPanelWidth);

    // A rectangle saved on a larger screen, or at a smaller scale, is brought onto this one.
    screenfit::place(this, m_firstRun ? pos() : QPoint(s.left, s.top), QSize(s.width, s.height),
                     nullptr);
}

Settings TMasterFrm::currentSettings() const
{
    // Starting from m_settings keeps fields with no control, such as fullScanDone and
    // disableTempConPI, as they were read or later set.
    Settings s = m_settings;
    s.confirmBeforeExit = Confirmbeforeexit1->isChecked();
    s.remindToScan = Remindtoscan1->isChecked();
    s.showAllHints = Hintlevel1->isChecked();
    s.autoLooping = Looping1->isChecked();
    s.startNotification = StartNotification1->isChecked();
    s.gmgsReset = GMGS1->isChecked();
    s.gsgmReset = GSGM1->isChecked();
    s.gmReset = GM1->isChecked();
    s.gsReset = GS1->isChecked();
    s.launchOnWinStart = LaunchOnWinStart->isChecked();
    s.albPanelWidth = AlbPanel->preferredWidth();
    // Position and size are taken even when maximized. writeSettings then picks Geometry::Keep so
    // those values are not saved.
    s.top = pos().y();
    s.left = pos().x();
    s.height = height();
    s.width = width();
    // The window and mixer seams may lay their own fields over the result.
    if (m_seams.windowSettings)
        m_seams.windowSettings(s);
    if (m_seams.mixerSettings)
        m_seams.mixerSettings(s);
    return s;
}

void TMasterFrm::Timer2Timer()
{
    // While the steps run, hand-over commands are queued and plug-in commands are held in
    // m_pendingPlugInCommand.
    m_startupComplete = false;
    Timer2.stop();
    // The order is fixed: window settings, categories, database, albums. After each step
    // m_forcedClose is checked.
    for (const auto &step : {m_seams.applyWindowSettings, m_seams.loadCategories,
                             m_seams.openDatabase, m_seams.loadAlbums}) {
        if (step)
            step();
        // A step may end the program (a library that cannot be opened): nothing more starts.
        if (m_forcedClose)
            return;
    }
    // Conflicting plug-ins are disabled only when the setting asks for it. FinishAll re-enables
    // them under the same condition.
    if (m_settings.disableTempConPI && m_seams.disableConflictingPlugIns)
        m_seams.disableConflictingPlugIns();

    m_startupComplete = true;
    // Events processed here already see m_startupComplete as true, so a hand-over arriving now is
    // handled at once instead of queued.
    QCoreApplication::processEvents();
    setCommandsEnabled(true);
    unsetCursor();
    qCInfo(lcStartup, "deferred start-up complete after %lld ms", msSinceProcessStart());

    // A held plug-in command wins over the command line, and only the first argument is used. With
    // the arguments a.mid and b.mid, only a.mid is handled, at position 1.
    if (!m_pendingPlugInCommand.isEmpty()) {
        const QString command = m_pendingPlugInCommand;
        m_pendingPlugInCommand.clear();
        handleCommand(command, 1);
    } else if (!m_arguments.isEmpty()) {
        handleCommand(m_arguments.first(), 1);
    }
    // The queue is emptied before any queued command runs. Each command keeps the position it was
    // handed over with.
    const auto queued = std::exchange(m_queuedCommands, {});
    for (const auto &[text, position] : queued)
        handleCommand(text, position);

    // The plug-in manager and the scan question only appear on a start without arguments.
    if (m_arguments.isEmpty()) {
        if (m_firstRun && ManageNPI->isEnabled() && m_seams.openPlugInManagement)
            m_seams.openPlugInManagement();
        // The scan question is also skipped once any command has been handled, because
        // m_commandInProgress is never cleared in this file.
        if (Remindtoscan1->isChecked() && !m_settings.fullScanDone && !m_commandInProgress &&
            m_seams.startSystemScan) {
            const auto answer =
                showMessage(tr("Scan your system to find all MIDI files (recommended)?") +
                                QStringLiteral("\r\n"),
                            TMessageDialog::Type::Confirmation,
                            TMessageDialog::Yes | TMessageDialog::No | TMessageDialog::Help, 201);
            if (answer == TMessageDialog::Yes) {
                // The repaint draws the window after the dialog closes, before the scan starts.
                repaint();
                m_seams.startSystemScan();
            }
        }
    }
    emit startupFinished();
}

void TMasterFrm::handleCommand(const QString &text, int position)
{
    // The flag stays true from here on and only suppresses the start-up scan question.
    m_commandInProgress = true;
    const VerbCommand cmd = VerbCommand::parse(text);
    // Only well-formed, non-plug-in texts starting with '/' or 'Z' count as a possible folder.
    const bool folderToAdd =
        cmd.wellFormed && !cmd.plugIn &&
        (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('Z')));
    // A folder is handed whole to importFolder and nothing else runs. Without that hook the text
    // falls through to the file test, which a folder does not pass.
    if (folderToAdd && nativepath::isDir(cmd.filePath) && m_seams.importFolder) {
        m_seams.importFolder(cmd);
        return;
    }
    // A malformed text, or a path that is not an existing file, is dropped without a message.
    if (!cmd.wellFormed || !nativepath::isFile(cmd.filePath))
        return;
    qCInfo(lcCommands).noquote() << QStringLiteral("command %1: %2").arg(position).arg(text);

    // Without a library (no titleForCommand hook) a command finds no title and is dropped.
    if (!m_seams.titleForCommand)
        return;
    // An empty result means no library title matches the file.
    const std::optional<qint32> key = m_seams.titleForCommand(cmd);
    if (!key) {
        // Only plug-in commands report a failed lookup, by posting kShowBadFileBitmap to the
        // receiver window, and only if that window is found.
        if (cmd.plugIn) {
            if (const auto receiver = MessageBus::findWindow(App::kPlugInReceiverClass)) {
                BusMessage bad;
                bad.name = App::kShowBadFileBitmap;
                MessageBus::post(*receiver, bad);
            }
        }
        return;
    }
    switch (cmd.action) {
    case VerbCommand::Action::Play:
        if (m_seams.playTitle)
            m_seams.playTitle(*key, cmd.plugIn);
        break;
    case VerbCommand::Action::Mail:
        if (m_seams.mailTitle)
            m_seams.mailTitle(*key);
        break;
    case VerbCommand::Action::AddOnly:
        if (m_seams.refreshListings)
            m_seams.refreshListings();
        break;
    }
}

qint64 TMasterFrm::WndProc(const BusMessage &msg)
{
    // Hand-overs are matched by message number and the other messages by name. A refused hand-over
    // returns kHandOverRefusedClosing, and every other case returns 0.
    if (msg.number == App::kCommandHandOver) {
        if (m_closing || m_closed)
            return App::kHandOverRefusedClosing;
        commandHandOver(msg);
    } else if (msg.number == App::kPlugInHandOver) {
        plugInHandOver(msg);
    } else if (msg.name == App::kBringToFront) {
        bringToFront();
    } else if (msg.name == App::kTrackBarSetPos) {
        if (m_seams.setPlayPosition)
            m_seams.setPlayPosition(int(msg.wParam));
    } else if (msg.name == App::kShowMixerWindow) {
        if (m_seams.showMixerWindow)
            m_seams.showMixerWindow();
    }
    return 0;
}

void TMasterFrm::commandHandOver(const BusMessage &msg)
{
    // Restores a minimized window and shows it before the commands arrive.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    const std::optional<HandedOver> handed = readHandOver(msg);
    // An unreadable hand-over yields no lines, so the window is still shown but nothing runs.
    const QStringList lines = handed ? handed->arguments : QStringList();
    qCInfo(lcCommands, "hand-over from another start: window restored, %d command(s)",
           int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        // Positions continue from firstPosition. With firstPosition 3 and two lines, the lines
        // become commands 3 and 4.
        const int position = handed->firstPosition + i;
        if (m_startupComplete)
            handleCommand(lines[i], position);
        else
            m_queuedCommands.append({lines[i], position});
    }
}

void TMasterFrm::plugInHandOver(const BusMessage &msg)
{
    if (!msg.hasAtom)
        return;
    // A new plug-in command replaces one not yet handled.
    m_pendingPlugInCommand = msg.atomText;
    // After start-up it runs 200 ms later from NavPITimer. Before that, Timer2Timer picks it up.
    if (m_startupComplete)
        NavPITimer.start();
}

void TMasterFrm::NavPITimerTimer()
{
    NavPITimer.stop();
    // The command is taken out and the member cleared before handling, so a later arrival starts
    // fresh.
    const QString command = std::exchange(m_pendingPlugInCommand, QString());
    handleCommand(command, 1);
}

void TMasterFrm::bringToFront()
{
    // The splash is closed first so it cannot cover the restored window.
    if (m_splash)
        m_splash->close();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}

void TMasterFrm::setCommandsEnabled(bool enabled)
{
    // Only the menu bar, the transport row and the command row are switched. The album and
    // category panels keep their own state.
    menuBar()->setEnabled(enabled);
    TransportPanel->setEnabled(enabled);
    CommandPanel->setEnabled(enabled);
}

void TMasterFrm::resetItemClick(QAction *item)
{
    // The clicked item ends up checked even if the click has just unchecked it, so exactly one of
    // the five is always checked.
    for (QAction *a : {GMGS1, GSGM1, GM1, GS1, None1})
        a->setChecked(a == item);
}

void TMasterFrm::Hintlevel1Click()
{
    m_hints->setShowHints(Hintlevel1->isChecked());
}

void TMasterFrm::About1Click()
{
    showMessage(App::kTitle + ' ' + App::kVersion + QStringLiteral("\n\n") +
                    tr("A MIDI music library manager and jukebox."),
                TMessageDialog::Type::Information, TMessageDialog::Ok);
}

TMessageDialog::Button TMasterFrm::showMessage(const QString &text, TMessageDialog::Type type,
                                               TMessageDialog::Buttons buttons, int helpContext)
{
    // A forced close alone still shows dialogs. Only once closing has begun is the user bypassed.
    if (m_forcedClose && (m_closing || m_closed)) {
        std::fprintf(stderr, "Tunevarium: %s\n", qPrintable(text));
        // Walks the bits up to Quit and returns the set button with the lowest bit value. If none
        // of them is set, it returns Ok.
        for (int bit = 1; bit <= TMessageDialog::Quit; bit <<= 1) {
            if (buttons.testFlag(TMessageDialog::Button(bit)))
                return TMessageDialog::Button(bit);
        }
        return TMessageDialog::Ok;
    }
    return TMessageDialog::show(this, text, type, buttons, helpContext);
}

void TMasterFrm::setStatusText(int panel, const QString &text)
{
    // A panel index other than 0 or 1 is ignored.
    if (panel >= 0 && panel < 2)
        m_statusPanels[panel]->setText(text);
}

QString TMasterFrm::statusText(int panel) const
{
    return panel >= 0 && panel < 2 ? m_statusPanels[panel]->text() : QString();
}

bool TMasterFrm::event(QEvent *event)
{
    // Status tips are always consumed, so QMainWindow's default handling never shows them. They
    // reach panel 0 only while this window is active and not closing.
    if (event->type() == QEvent::StatusTip) {
        if (isActiveWindow() && !m_closing)
            setStatusText(0, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMasterFrm::sessionEnding()
{
    // No questions from now on, and the settings are safe before the session manager may end
    // the process; the close itself follows when the session quits the program.
    m_forcedClose = true;
    // A write failure is only printed, since no dialog can be shown while the session ends.
    // FinishAll writes the settings again at the actual close.
    try {
        writeSettings();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Tunevarium: %s\n", e.what());
    }
}

void TMasterFrm::forceClose()
{
    // The flag is set even if a close is already running, so any later question is answered
    // without a dialog.
    m_forcedClose = true;
    if (m_closing || m_closed)
        return;
    // A dialog waiting for an answer would hold the shutdown up: it is answered as closed,
    // and the close runs once the dialogs' loops have returned.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        // If a modal widget neither rejects nor closes, the loop stops, to avoid spinning forever.
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    // The close is posted for later, so it runs after the rejected dialogs' own event loops have
    // returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TMasterFrm::closeEvent(QCloseEvent *event)
{
    // A close arriving after FormClose has finished is simply accepted.
    if (m_closed) {
        event->accept();
        return;
    }
    // A close already under way, or a refusal from the user, leaves the window open.
    if (m_closing || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // Quitting right after FormClose means the aboutToQuit handler finds m_closed set and does
    // nothing more.
    QCoreApplication::quit();
}

bool TMasterFrm::FormCloseQuery()
{
    // Asks only when the setting is on and the close is not forced.
    if (!Confirmbeforeexit1->isChecked() || m_forcedClose)
        return true;
    return showMessage(tr("Are you sure you want to exit Tunevarium?"),
                       TMessageDialog::Type::Confirmation,
                       TMessageDialog::Yes | TMessageDialog::No) == TMessageDialog::Yes;
}

void TMasterFrm::FormClose()
{
    // m_closing is set first, so WndProc refuses hand-overs and status tips stop from this point.
    m_closing = true;
    Timer1.stop();
    if (m_seams.hideProgramViewer)
        m_seams.hideProgramViewer();
    repaint();
    // Subsystems can read this through cancelFlag() to abandon long work.
    m_cancel = true;
    setCommandsEnabled(false);
    setCursor(Qt::WaitCursor);
    // Playback stops before albums, categories and the database are saved and closed.
    for (const auto &step : {m_seams.stopSequencer, m_seams.clearPendingLoop, m_seams.saveAlbums,
                             m_seams.saveCategories, m_seams.closeDatabase}) {
        if (step)
            step();
    }
    // closeMail tells whether mail was open. If so, the close waits 1.5 s, blocking, after the
    // status text is set.
    const bool mailExisted = m_seams.closeMail && m_seams.closeMail();
    FinishAll();
    QCoreApplication::processEvents();
    unsetCursor();
    setStatusText(0, tr("Closing down . . . ."));
    if (mailExisted)
        QThread::msleep(1500);
    if (m_splash)
        m_splash->close();
    // Unpublishing stops other starts from finding this window on the bus.
    if (m_bus)
        m_bus->unpublish();
    m_closed = true;
}

void TMasterFrm::writeSettings()
{
    if (m_settingsFileState == SettingsFileState::Damaged ||
        m_settingsFileState == SettingsFileState::Unreadable) {
        // An empty result from setSettingsFileAside means the damaged file could not be moved. The
        // write is then refused with SettingsWriteError.
        if (setSettingsFileAside(m_settingsPath).isEmpty())
            throw SettingsWriteError("The damaged settings file " + m_settingsPath.toStdString() +
                                     " cannot be replaced");
        // The state becomes Missing, so a later write does not try to set the file aside again.
        m_settingsFileState = SettingsFileState::Missing;
    }
    IniFile ini(m_settingsPath);
    Settings::markInitialized(ini);
    currentSettings().write(ini,
                            isMaximized() ? Settings::Geometry::Keep : Settings::Geometry::Write);
}

void TMasterFrm::FinishAll()
{
    Timer1.stop();
    Timer2.stop();
    QDir::setCurrent(m_folders.programFolder);
    // Each step has its own try block, so a failure in one still lets the later steps run. During
    // a forced close the messages go to standard error.
    try {
        writeSettings();
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("FinishAll1: ") + QString::fromStdString(e.what()),
                    TMessageDialog::Type::Error, TMessageDialog::Ok);
    }
    try {
        if (m_seams.freePlayProgram)
            m_seams.freePlayProgram();
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("FinishAll2: ") + QString::fromStdString(e.what()),
                    TMessageDialog::Type::Error, TMessageDialog::Ok);
    }
    try {
        // The play file is removed only if it exists. A failed removal is reported with the file
        // error text.
        QFile playFile(internalPlayFile());
        if (playFile.exists() && !playFile.remove())
            throw std::runtime_error("Cannot delete " + internalPlayFile().toStdString() + ": " +
                                     playFile.errorString().toStdString());
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("FinishAll3: ") + QString::fromStdString(e.what()),
                    TMessageDialog::Type::Error, TMessageDialog::Ok);
    }
    QWhatsThis::leaveWhatsThisMode();
    // This pairs with the conditional disable in Timer2Timer.
    if (m_settings.disableTempConPI && m_seams.reenablePlugIns)
        m_seams.reenablePlugIns();
}

TSplashFrm *TMasterFrm::splash() const
{
    // Returns null once the splash has been deleted, because m_splash is a QPointer.
    return m_splash;
}
