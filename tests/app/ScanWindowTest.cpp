/*
 * Drives the composed main window's scan windows in the test process and checks the library titles
 * that result. It covers the drive scan, the system scan over fixed mounts, the load window fed by
 * drags, and folders dropped on the window or handed over as commands. start() writes a settings
 * file and composes the window with its acquisition and scan parts, and tree() builds a file tree
 * with makeScanTree. whileShown queues the answering code before the modal call blocks, so each
 * modal window is handled while it is up. A last test grabs each scan window and counts its
 * colours.
 */
#include "ComposedWindowTest.h"
#include "DialogAnswer.h"
#include "acquisition/ImportTestSupport.h"
#include "acquisition/ScanRules.h"
#include "acquisition/ScanTree.h"
#include "app/MasterAcquisition.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterScans.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The main window with its library, import pipeline and scans on a program folder of its own.
class ScanWindowTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first; this fixture only chooses the shutdown mode after it.
        ComposedWindowTest::SetUp();
        m_shutdown = Shutdown::Forced;
    }

    // The default settings turn the scan reminder off, so no question box blocks the start; the
    // reminder test passes RemindToScan=1 instead.
    void start(const QByteArray &ini = "[Setup]\r\nRemindToScan=0\r\n")
    {
        // Written before compose, so the window reads these settings when it is created.
        QFile settings(folder() + "Tunevarium.ini");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(ini);
        settings.close();
        compose(WindowPart::Acquisition | WindowPart::Scans);
        showAndWait(10000);
    }

    QString tree(const QString &name)
    {
        // Trees go in m_files, outside the program folder. Each one holds six files, of which
        // text.mid is not MIDI, so a full import adds five titles.
        const QString root = m_files.path() + "/" + name;
        QDir().mkpath(root);
        makeScanTree(root, smallSmf());
        return root;
    }
    // A small MIDI file at an absolute path.
    static void file(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(smallSmf());
    }
    // Origin paths of the live titles, in library order.
    QStringList origins()
    {
        QStringList out;
        for (const TitleRec &t : liveTitles())
            out << t.origin;
        return out;
    }

    // Runs `inside` once the modal window `opener` shows is up.
    void whileShown(const std::function<void()> &opener, const std::function<void()> &inside)
    {
        // The zero-delay timer fires once an event loop runs, which the modal window's own loop
        // provides. It must be queued before opener is called, because opener does not return
        // until the window closes.
        QTimer::singleShot(0, inside);
        opener();
    }

    // Fills the drive-scan window and presses "&Scan !".
    void driveScan(const QString &directory, const QString &artist, const QString &category,
                   const std::function<void(TDriveScanFrm &)> &before = {})
    {
        TDriveScanFrm &w = m_scans->driveScanForm();
        whileShown([this] { m_scans->ScanadriveforMIDIfiles1Click(); },
                   [&] {
                       // before runs first, so it sees the window as it opens, before any field is
                       // filled.
                       if (before)
                           before(w);
                       w.setDirectory(directory);
                       w.Artists->setEditText(artist);
                       w.Categories->setEditText(category);
                       w.OKBtn->click();
                   });
    }

    // A temporary folder of its own for the scanned trees.
    QTemporaryDir m_files;
};

