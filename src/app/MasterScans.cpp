/*
 * Runs the ways MIDI files are found on disk and brought into the library: a drive scan from its
 * dialog, a scan of every fixed mount, picking files in the load dialog, and folders dropped on
 * the main window or handed over by command. Each way collects file paths with a TFolderWalk and
 * passes them to a TScanImport, or, for loaded files, straight to the import pipeline, pumping
 * events so the windows repaint and Stop can be pressed mid-run. setBusy brackets the scans and
 * folder imports: it disables the command row, transport and menus after saving their enabled
 * states, and while busy the handlers and the drop filter refuse new work. The constructor wires
 * the dialogs' callbacks and the seam hooks, then filters the main window's events for drops.
 */
#include "MasterScans.h"

#include "AppLog.h"
#include "EventPump.h"
#include "MasterAcquisition.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "VerbCommand.h"
#include "acquisition/FolderWalk.h"
#include "acquisition/ScanImport.h"
#include "acquisition/ScanRules.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "platform/NativePath.h"
#include "ui/Hint.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDate>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

namespace {

// Builds one command-row button with a standard style icon and its text beside it; the hint text
// goes to setHint as given.
QToolButton *commandButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon,
                           const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setHint(b, hint);
    return b;
}

// Answers the local paths among the dragged URLs, in the drag's order; a null mime or one without
// URLs gives an empty list, and URLs that are not local files are skipped.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        // The path's own bytes: toLocalFile() would lose a name that is not UTF-8.
        if (url.isLocalFile())
            paths << nativepath::fromNative(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return paths;
}

// True when at least one path is a directory; an empty list gives false, which leaves the drop to
// the main window.
bool anyFolder(const QStringList &paths)
{
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString &p) { return nativepath::isDir(p); });
}

} // namespace

MasterScans::MasterScans(TMasterFrm &master, MasterLibrary &library, MasterAcquisition &acquisition)
    : m_master(master), m_library(library), m_acquisition(acquisition), m_driveScan(&master),
      m_scanStatus(&master), m_getLocal(&master), m_hooks(master.seams())
{
    // Controls come first so the buttons and menu items exist before any callback below can reach
    // them.
    createControls();
    const auto inform = [this](const QString &text) {
        m_master.showMessage(text, TMessageDialog::Type::Information, TMessageDialog::Ok);
    };
    // Answers true only when the user picks Ok; Cancel or closing the dialog answers false.
    const auto askNotReady = [this](const QString &text) {
        return m_master.showMessage(text, TMessageDialog::Type::Warning,
                                    TMessageDialog::Ok | TMessageDialog::Cancel) ==
               TMessageDialog::Ok;
    };
    m_driveScan.setMessages(inform, askNotReady);
    m_driveScan.setScan([this](const DriveScanRequest &r) { ImportScannedFolder(r); });
    m_scanStatus.setScan([this](bool duplicates) { ImportSystemScan(duplicates); });
    m_getLocal.setAskNotReady(askNotReady);
    m_getLocal.setHomeFolder(master.programFolder());
    m_getLocal.setResolve([this](const TGetLocalF::Choice &c) { resolveLoadChoice(c); });

    // Registered through m_hooks, which clears them when this object goes; a command hand-over
    // imports its single path into the command's category name.
    m_hooks.set(&MasterSeams::startSystemScan, [this] { ScansystemforMIDIfiles1Click(); });
    m_hooks.set(&MasterSeams::importFolder, [this](const VerbCommand &command) {
        importFolders({command.filePath}, command.categoryName, HandOver::Command);
    });
    // The filter sees the main window's drag and drop events; the destructor removes it so no
    // event reaches this object after it is gone.
    master.installEventFilter(this);
}

MasterScans::~MasterScans()
{
    m_master.removeEventFilter(this);
}

