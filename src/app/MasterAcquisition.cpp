/*
 * Connects the import pipeline to the main window. It is the pipeline's host: it answers the
 * pipeline's questions with the main window's message dialog, and it drives the cursor and the
 * archive window. It also sets hooks on the main window's seams for command titles and dropped
 * files. File drops reach it through an event filter on the window and, after start-up, on the
 * buttons that take drops. The filter checks droppedFiles and queues importDroppedFiles. While a
 * drop import runs, setBusy disables the menus and the command panel and droppedFiles answers
 * nothing, so a second drop is refused.
 */
#include "MasterAcquisition.h"

#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "VerbCommand.h"
#include "platform/NativePath.h"
#include "ui/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

namespace {

// The local files a drag carries, in order; links to anything else are left out.
QStringList localFiles(const QMimeData *mime)
{
    // Stays empty when there is no mime data or it carries no URLs.
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // URLs that are not local files are skipped, and the remaining paths keep the drag's order.
    for (const QUrl &url : mime->urls()) {
        // The path's own bytes: toLocalFile() would lose a name that is not UTF-8.
        if (url.isLocalFile())
            paths << nativepath::fromNative(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return paths;
}

} // namespace

MasterAcquisition::MasterAcquisition(TMasterFrm &master, MasterLibrary &library)
    : m_master(master), m_library(library),
      m_pipeline(library.DMM2(), library.categories(), library.zip(), *this, master.programFolder(),
                 master.workFolders().tempZips),
      m_archiveForm(&master), m_hooks(master.seams())
{
    // The archive window's work imports an archive's members on this same pipeline, mapping the
    // job's flags to import and duplicate modes. The status text the import fills is the work's
    // result.
    m_archiveForm.setWork([this](const ArchiveJob &job) {
        QString status;
        m_pipeline.ImportArchiveMembers(
            job.path, job.silent ? ImportMode::Silent : ImportMode::Interactive, status,
            job.checkDuplicates ? DuplicateCheck::On : DuplicateCheck::Off);
        return status;
    });
    // Cancel only raises the pipeline's ArchiveCancelled flag; nothing is stopped here directly.
    m_archiveForm.setOnCancel([this] { m_pipeline.ArchiveCancelled = true; });
    // The library holds a plain pointer to the form, which the destructor clears again.
    library.setArchiveForm(&m_archiveForm);

    // The hooks route the main window's seams to this object. m_hooks is the last member, so it is
    // destroyed first and no hook outlives the members it calls.
    m_hooks.set(&MasterSeams::titleForCommand,
                [this](const VerbCommand &command) { return titleForCommand(command); });
    m_hooks.set(&MasterSeams::refreshListings, [this] { refreshCategoryViews(); });

    m_hooks.set(&MasterSeams::droppedFiles,
                [this](const QMimeData *mime) { return droppedFiles(mime); });
    m_hooks.set(&MasterSeams::importDroppedFiles,
                [this](const QStringList &paths) { return importDroppedFiles(paths); });

    // The window must accept drops and pass its drag events through this filter, or no file drop
    // on it would reach importDroppedFiles.
    master.setAcceptDrops(true);
    master.installEventFilter(this);
    // Every subsystem has made its buttons by then.
    connect(&master, &TMasterFrm::startupFinished, this, &MasterAcquisition::takeFilesOnButtons);
}

// Takes the filter off the window and off every button, then detaches the archive form from the
// library, which would otherwise keep a pointer to a destroyed form.
MasterAcquisition::~MasterAcquisition()
{
    m_master.removeEventFilter(this);
    for (QAbstractButton *button : m_master.findChildren<QAbstractButton *>())
        button->removeEventFilter(this);
    m_library.setArchiveForm(nullptr);
}

// Only buttons that accept drops when startupFinished fires get the filter.
void MasterAcquisition::takeFilesOnButtons()
{
    // Installed last, the filter sees file drags before the buttons' own drop handlers, which
    // take library drags only.
    for (QAbstractButton *button : m_master.findChildren<QAbstractButton *>())
        if (button->acceptDrops())
            button->installEventFilter(this);
}

std::optional<qint32> MasterAcquisition::titleForCommand(const VerbCommand &command)
{
    // findByOrigin fills key only when a title with this source text is stored.
    int key = 0;
    if (m_library.DMM2().store().findByOrigin(command.sourceText, key))
        return key;
    // Only a key that the import stored names the command's title, whatever the status says:
    // a cancel (the window closing) can stop the import after its checks with "OK" and no
    // title, and an archive whose members went in only in part still added titles.
    const qint32 before = m_pipeline.lastAddedKey();
    m_pipeline.ImportFile(command.filePath, command.titleName, command.categoryName, kUnknownArtist,
                          command.sourceText, ImportMode::Silent, DuplicateCheck::Off);
    // An unchanged last key means nothing was stored. For example, if it is 41 before and still 41
    // after, the answer is nullopt.
    if (m_pipeline.lastAddedKey() == before)
        return std::nullopt;
    // Whatever the command goes on to do, the listings show the new title at once.
    refreshCategoryViews();
    return m_pipeline.lastAddedKey();
}

QStringList MasterAcquisition::droppedFiles(const QMimeData *mime) const
{
    // An empty list is the answer for "not now". Callers and the filter cannot tell it apart from
    // a drag without local files.
    if (m_busy || m_pipeline.isRunning() || !m_master.startupComplete())
        return {};
    return localFiles(mime);
}

QStringList MasterAcquisition::importDroppedFiles(const QStringList &paths)
{
    // The cursor and the busy state come first, so the menus stay disabled through every refresh
    // in the loop.
    setHourglass(true);
    setBusy(true);
    QProgressBar *bar = m_master.progressBar();
    // With 3 paths the range is 0–2 and the bar reads 0, 1, 2 after each file. With no paths the
    // bar is left alone, though it is hidden at the end either way.
    if (!paths.isEmpty()) {
        m_master.setStatusText(0, QStringLiteral("Importing drag/drop files..."));
        bar->setRange(0, int(paths.size()) - 1);
        bar->setValue(0);
        bar->show();
    }
    // New titles are appended: those behind the records there were are this drop's.
    const TMyDB &store = m_library.DMM2().store();
    // Records are appended, so the positions after this count are the ones this drop adds.
    const int before = store.count();
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        // Anything that is not a regular file is skipped without advancing the bar, for example a
        // folder.
        if (!nativepath::isFile(paths[i]))
            continue;
        const QString name = storedText(info.fileName());
        // The title runs up to the first dot: "song.v2.mid" gives "song". A name without a dot
        // gives indexOf -1, and left(-1) keeps the whole name.
        const QString title = name.left(name.indexOf(QLatin1Char('.')));
        QString category;
        if (m_master.seams().activeCategoryCaption)
            category = m_master.seams().activeCategoryCaption().trimmed();
        // Falls back to the default category when the seam is unset or its caption is blank.
        if (category.isEmpty())
            category = Categories::kWindowsDefault;
        m_pipeline.ImportFile(info.absoluteFilePath(), title, category, kUnknownArtist,
                              storedText(info.absoluteFilePath()), ImportMode::Silent,
                              DuplicateCheck::Off);
        // Refreshing after each file lets the listings grow while the drop is still importing.
        refreshCategoryViews();
        bar->setValue(i);
    }
    QStringList keys;
    // Positions start at count+1. With 10 records before and 3 added, positions 11 to 13 are read,
    // and only live records give keys.
    for (int position = before + 1; position <= store.count(); ++position) {
        TitleRec rec;
        if (store.getRecordAt(position, rec) && rec.live)
            keys << QString::number(rec.titleKey);
    }
    // Undoes the set-up in reverse order.
    bar->hide();
    setBusy(false);
    setHourglass(false);
    m_master.setStatusText(0, QStringLiteral("Done"));
    return keys;
}

bool MasterAcquisition::eventFilter(QObject *watched, QEvent *event)
{
    // Only the main window and buttons are handled; other watched objects go to the default
    // filter.
    if (watched != &m_master && !qobject_cast<QAbstractButton *>(watched))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both event types.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!droppedFiles(drag->mimeData()).isEmpty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        // Library drags are the buttons' own.
        if (watched != &m_master)
            return false;
        // On the window, any other drag is refused and consumed.
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = droppedFiles(drop->mimeData());
        if (paths.isEmpty()) {
            if (watched != &m_master)
                return false;
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The file manager waits for the drop to finish; the import runs once it has.
        QMetaObject::invokeMethod(
            this, [this, paths] { importDroppedFiles(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void MasterAcquisition::setBusy(bool busy)
{
    // Repeated calls with the same state do nothing, so the saved enabled states are not
    // overwritten by the disabled ones.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // The prior states are kept, so a menu bar or panel that was already disabled stays
        // disabled afterwards.
        m_menusWereEnabled = m_master.menuBar()->isEnabled();
        m_commandsWereEnabled = m_master.CommandPanel->isEnabled();
        m_master.menuBar()->setEnabled(false);
        m_master.CommandPanel->setEnabled(false);
    } else {
        m_master.menuBar()->setEnabled(m_menusWereEnabled);
        m_master.CommandPanel->setEnabled(m_commandsWereEnabled);
    }
}

bool MasterAcquisition::cancelFlag() const
{
    return m_master.cancelFlag();
}

void MasterAcquisition::beep()
{
    QApplication::beep();
}

void MasterAcquisition::showInformation(const QString &text)
{
    m_master.showMessage(text, TMessageDialog::Type::Information, TMessageDialog::Ok);
}

void MasterAcquisition::showError(const QString &text)
{
    m_master.showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
}

ImportHost::Answer MasterAcquisition::askError(const QString &text)
{
    // Anything but Yes counts as No, including a dialog closed without a choice.
    return m_master.showMessage(text, TMessageDialog::Type::Error,
                                TMessageDialog::Yes | TMessageDialog::No) == TMessageDialog::Yes
               ? Answer::Yes
               : Answer::No;
}

ImportHost::Answer MasterAcquisition::askConfirmation(const QString &text)
{
    return m_master.showMessage(text, TMessageDialog::Type::Confirmation,
                                TMessageDialog::Yes | TMessageDialog::No) == TMessageDialog::Yes
               ? Answer::Yes
               : Answer::No;
}

void MasterAcquisition::repaintMain()
{
    m_master.repaint();
}

void MasterAcquisition::setHourglass(bool on)
{
    // Qt's override cursors stack, so each call with true needs one call with false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Prepares the form for the job, sizes it to 501 by 190, centres it over the main window and runs
// it modally. The answer is the form's result text once it closes.
std::optional<QString> MasterAcquisition::runArchiveWindow(const ArchiveJob &job)
{
    m_archiveForm.setUp(job);
    m_archiveForm.resize(501, 190);
    screenfit::centreOver(&m_archiveForm, &m_master);
    m_archiveForm.exec();
    return m_archiveForm.resultText();
}

bool MasterAcquisition::archiveWindowVisible() const
{
    return m_archiveForm.isVisible();
}

void MasterAcquisition::setArchiveExtractCaption(const QString &caption)
{
    // The repaint shows the new caption at once, rather than waiting for the event loop.
    m_archiveForm.GroupBox1->setTitle(caption);
    m_archiveForm.GroupBox1->repaint();
}

void MasterAcquisition::setArchiveMembersDone(int done)
{
    m_archiveForm.EPB2->setValue(done);
}

void MasterAcquisition::refreshCategoryViews()
{
    m_library.categories().finishAllGrids();
}