QStringList sortedPaths(const QString &root, const QStringList &relative)
{
    QStringList out;
    for (const QString &r : relative)
        out << root + "/" + r;
    // Imports are expected in sorted full-path order, so the expected list is sorted the same way.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ScanWindowTest, DriveScanImportsInSortedOrderAndCountsFromZeroEveryTime)
{
    start();
    const QString root = tree("drive");
    QStringList counters;
    TDriveScanFrm &w = m_scans->driveScanForm();
    // Called as the window opens: the counters read 0/0, only OK is shown (not the stop button
    // BitBtn1), and both boxes hold their placeholders.
    driveScan(root, "Bach, Johann S.", "Baroque", [&](TDriveScanFrm &f) {
        counters << f.Edit1->text() + "/" + f.Edit2->text();
        EXPECT_TRUE(f.OKBtn->isVisible());
        EXPECT_FALSE(f.BitBtn1->isVisible());
        EXPECT_EQ(f.Artists->currentText(), ScanRules::kArtistPlaceholder);
        EXPECT_EQ(f.Categories->currentText(), ScanRules::kCategoryPlaceholder);
    });
    // The window closes by itself when the scan ends.
    EXPECT_FALSE(w.isVisible());
    counters << w.Edit1->text() + "/" + w.Edit2->text();
    // The tree is made again in an unused folder only to get its list of relative paths, which
    // match root's layout.
    QStringList expected = sortedPaths(root, makeScanTree(m_files.path() + "/unused", {}));
    expected.removeOne(root + "/text.mid"); // not a MIDI file: silently left out
    EXPECT_EQ(origins(), expected);
    for (const TitleRec &t : liveTitles()) {
        EXPECT_EQ(t.categoryName, "Baroque");
        // The artist typed as "Bach, Johann S." is stored as "Johann S. Bach".
        EXPECT_EQ(t.artist, "Johann S. Bach");
    }
    EXPECT_TRUE(m_frame->menuBar()->actions().first()->isEnabled()) << "busy state ended";

    // A second scan of the same folder: counters from 0, duplicates ignored.
    driveScan(root, "Bach, Johann S.", "Baroque",
              [&](TDriveScanFrm &f) { counters << f.Edit1->text() + "/" + f.Edit2->text(); });
    // Read before the first scan, after it, and before the second: each scan starts again from
    // 0/0. The first scan found 4 and 6.
    EXPECT_EQ(counters, (QStringList{"0/0", "4/6", "0/0"}));
    // Still five titles, so the second scan added no duplicates.
    EXPECT_EQ(liveTitles().size(), 5);
}

TEST_F(ScanWindowTest, AnInvalidChoiceIsRefusedAndTheWindowStays)
{
    start();
    const QString root = tree("drive");
    TDriveScanFrm &w = m_scans->driveScanForm();
    // Answers the next message box with Ok and keeps its text and type for the checks below.
    DialogAnswer ok(TMessageDialog::Ok);
    bool stayed = false;
    // Opened by the command row's drive-scan button.
    whileShown([this] { m_scans->DrivePanel->click(); },
               [&] {
                   w.setDirectory(root);
                   // This artist and category pair is refused by the scan window.
                   w.Artists->setEditText(",");
                   w.Categories->setEditText("Rock & Roll");
                   w.OKBtn->click();
                   // Polls until the message box has been seen and answered.
                   QTRY_VERIFY(ok.seen());
                   stayed = w.isVisible();
                   // Cancel closes the modal window so that the opener call returns.
                   w.CancelBtn->click();
               });
    EXPECT_EQ(ok.text(), "Please enter a valid artist and category for scanned MIDIs");
    EXPECT_EQ(ok.type(), TMessageDialog::Type::Information);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(liveTitles().isEmpty());
}

TEST_F(ScanWindowTest, StopDuringTheWalkImportsWhatWasFound)
{
    start();
    const QString root = tree("drive");
    TDriveScanFrm &w = m_scans->driveScanForm();
    bool busy = false;
    // When Edit2 reaches "3" while the stop button is shown, the lambda records whether the main
    // window is busy and then presses stop.
    QObject::connect(w.Edit2, &QLineEdit::textChanged, [&](const QString &t) {
        if (t == "3" && w.BitBtn1->isVisible()) {
            busy =
                !m_frame->File1->menuAction()->isEnabled() && !m_frame->CommandPanel->isEnabled();
            w.BitBtn1->click();
        }
    });
    driveScan(root, "X", "Stopped");
    // The counters stay where the stop left them.
    EXPECT_EQ(w.Edit2->text(), "3");
    EXPECT_EQ(w.Edit1->text(), "0");
    // The root's three files come first; the two MIDI files among them are imported.
    EXPECT_EQ(origins(), (QStringList{root + "/Song.MID", root + "/top.mid"}));
    EXPECT_EQ(liveTitles()[0].categoryName, "Stopped");
    EXPECT_TRUE(busy) << "the main window is busy while the scan walks";
    // The File menu is enabled again after the stopped scan.
    EXPECT_TRUE(m_frame->File1->menuAction()->isEnabled());
}

TEST_F(ScanWindowTest, StopDuringTheImportClosesTheWindowAndSkipsTheRest)
{
    start();
    const QString root = tree("drive");
    TDriveScanFrm &w = m_scans->driveScanForm();
    bool closedAtStop = false;
    // BitBtn2 stops the import stage. It is pressed when the progress value reaches 2, and the
    // window must already be closed right after the click.
    QObject::connect(w.ExtProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        if (v == 2 && w.BitBtn2->isVisible()) {
            w.BitBtn2->click();
            closedAtStop = !w.isVisible();
        }
    });
    driveScan(root, "X", "Cut short");
    EXPECT_TRUE(closedAtStop);
    // Only the two titles imported before the stop remain.
    EXPECT_EQ(liveTitles().size(), 2);
}