void MasterScans::createControls()
{
    // The buttons live in the main window's command panel; if that panel's layout is not a box
    // layout the group is created but placed in no layout.
    QWidget *row = m_master.CommandPanel;
    LoadPanel = commandButton(row, "LoadPanel", QStyle::SP_DialogOpenButton, tr("Load"),
                              QStringLiteral("Load|Load MIDI files from disk"));
    DrivePanel = commandButton(row, "DrivePanel", QStyle::SP_DriveHDIcon, tr("Scan drive"),
                               QStringLiteral("Scan drive|Scan a drive for MIDI files"));
    SystemPanel = commandButton(row, "SystemPanel", QStyle::SP_ComputerIcon, tr("Scan system"),
                                QStringLiteral("Scan system|Scan system for MIDI files"));
    // The three stand at the right end, 5 pixels apart, SystemPanel at the row's 7-pixel margin.
    auto *group = new QWidget(row);
    group->setObjectName(QStringLiteral("ScanButtons"));
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(5);
    // Reparenting moves each button out of the row into the group, so only the group sits in the
    // row's layout.
    for (QToolButton *b : {LoadPanel, DrivePanel, SystemPanel}) {
        b->setParent(group);
        groupLayout->addWidget(b);
    }
    if (auto *layout = qobject_cast<QBoxLayout *>(row->layout()))
        layout->addWidget(group);
    connect(LoadPanel, &QToolButton::clicked, this, &MasterScans::GetLocal2Click);
    connect(DrivePanel, &QToolButton::clicked, this, &MasterScans::ScanadriveforMIDIfiles1Click);
    connect(SystemPanel, &QToolButton::clicked, this, &MasterScans::ScansystemforMIDIfiles1Click);

    QMenu *file = m_master.File1;
    // The three items go ahead of the first existing File item, followed by a separator; on an
    // empty menu value(0) is null, and inserting before null appends at the end.
    QAction *first = file->actions().value(0);
    GetLocal2 = new QAction(tr("&Load MIDI files..."), file);
    GetLocal2->setObjectName(QStringLiteral("GetLocal2"));
    ScanadriveforMIDIfiles1 = new QAction(tr("Scan a &drive for MIDI files..."), file);
    ScanadriveforMIDIfiles1->setObjectName(QStringLiteral("ScanadriveforMIDIfiles1"));
    ScansystemforMIDIfiles1 = new QAction(tr("Scan &system for MIDI files..."), file);
    ScansystemforMIDIfiles1->setObjectName(QStringLiteral("ScansystemforMIDIfiles1"));
    file->insertActions(first, {GetLocal2, ScanadriveforMIDIfiles1, ScansystemforMIDIfiles1});
    file->insertSeparator(first);
    connect(GetLocal2, &QAction::triggered, this, &MasterScans::GetLocal2Click);
    connect(ScanadriveforMIDIfiles1, &QAction::triggered, this,
            &MasterScans::ScanadriveforMIDIfiles1Click);
    connect(ScansystemforMIDIfiles1, &QAction::triggered, this,
            &MasterScans::ScansystemforMIDIfiles1Click);

    FolderStop = new QPushButton(tr("Stop"), m_master.statusBar());
    FolderStop->setObjectName(QStringLiteral("FolderStop"));
    FolderStop->hide();
    m_master.statusBar()->addPermanentWidget(FolderStop);
    // Stop only sets the flag; importFolders hands this same flag to its walk and import.
    connect(FolderStop, &QPushButton::clicked, this, [this] { m_stopFolders = true; });
}

void MasterScans::pump()
{
    // Every long loop here yields through this one call.
    pumpEventsNowAndThen();
}

void MasterScans::setBusy(bool busy)
{
    // A repeated call with the same state does nothing, so the saved states are not overwritten
    // and override cursors are not stacked.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_enabledBefore.clear();
        // Widgets and menu-bar actions are both disabled; each one's state is saved first so
        // setBusy(false) restores it rather than enabling everything.
        QList<QObject *> controls{m_master.CommandPanel, m_master.TrackBar1, m_master.Back,
                                  m_master.PlayNext};
        for (QMenu *menu : {m_master.File1, m_master.View1, m_master.Album1, m_master.Categories1,
                            m_master.Title1, m_master.Help1})
            controls << menu->menuAction();
        for (QObject *control : controls) {
            if (auto *w = qobject_cast<QWidget *>(control)) {
                m_enabledBefore.append({w, w->isEnabled()});
                w->setEnabled(false);
            } else if (auto *a = qobject_cast<QAction *>(control)) {
                m_enabledBefore.append({a, a->isEnabled()});
                a->setEnabled(false);
            }
        }
        // Paired with restoreOverrideCursor in the other branch; the guard above keeps pushes and
        // pops balanced.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        // The transport buttons come back as they were: they follow play, which a scan leaves.
        for (const auto &[control, enabled] : std::as_const(m_enabledBefore)) {
            if (auto *w = qobject_cast<QWidget *>(control))
                w->setEnabled(enabled);
            else if (auto *a = qobject_cast<QAction *>(control))
                a->setEnabled(enabled);
        }
        m_enabledBefore.clear();
        QApplication::restoreOverrideCursor();
    }
}

