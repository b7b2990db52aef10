/*
 * Drives imports into the composed main window from file drops, command texts and archives. Each
 * test checks the titles stored, the category each lands in, and the progress and message windows
 * shown along the way. Each test calls start or compose with the parts and seams it needs and
 * writes its input files under a temporary folder. Archives are built with the system zip tool.
 * Cancel paths are exercised by clicking the archive form's Cancel button from a progress-bar
 * signal, so the click happens mid-run.
 */
#include "ComposedWindowTest.h"
#include "DialogAnswer.h"
#include "acquisition/ImportTestSupport.h"
#include "app/AppConstants.h"
#include "app/LibraryWindow.h"
#include "app/MasterAcquisition.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "platform/MessageBus.h"
#include "zip/ZipTestSupport.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The main window with its library and import pipeline on a program folder and a bus of its
// own, started and ready.
class ImportWindowTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        m_shutdown = Shutdown::Forced;
    }

    // Seams replace pieces of the window's behaviour for one test, such as the active tab's
    // caption or the mail action.
    void start(MasterSeams seams = {})
    {
        compose(WindowPart::Acquisition, {}, std::move(seams));
        m_frame->Remindtoscan1->setChecked(false);
        showAndWait();
    }

    // Parent folders are created first, so relative may include subfolders.
    QString file(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = m_files.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_files;
};