TEST_F(ScanWindowTest, SystemScanWalksEveryFixedDriveIntoTheDaysCategory)
{
    start();
    const QString one = tree("one");
    const QString two = tree("two");
    // Replaces the mount list, so the system scan walks the two test trees as fixed drives instead
    // of the machine's own.
    m_scans->setFixedMounts([&] {
        return QList<MountPoint>{{one, "ext4", "8:1", "/", MountPoint::Kind::Fixed},
                                 {two, "xfs", "8:2", "/", MountPoint::Kind::Fixed}};
    });
    TScanStatus &s = m_scans->scanStatus();
    // Each run must open with an empty table and a zero total, then starts the scan with OK.
    const auto scan = [&] {
        whileShown([this] { m_scans->ScansystemforMIDIfiles1Click(); },
                   [&] {
                       EXPECT_EQ(s.rowCount(), 0);
                       EXPECT_EQ(s.Label3->text(), "0");
                       s.OKBtn->click();
                   });
    };
    scan();
    // One row per mount, each reporting 4 directories and 6 files.
    ASSERT_EQ(s.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(s.rowText(row, TScanStatus::Action), "Done");
        EXPECT_EQ(s.rowText(row, TScanStatus::Directories), "4");
        EXPECT_EQ(s.rowText(row, TScanStatus::Files), "6");
    }
    EXPECT_EQ(s.rowText(0, TScanStatus::Drive), one);
    // The total is the sum of both rows: 6 + 6 = 12.
    EXPECT_EQ(s.Label3->text(), "12");
    // The category name is derived from today's date, so a second scan on the same day reuses it.
    const QString category = ScanRules::fullScanCategory(QDate::currentDate());
    // Five MIDI titles per tree, and the two trees give ten.
    ASSERT_EQ(liveTitles().size(), 10);
    for (const TitleRec &t : liveTitles()) {
        EXPECT_EQ(t.categoryName, category);
        EXPECT_EQ(t.lastName, "TBD");
    }
    // A finished system scan sets the fullScanDone setting.
    EXPECT_TRUE(m_frame->currentSettings().fullScanDone);
    const int key = m_library->categories().keyOfName(category);

    // The same day: the same category, and nothing imported twice.
    file(one + "/new.mid");
    scan();
    // Only the new file is added; the ten existing files are not imported twice.
    EXPECT_EQ(liveTitles().size(), 11);
    EXPECT_EQ(liveTitles().last().categoryKey, key);
}

TEST_F(ScanWindowTest, TheStartUpReminderOpensTheSystemScan)
{
    // Answers the start-up question with Yes, so that the system scan window opens.
    DialogAnswer yes(TMessageDialog::Yes);
    bool opened = false;
    QTimer closer;
    // Polls every 5 ms from before start(), since the reminder opens during start() and its modal
    // loop still runs timers. m_scans is null until the window is composed.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (m_scans && m_scans->scanStatus().isVisible()) {
            opened = true;
            m_scans->scanStatus().CancelBtn->click();
        }
    });
    closer.start(5);
    start("[Setup]\r\nRemindToScan=1\r\n");
    QTRY_VERIFY(opened);
    // The question text ends in CRLF.
    EXPECT_EQ(yes.text(), "Scan your system to find all MIDI files (recommended)?\r\n");
}