void MasterScans::showError(const QString &text)
{
    m_master.showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
}

// Performer names for the dialogs' artist lists, with keys filled by ScanRules when asked; without
// a performer list the answer is empty and keys is left untouched.
QStringList MasterScans::artistNames(QList<int> *keys) const
{
    TPerfList *performers = m_library.DMM2().performerList();
    return performers ? ScanRules::artistDisplayNames(*performers, keys) : QStringList();
}

// The library's category names, with their ids copied into keys when asked; resolveLoadChoice
// indexes the keys by the position of the name chosen in the dialog.
QStringList MasterScans::categoryNames(QList<int> *keys) const
{
    QStringList names;
    QList<int> ids;
    m_library.categories().fillNameLists(names, ids);
    if (keys)
        *keys = ids;
    return names;
}

void MasterScans::ScanadriveforMIDIfiles1Click()
{
    // Ignored while a scan or folder import runs; otherwise the choices are refilled each time so
    // new categories and artists show.
    if (m_busy)
        return;
    m_driveScan.setChoices(artistNames(), categoryNames());
    m_driveScan.adjustSize();
    screenfit::centreOver(&m_driveScan, &m_master);
    m_driveScan.exec();
}

void MasterScans::ScansystemforMIDIfiles1Click()
{
    if (m_busy)
        return;
    screenfit::centreOver(&m_scanStatus, &m_master);
    m_scanStatus.exec();
}

void MasterScans::ImportScannedFolder(const DriveScanRequest &request)
{
    TDriveScanFrm &w = m_driveScan;
    // The phase is set before going busy so the dialog shows the walk; a missing directory is
    // reported and busy is left again at once.
    w.setPhase(TDriveScanFrm::Phase::Walking);
    setBusy(true);
    if (!nativepath::isDir(request.directory)) {
        showError(QStringLiteral("Could not find directory: ") + request.directory);
        setBusy(false);
        return;
    }
    ScanImportJob job;
    // The walk reports found files and scanned directories to the dialog and pumps events, so
    // StopScan set from the dialog can end it.
    TFolderWalk walk(WalkMask::Midi, w.StopScan,
                     {[&w](const QString &, int found) { w.showFiles(found); },
                      [&w](int scanned) { w.showDirectories(scanned); }, [this] { pump(); }});
    walk.walk(request.directory, job.files); // CollectFiles
    // When nothing was found there is no import and no refresh of the category views.
    if (!job.files.isEmpty()) {
        w.setPhase(TDriveScanFrm::Phase::Importing);
        job.categoryName = request.category;
        job.lastName = request.artist.last;
        job.firstName = request.artist.first;
        job.duplicates = request.checkDuplicates ? DuplicateCheck::On : DuplicateCheck::Off;
        TScanImport::Callbacks callbacks;
        // The range is 0 to count and file i sets i + 1, so the bar is full once the last file is
        // done.
        callbacks.started = [&w](int count) { w.ExtProgressBar1->setRange(0, count); };
        callbacks.fileDone = [&w](int i, const QString &, const QString &) {
            w.ExtProgressBar1->setValue(i + 1);
        };
        callbacks.error = [this](const QString &text) { showError(text); };
        callbacks.pump = [this] { pump(); };
        // StopImport from the dialog can end the import between files; the category views are
        // refreshed after the import either way.
        TScanImport import(m_acquisition.pipeline(), m_library.categories(), m_library.DMM2());
        import.run(job, w.StopImport, callbacks);
        m_master.repaint();
        m_acquisition.refreshCategoryViews();
    }
    setBusy(false);
}