// Delivers a drag of these files and its drop to the widget, as a file manager's would arrive.
bool dropOn(QWidget *target, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // Both events land at the widget's centre. The drop is sent only after the enter event is
    // accepted. The URLs are local-file URLs, as a file manager would supply.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

TEST_F(ImportWindowTest, DroppedFilesAreImportedInDropOrder)
{
    start();
    const QString a = file("drop/Zebra_Song.mid", smallSmf());
    const QString b = file("drop/alpha.tune.rmi", riffMidi());
    // Dropped on a child control, the drop reaches the main window.
    ASSERT_TRUE(dropOn(m_frame->CatPanel, {a, b}));
    // Polls because the import runs from the event loop after the drop returns.
    QTRY_COMPARE(liveTitles().size(), 2);
    // Waiting for Done ensures the progress bar and menu checks below see the finished state.
    QTRY_COMPARE(m_frame->statusText(0), QString("Done"));
    const QList<TitleRec> t = liveTitles();
    // Zebra_Song.mid gives "Zebra Song" and alpha.tune.rmi gives "alpha": underscores become
    // spaces and everything from the first dot is dropped.
    EXPECT_EQ(t[0].title, "Zebra Song");
    EXPECT_EQ(t[0].origin, a);
    EXPECT_EQ(t[1].title, "alpha");
    EXPECT_EQ(t[1].origin, b);
    for (const TitleRec &r : t) {
        EXPECT_EQ(r.categoryName, "Windows default");
        EXPECT_EQ(r.artist, "Unknown");
    }
    EXPECT_FALSE(m_frame->progressBar()->isVisible());
    EXPECT_TRUE(m_frame->menuBar()->isEnabled());
    // The grids show what was added.
    EXPECT_EQ(m_library->categories().summaryGrid().rowCount(), 2);
}

TEST_F(ImportWindowTest, DropsGoToTheActiveCategoryTab)
{
    MasterSeams seams;
    // The caption's surrounding spaces are trimmed, so titles go to Jazz.
    seams.activeCategoryCaption = [] { return QString("  Jazz "); };
    start(std::move(seams));
    ASSERT_TRUE(dropOn(m_frame.get(), {file("x.mid", smallSmf())}));
    QTRY_COMPARE(liveTitles().size(), 1);
    EXPECT_EQ(liveTitles()[0].categoryName, "Jazz");
    // Links that are not local files are not taken.
    QMimeData web;
    web.setUrls({QUrl("http://example.org/tune.mid")});
    // A non-local URL is refused at drag enter, before any drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_frame.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ImportWindowTest, CommandsFindOrImportTheirFile)
{
    start();
    const QString a = file("cmd/a.mid", smallSmf());
    // Runs synchronously: the title is in the store as soon as handleCommand returns.
    m_frame->handleCommand("Z" + a, 1);
    ASSERT_EQ(liveTitles().size(), 1);
    EXPECT_EQ(liveTitles()[0].categoryName, "Windows default");
    EXPECT_EQ(liveTitles()[0].artist, "Unknown");
    EXPECT_EQ(liveTitles()[0].title, "a");
    // The same path again is found by its origin and not added.
    m_frame->handleCommand("Z" + a, 1);
    m_frame->handleCommand("P" + a, 1);
    EXPECT_EQ(liveTitles().size(), 1);
    // M places its new title in a different category than Z does.
    m_frame->handleCommand("M" + file("cmd/b.mid", smallSmf()), 1);
    ASSERT_EQ(liveTitles().size(), 2);
    EXPECT_EQ(liveTitles()[1].categoryName, "Email default");

    // A plug-in command with a file that is no MIDI file: the receiver hears of it.
    BusWindow receiver(App::kPlugInReceiverClass, "receiver");
    ASSERT_TRUE(receiver.publish());
    QStringList received;
    receiver.setHandler([&](const BusMessage &m) {
        received << m.name;
        return 0;
    });
    // HTML bytes under a .mid name fail as MIDI. No title is added, and the receiver gets one
    // kShowBadFileBitmap message.
    m_frame->handleCommand("NV" + file("np/page.mid", "<html>") + "[http://x.org/a/page.mid", 1);
    QTRY_COMPARE(received, QStringList{App::kShowBadFileBitmap});
    // A good file takes its title and origin from the bracketed URL, not from the local path.
    m_frame->handleCommand("NV" + file("np/good.mid", smallSmf()) + "[http://x.org/a/Good.mid", 1);
    ASSERT_EQ(liveTitles().size(), 3);
    EXPECT_EQ(liveTitles()[2].categoryName, "Netscape default");
    EXPECT_EQ(liveTitles()[2].title, "Good");
    EXPECT_EQ(liveTitles()[2].origin, "http://x.org/a/Good.mid");
    // Still one message, so a good plug-in file sends nothing to the receiver.
    EXPECT_EQ(received.size(), 1);
}

TEST_F(ImportWindowTest, LargeArchivesRunInTheArchiveWindowAndStopAtCancel)
{
    start();
    QStringList members;
    for (int i = 1; i <= 6; ++i)
        members << file(QString("six/t%1.mid").arg(i), smallSmf());
    const QString archive = m_files.path() + "/six.zip";
    // -j stores bare member names, dropping the six/ folder.
    ASSERT_EQ(runPeer("zip", QStringList{"-q", "-9", "-j", archive} + members).exitCode, 0);

    TArchiveForm &form = m_acquisition->archiveForm();
    QStringList seen;
    QImage shot;
    // Records the visibility, the first group's caption and the value at each step of the members
    // bar. At step 3 it grabs the window for the blank check below.
    QObject::connect(form.EPB2, &QProgressBar::valueChanged, [&](int v) {
        seen << QString("%1 %2 %3").arg(form.isVisible()).arg(form.GroupBox1->title()).arg(v);
        if (v == 3)
            shot = form.grab().toImage();
    });
    const QString status =
        m_acquisition->pipeline().ImportFile(archive, "six.zip", "Archives", "Unknown", archive,
                                             ImportMode::Silent, DuplicateCheck::Off);
    EXPECT_EQ(status, "OK");
    EXPECT_EQ(liveTitles().size(), 6);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Archive processing status");
    EXPECT_EQ(form.GroupBox2->title(), " Importing 6 files into database ");
    ASSERT_EQ(seen.size(), 7) << seen.join('|').toStdString(); // the set-up's 0, then 1..6
    EXPECT_EQ(seen.last(), "1  Extracting 6 files from archive  6");
    EXPECT_EQ(form.size(), QSize(501, 190));
    // Half way the window shows its captions, a half-full members bar and the Cancel button.
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    // More than ten distinct colours shows the window painted its widgets rather than an empty
    // frame.
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 10) << "the archive window looks blank";

    // Cancel pressed while the second member is imported: the loop stops before the third.
    QObject::disconnect(form.EPB2, nullptr, nullptr, nullptr);
    // Clicks Cancel when the second member's step is reported.
    QObject::connect(form.EPB2, &QProgressBar::valueChanged, [&](int v) {
        if (v == 2)
            form.BitBtn1->click();
    });
    const QString again =
        m_acquisition->pipeline().ImportFile(archive, "six.zip", "Archives", "Unknown", archive,
                                             ImportMode::Silent, DuplicateCheck::Off);
    // A cancelled import returns an empty status. Two of the six went in, so 6 + 2 = 8 titles. The
    // form keeps its cancelled flag while the pipeline's is cleared, and the extraction folder is
    // removed.
    EXPECT_EQ(again, "");
    EXPECT_EQ(liveTitles().size(), 8);
    EXPECT_TRUE(form.cancelled());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(m_acquisition->pipeline().ArchiveCancelled);
    EXPECT_FALSE(QFileInfo::exists(m_acquisition->pipeline().archiveFolder()));
}

TEST_F(ImportWindowTest, CancelDuringExtractionImportsNothing)
{
    start();
    QStringList members;
    for (int i = 1; i <= 5; ++i)
        members << file(QString("five/t%1.mid").arg(i), smallSmf());
    const QString archive = m_files.path() + "/five.zip";
    ASSERT_EQ(runPeer("zip", QStringList{"-q", "-9", "-j", archive} + members).exitCode, 0);

    TArchiveForm &form = m_acquisition->archiveForm();
    bool clicked = false;
    // Clicks once, at the first partial extraction step. The clicked flag stops repeat clicks as
    // the bar keeps moving.
    QObject::connect(form.EPB1, &QProgressBar::valueChanged, [&](int percent) {
        if (percent > 0 && percent < 100 && !clicked) {
            clicked = true;
            form.BitBtn1->click();
        }
    });
    const QString status =
        m_acquisition->pipeline().ImportFile(archive, "five.zip", "Archives", "Unknown", archive,
                                             ImportMode::Silent, DuplicateCheck::Off);
    ASSERT_TRUE(clicked) << "the extraction reported no progress between 0 and 100";
    // Cancel during extraction imports no titles and still removes the extraction folder.
    EXPECT_EQ(status, "");
    EXPECT_TRUE(liveTitles().isEmpty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(m_acquisition->pipeline().archiveFolder()));
}

TEST_F(ImportWindowTest, AnInteractiveImportAsksThroughTheMessageDialog)
{
    start();
    const QString path = file("Old_Tune.mid", corruptedSmf());
    DialogAnswer yes(TMessageDialog::Yes);
    const QString status = m_acquisition->pipeline().ImportFile(
        path, "Old_Tune.mid", {}, {}, path, ImportMode::Interactive, DuplicateCheck::Off);
    EXPECT_TRUE(yes.seen());
    EXPECT_EQ(yes.text(), "\"Old_Tune.mid\" is not in the right format and may be corrupted."
                          "\r\n\r\nAdd it anyway?");
    EXPECT_EQ(yes.type(), TMessageDialog::Type::Error);
    EXPECT_EQ(status, "OK");
    ASSERT_EQ(liveTitles().size(), 1);
    EXPECT_EQ(liveTitles()[0].title, "Old Tune");
    // A title added despite a bad format has duration -1.
    EXPECT_EQ(liveTitles()[0].duration, -1);
}

TEST_F(ImportWindowTest, ACommandWithAnArchiveWhoseMembersAllGoInActsOnIt)
{
    QList<qint32> mailed;
    MasterSeams seams;
    // The mail seam records keys instead of sending mail.
    seams.mailTitle = [&](qint32 key) { mailed << key; };
    start(std::move(seams));
    const QString a = file("zip/a.mid", smallSmf());
    file("zip/b.mid", smallSmf());
    const QString archive = m_files.path() + "/two.zip";
    ASSERT_EQ(runPeer("zip", {"-q", "-9", archive, "a.mid", "b.mid"}, QFileInfo(a).path()).exitCode,
              0);
    // With every member imported, the command acts on the last title added, so the second title's
    // key is the one mailed.
    m_frame->handleCommand("M" + archive, 1);
    ASSERT_EQ(liveTitles().size(), 2);
    EXPECT_EQ(mailed, QList<qint32>{liveTitles()[1].titleKey});
}

TEST_F(ImportWindowTest, TotalsMatchTheRowsAfterAHandedOverArchive)
{
    const QString a = file("three/a.mid", smallSmf());
    file("three/b.mid", smallSmf());
    file("three/c.mid", smallSmf());
    const QString archive = m_files.path() + "/three.zip";
    ASSERT_EQ(runPeer("zip", {"-q", "-9", archive, "a.mid", "b.mid", "c.mid"}, QFileInfo(a).path())
                  .exitCode,
              0);
    // Handed over on the command line at start, with the library window showing the totals.
    compose(WindowPart::LibraryWindow | WindowPart::Acquisition, {archive});
    m_frame->Remindtoscan1->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(showAndWait());
    LibraryWindow &window = *m_window;
    QTRY_COMPARE(liveTitles().size(), 3);
    QApplication::processEvents();
    TCatList &categories = m_library->categories();
    EXPECT_EQ(categories.summaryGrid().TitleCount(), 3);
    // Three titles total 0:06 and, after the next hand-over, four total 0:08. The category strip
    // must match the all-categories strip.
    EXPECT_EQ(window.tabs().AllCatPT->text(), "3 titles  ---  0:06");
    const int key = categories.keyOfName("Windows default");
    EXPECT_EQ(window.tabs().categoryStripText(key), "3 titles  ---  0:06");

    // A second hand-over while running, to play the title.
    const QString d = file("more/d.mid", smallSmf());
    // The strips are updated before handleCommand returns, so no polling is needed.
    m_frame->handleCommand("P" + d, 1);
    EXPECT_EQ(window.tabs().AllCatPT->text(), "4 titles  ---  0:08");
    EXPECT_EQ(window.tabs().categoryStripText(key), "4 titles  ---  0:08");
    // The window closes while the library window still listens.
    m_frame->forceClose();
    // Lets events queued by the close run before the fixture tears the window down.
    QTest::qWait(50);
}