// A drag from the file list, delivered to the chosen list as a real drag would arrive.
bool dragSelection(TGetLocalF &w, const QMimeData *mime)
{
    // Events go to the chosen list's viewport at its centre, as a real drag would.
    QWidget *target = w.ListBox1->viewport();
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter means a real drag would carry no drop, so the function stops here.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

bool dragFromFileList(TGetLocalF &w)
{
    const QModelIndexList selected = w.FileListBox1->selectionModel()->selectedIndexes();
    // The file list's own model builds the drag data from the selection. The unique_ptr owns the
    // returned object.
    std::unique_ptr<QMimeData> mime(w.FileListBox1->model()->mimeData(selected));
    return dragSelection(w, mime.get());
}

void selectAll(TGetLocalF &w)
{
    w.FileListBox1->selectAll();
}

TEST_F(ScanWindowTest, LoadWindowCollectsDraggedFilesOnceFromSeveralFolders)
{
    start();
    const QString one = tree("one");
    const QString two = m_files.path() + "/two";
    file(two + "/Other.mid");
    TGetLocalF &w = m_scans->getLocalForm();
    w.show();
    w.setDirectory(one);
    // The load button stays disabled while nothing is chosen.
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    // The MIDI filter lists the MIDI files of the folder only.
    QStringList listed;
    for (int i = 0; i < w.FileListBox1->count(); ++i)
        listed << w.FileListBox1->item(i)->text();
    // text.mid is listed although it is not MIDI, so the listing filters by name.
    EXPECT_EQ(listed, (QStringList{"Song.MID", "text.mid", "top.mid"}));

    // A drag that did not start in the file list is refused.
    QMimeData foreign;
    foreign.setUrls({QUrl::fromLocalFile(one + "/top.mid")});
    EXPECT_FALSE(dragSelection(w, &foreign));

    // Index 2 is top.mid in the listing above.
    w.FileListBox1->item(2)->setSelected(true); // top.mid
    ASSERT_TRUE(dragFromFileList(w));
    // Dragging the same file twice must leave a single entry.
    ASSERT_TRUE(dragFromFileList(w));
    EXPECT_EQ(w.chosenFiles(), QStringList{one + "/top.mid"}) << "the same file twice is one";
    EXPECT_TRUE(w.BitBtn1->isEnabled());

    w.setDirectory(two);
    selectAll(w);
    ASSERT_TRUE(dragFromFileList(w));
    w.setDirectory(one);
    // Song.MID by double click: a press and release, then the double click and its release.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint song = w.FileListBox1->visualItemRect(w.FileListBox1->item(0)).center();
    QTest::mouseClick(w.FileListBox1->viewport(), Qt::LeftButton, {}, song);
    QTest::mouseDClick(w.FileListBox1->viewport(), Qt::LeftButton, {}, song);
    // top.mid was added first, yet the list comes out in sorted full-path order.
    EXPECT_EQ(w.chosenFiles(),
              (QStringList{one + "/Song.MID", one + "/top.mid", two + "/Other.mid"}));
    w.reject();
}

TEST_F(ScanWindowTest, EnterInTheCategoryBoxResolvesWithFilesAndNeverCloses)
{
    start();
    TGetLocalF &w = m_scans->getLocalForm();
    TImportPipeline &pipeline = m_acquisition->pipeline();
    w.show();
    w.Artists->setEditText("Mozart, W. A.");
    w.Categories->setEditText("Enter test");
    // With no files chosen, Return resolves nothing, so the category is not created.
    QTest::keyClick(w.Categories->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(m_library->categories().keyOfName("Enter test"), 0) << "no files: nothing resolved";
    // Return in the artist box neither closes the window nor creates the category.
    QTest::keyClick(w.Artists->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_library->categories().keyOfName("Enter test"), 0) << "Enter in the artist box";

    w.setDirectory(tree("one"));
    selectAll(w);
    ASSERT_TRUE(dragFromFileList(w));
    // Seeded to show that Return clears the pending title.
    pipeline.PendingTitle = "left over";
    // With files chosen, Return creates the category and stores the pending category and artist
    // keys, while the window stays open.
    QTest::keyClick(w.Categories->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    const int category = m_library->categories().keyOfName("Enter test");
    EXPECT_GT(category, 0);
    EXPECT_EQ(pipeline.PendingCategoryId, category);
    QString first;
    QString last;
    m_library->DMM2().performerList()->performerNames(pipeline.PendingArtistId, first, last);
    // "Mozart, W. A." is split at the comma into last name "Mozart" and first names "W. A.".
    EXPECT_EQ(last.trimmed() + "," + first.trimmed(), "Mozart,W. A.");
    EXPECT_TRUE(pipeline.PendingTitle.isEmpty());
    w.reject();
}

TEST_F(ScanWindowTest, LoadFilesImportsTheChosenListInOrder)
{
    start();
    const QString one = tree("one");
    TGetLocalF &w = m_scans->getLocalForm();
    whileShown([this] { m_scans->GetLocal2Click(); },
               [&] {
                   w.setDirectory(one);
                   selectAll(w);
                   ASSERT_TRUE(dragFromFileList(w));
                   w.Artists->setEditText("Loaded, The");
                   w.Categories->setEditText("Loaded");
                   // BitBtn1 imports the chosen list and closes the window, which ends whileShown.
                   w.BitBtn1->click();
               });
    const QStringList expected{one + "/Song.MID", one + "/top.mid"}; // text.mid is no MIDI
    EXPECT_EQ(origins(), expected);
    EXPECT_EQ(liveTitles()[0].categoryName, "Loaded");
    // "Loaded, The" gives the last name "Loaded".
    EXPECT_EQ(liveTitles()[0].lastName, "Loaded");
    EXPECT_EQ(m_frame->statusText(0), "Done");
    EXPECT_FALSE(m_frame->progressBar()->isVisible());
    // The chosen list is emptied after the import.
    EXPECT_TRUE(w.chosenFiles().isEmpty());
    EXPECT_TRUE(m_frame->menuBar()->actions().first()->isEnabled());
}

// Delivers a file manager's drag of these paths and its drop to the widget.
bool dropUrls(QWidget *target, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() / 2);
    // Unlike dragSelection, no move event is sent before the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(ScanWindowTest, FoldersDroppedOrHandedOverAreWalkedAndImported)
{
    start();
    const QString root = tree("dropped");
    // The drop goes onto the main frame and names a folder, not a file.
    ASSERT_TRUE(dropUrls(m_frame.get(), {root}));
    // The import runs after the drop returns, so the test polls for the "Done" status.
    QTRY_COMPARE(m_frame->statusText(0), QString("Done"));
    QStringList expected = sortedPaths(root, makeScanTree(m_files.path() + "/unused", {}));
    expected.removeOne(root + "/text.mid");
    EXPECT_EQ(origins(), expected);
    EXPECT_EQ(liveTitles()[0].title, "Song") << "a dropped file's title ends at its first dot";
    // Dropped files get the default category and artist.
    EXPECT_EQ(liveTitles()[0].categoryName, "Windows default");
    EXPECT_EQ(liveTitles()[0].artist, "Unknown");
    // The folder stop button is hidden once the walk ends.
    EXPECT_FALSE(m_scans->FolderStop->isVisible());

    const QString handed = tree("handed");
    // A "Z"-prefixed folder handed over as a command is walked and imported before handleCommand
    // returns; 5 + 5 titles.
    m_frame->handleCommand("Z" + handed, 1);
    EXPECT_EQ(liveTitles().size(), 10);
    // y.mid is a folder, and the file inside it is imported last in path order.
    EXPECT_EQ(liveTitles().last().origin, handed + "/y.mid/inner.mid");
    // A plain path handed over names a folder the same way.
    m_frame->handleCommand(tree("plain"), 1);
    // Five more titles from the plain-path folder.
    EXPECT_EQ(liveTitles().size(), 15);
    EXPECT_EQ(liveTitles().last().categoryName, "Windows default");
}

} // namespace

namespace {

// How many different colours a picture holds: a blank or unpainted window has one or two.
int colours(const QImage &image)
{
    QSet<QRgb> seen;
    // Samples every second pixel in both directions and counts the distinct values.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

TEST_F(ScanWindowTest, TheWindowsDrawTheirControls)
{
    start();
    const QString root = tree("shown");
    TDriveScanFrm &drive = m_scans->driveScanForm();
    TScanStatus &system = m_scans->scanStatus();
    TGetLocalF &load = m_scans->getLocalForm();
    // All three windows are shown and must be exposed before anything is set or grabbed.
    for (QDialog *window : {static_cast<QDialog *>(&drive), static_cast<QDialog *>(&system),
                            static_cast<QDialog *>(&load)}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Directories are set so that the drive window and the load list have content to draw.
    drive.setDirectory(root);
    load.setDirectory(root);
    // Gives pending paints time to run before the grab.
    QTest::qWait(50);
    for (QDialog *window : {static_cast<QDialog *>(&drive), static_cast<QDialog *>(&system),
                            static_cast<QDialog *>(&load)}) {
        const QImage shot = window->grab().toImage();
        // When TV_SCAN_SHOTS names a folder, each shot is saved there under the window's object
        // name.
        if (const QByteArray out = qgetenv("TV_SCAN_SHOTS"); !out.isEmpty())
            shot.save(QString::fromLocal8Bit(out) + "/" + window->objectName() + ".png");
        // More than 20 colours is taken as proof that controls were drawn.
        EXPECT_GT(colours(shot), 20) << window->objectName().toStdString();
        window->reject();
    }
    // The load list shows the three entries of the tree's root: Song.MID, text.mid and top.mid.
    EXPECT_TRUE(load.FileListBox1->count() == 3);
}

} // namespace