void MasterScans::ScanOneDrive(TFolderWalk &walk, const MountPoint &drive, QStringList &list)
{
    TScanStatus &s = m_scanStatus;
    // A drive is skipped once StopScan is set, leaving its row text as it was.
    if (s.StopScan)
        return;
    // One walk serves every drive, so its counters are reset before each one.
    walk.resetCounters();
    s.setRowText(s.rowIndex, TScanStatus::Action, tr("In process"));
    walk.walk(drive.path, list);
    s.setRowText(s.rowIndex, TScanStatus::Action, tr("Done"));
}

void MasterScans::ScanAllFixedDrives(QStringList &list)
{
    TScanStatus &s = m_scanStatus;
    // m_fixedMounts, when set, replaces the mount table as the source of drives.
    const QList<MountPoint> drives =
        m_fixedMounts ? m_fixedMounts() : MountTable::fixedMounts(MountTable::read());
    // All rows are added before any walking, so row i belongs to drives[i] as rowIndex advances
    // below.
    for (const MountPoint &drive : drives)
        s.addDriveRow(drive.path,
                      tr("Fixed") + QStringLiteral(" (") + drive.fsType + QLatin1Char(')'));
    // The callbacks write into the current row, s.rowIndex; the total shows the size of list,
    // which grows across all drives.
    TFolderWalk walk(WalkMask::Midi, s.StopScan,
                     {[&s, &list](const QString &, int found) {
                          s.setRowText(s.rowIndex, TScanStatus::Files, QString::number(found));
                          s.showTotal(int(list.size()));
                      },
                      [&s](int scanned) {
                          s.setRowText(s.rowIndex, TScanStatus::Directories,
                                       QString::number(scanned));
                      },
                      [this] { pump(); }});
    for (const MountPoint &drive : drives) {
        ScanOneDrive(walk, drive, list);
        // rowIndex moves on for a skipped drive too, keeping rows and drives aligned.
        ++s.rowIndex;
    }
}

void MasterScans::ImportSystemScan(bool checkDuplicates)
{
    TScanStatus &s = m_scanStatus;
    s.setPhase(TScanStatus::Phase::Walking);
    setBusy(true);
    ScanImportJob job;
    ScanAllFixedDrives(job.files);
    // An empty result leaves without importing and without marking the full scan done.
    if (job.files.isEmpty()) {
        setBusy(false);
        return;
    }
    s.setPhase(TScanStatus::Phase::Importing);
    // The category is named from today's date and every file gets the fixed system-scan artist
    // with no first name.
    job.categoryName = ScanRules::fullScanCategory(QDate::currentDate());
    job.lastName = ScanRules::kSystemScanArtist;
    job.duplicates = checkDuplicates ? DuplicateCheck::On : DuplicateCheck::Off;
    TScanImport::Callbacks callbacks;
    callbacks.started = [&s](int count) { s.ExtProgressBar1->setRange(0, count); };
    callbacks.fileDone = [&s](int i, const QString &, const QString &) {
        s.ExtProgressBar1->setValue(i + 1);
    };
    callbacks.error = [this](const QString &text) { showError(text); };
    callbacks.pump = [this] { pump(); };
    TScanImport import(m_acquisition.pipeline(), m_library.categories(), m_library.DMM2());
    import.run(job, s.StopImport, callbacks);
    m_master.repaint();
    // Done even when stopped: the reminder has been answered.
    m_master.setFullScanDone();
    m_acquisition.refreshCategoryViews();
    setBusy(false);
}

void MasterScans::GetLocal2Click()
{
    // Also refused while the pipeline is still importing, since this path feeds the pipeline
    // directly and does not go busy.
    if (m_busy || m_acquisition.pipeline().isRunning())
        return;
    m_getLocal.setChoices(artistNames(), categoryNames());
    // Centred over the main window, kept on the screen with 30 pixels free at the bottom.
    m_getLocal.adjustSize();
    const QRect main = m_master.geometry();
    int left = main.left() + (main.width() - m_getLocal.width()) / 2;
    int top = main.top() + (main.height() - m_getLocal.height()) / 2;
    const QRect area = screenfit::availableArea(&m_master);
    // Example: with the area's bottom at 1039 and a dialog 600 high, a top of 500 gives 1100 >
    // 1009, so top becomes 1039 - 30 - 600 = 409.
    if (top + m_getLocal.height() > area.bottom() - 30)
        top = area.bottom() - 30 - m_getLocal.height();
    screenfit::place(&m_getLocal, QPoint(left, top), m_getLocal.size(), &m_master);
    if (m_getLocal.exec() != QDialog::Accepted)
        return;
    const QStringList files = m_getLocal.chosenFiles();
    if (files.isEmpty())
        return;

    // Several files import silently and a single file interactively, so only a one-file load can
    // ask questions.
    const bool multiple = files.size() > 1;
    m_master.repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_master.setStatusText(0, QStringLiteral("Importing files..."));
    QProgressBar *bar = m_master.progressBar();
    // Range 0 to count - 1 with value i set before file i, so the bar reaches its end as the last
    // file starts; one file gives 0 to 0.
    bar->setRange(0, int(files.size()) - 1);
    bar->setValue(0);
    bar->show();
    // Only the first four menu-bar menus are disabled here, by hand, as this path does not use
    // setBusy.
    const QList<QAction *> menus = m_master.menuBar()->actions().mid(0, 4);
    for (QAction *menu : menus)
        menu->setEnabled(false);
    TImportPipeline &pipeline = m_acquisition.pipeline();
    const DuplicateCheck duplicates =
        m_getLocal.DupCheck->isChecked() ? DuplicateCheck::On : DuplicateCheck::Off;
    // The main window's cancel flag stops the loop before the next file; PendingTitle is set to
    // the file's name and passed with each import.
    for (int i = 0; i < files.size() && !m_master.cancelFlag(); ++i) {
        bar->setValue(i);
        pipeline.PendingTitle = storedText(QFileInfo(files[i]).fileName());
        pipeline.ImportFile(files[i], pipeline.PendingTitle, QString(), QString(),
                            storedText(files[i]),
                            multiple ? ImportMode::Silent : ImportMode::Interactive, duplicates);
        pump();
    }
    // After a cancel the views are not refreshed and the chosen files stay in the dialog.
    if (!m_master.cancelFlag()) {
        // A single file refreshes the views only when its path contains .ZIP in any letter case.
        if (multiple || files.first().contains(QLatin1String(".ZIP"), Qt::CaseInsensitive))
            m_acquisition.refreshCategoryViews();
        m_getLocal.clearChosen();
    }
    m_master.setStatusText(0, QStringLiteral("Done"));
    bar->setValue(0);
    bar->hide();
    QApplication::restoreOverrideCursor();
    if (!m_master.cancelFlag()) {
        for (QAction *menu : menus)
            menu->setEnabled(true);
    }
}

void MasterScans::resolveLoadChoice(const TGetLocalF::Choice &choice)
{
    // Turns the load dialog's choice into ids for the pipeline's next import: an index inside the
    // key list picks an existing entry, otherwise the typed text is looked up or created. Example:
    // categoryIndex 2 with five keys takes categoryKeys[2], while -1 falls to
    // getOrCreate(categoryText).
    TImportPipeline &pipeline = m_acquisition.pipeline();
    QList<int> categoryKeys;
    categoryNames(&categoryKeys);
    const int category = choice.categoryIndex >= 0 && choice.categoryIndex < categoryKeys.size()
                             ? categoryKeys[choice.categoryIndex]
                             : m_library.categories().getOrCreate(choice.categoryText);
    QList<int> artistKeys;
    artistNames(&artistKeys);
    // Stays 0 when the index is out of range and there is no performer list.
    int artist = 0;
    if (choice.artistIndex >= 0 && choice.artistIndex < artistKeys.size()) {
        artist = artistKeys[choice.artistIndex];
    } else if (TPerfList *performers = m_library.DMM2().performerList()) {
        QString last;
        QString first;
        // The typed text is split into last and first names; getOrCreate takes them first name
        // first.
        SplitArtistName(choice.artistText, last, first);
        artist = performers->getOrCreate(first, last);
    }
    // Cleared here; GetLocal2Click sets it again for each file it imports.
    pipeline.PendingTitle.clear();
    pipeline.PendingCategoryId = category;
    pipeline.PendingArtistId = artist;
}

void MasterScans::importFolders(const QStringList &paths, const QString &category, HandOver from)
{
    // Refused while busy or while the pipeline imports, so a command or queued drop that arrives
    // then does nothing.
    if (m_busy || m_acquisition.pipeline().isRunning())
        return;
    setBusy(true);
    QElapsedTimer timer;
    timer.start();
    // Cleared at each start, since Stop and a cancel leave it set.
    m_stopFolders = false;
    QProgressBar *bar = m_master.progressBar();
    m_master.setStatusText(0, from == HandOver::Drop
                                  ? QStringLiteral("Importing drag/drop files...")
                                  : QStringLiteral("Importing files..."));
    FolderStop->show();
    // Each pump also copies the main window's cancel flag into m_stopFolders, so either Stop or
    // cancel ends the walk and the import.
    const auto pumpAndWatch = [this] {
        pump();
        if (m_master.cancelFlag())
            m_stopFolders = true;
    };
    ScanImportJob job;
    // Only the pump callback is given, so no counts are shown while walking; archives are
    // collected along with MIDI files.
    TFolderWalk walk(WalkMask::MidiAndZip, m_stopFolders, {{}, {}, pumpAndWatch});
    for (const QString &path : paths) {
        // Each path is made absolute; directories are walked, files are added as they are, and
        // paths that are neither are ignored.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (nativepath::isDir(absolute))
            walk.walk(absolute, job.files);
        else if (nativepath::isFile(absolute))
            job.files << absolute;
    }
    // An empty category falls back to Categories::kWindowsDefault; the artist is always the
    // unknown one and duplicates are not checked.
    job.categoryName = category.isEmpty() ? Categories::kWindowsDefault : category;
    job.lastName = kUnknownArtist;
    job.duplicates = DuplicateCheck::Off;
    job.names = ScanImportJob::Names::EveryFile;
    // Dropped files take their title from the name before its first dot, command files from the
    // whole file name.
    job.title = from == HandOver::Drop ? ScanImportJob::Title::BeforeFirstDot
                                       : ScanImportJob::Title::FileName;
    TScanImport::Callbacks callbacks;
    callbacks.started = [bar](int count) {
        // max keeps the range valid for zero files: 0 gives 0 to 0 rather than 0 to -1.
        bar->setRange(0, std::max(count - 1, 0));
        bar->setValue(0);
        bar->show();
    };
    callbacks.fileDone = [bar](int i, const QString &, const QString &) { bar->setValue(i); };
    callbacks.error = [this](const QString &text) { showError(text); };
    callbacks.pump = pumpAndWatch;
    TScanImport import(m_acquisition.pipeline(), m_library.categories(), m_library.DMM2());
    // A stop during the walk skips the import, but the views are still refreshed and the controls
    // restored.
    if (!m_stopFolders)
        import.run(job, m_stopFolders, callbacks);
    m_acquisition.refreshCategoryViews();
    FolderStop->hide();
    bar->hide();
    setBusy(false);
    m_master.setStatusText(0, QStringLiteral("Done"));
    qCInfo(lcCommands, "folder import: %d file(s) in %lld ms", int(job.files.size()),
           timer.elapsed());
}

bool MasterScans::eventFilter(QObject *watched, QEvent *event)
{
    // Only the main window's events are handled here; others pass to the base filter.
    if (watched != &m_master)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Nothing comes in while a scan works.
        if (m_busy) {
            // Drag events are swallowed while busy, so the window offers no drop target.
            static_cast<QDragMoveEvent *>(event)->ignore();
            return true;
        }
        return false;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (m_busy) {
            drop->ignore();
            return true;
        }
        // The drop is taken only when a path is a folder, start-up is complete and the pipeline is
        // idle; otherwise false leaves it to the main window.
        const QStringList paths = localPaths(drop->mimeData());
        if (!anyFolder(paths) || !m_master.startupComplete() ||
            m_acquisition.pipeline().isRunning())
            return false; // plain files are the acquisition's
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        QString category;
        // The category is the active tab's caption, trimmed; without that hook it stays empty and
        // importFolders uses its default.
        if (m_master.seams().activeCategoryCaption)
            category = m_master.seams().activeCategoryCaption().trimmed();
        // The file manager waits for the drop to finish; the import runs once it has.
        QMetaObject::invokeMethod(
            this, [this, paths, category] { importFolders(paths, category, HandOver::Drop); },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
