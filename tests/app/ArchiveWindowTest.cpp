/*
 * Drives the archive and save commands of the composed main window through menus, direct calls and
 * drag and drop. File dialogs are answered by a script and message dialogs by DialogAnswer. The
 * fixture imports three titles, two of them named One, so member naming, duplicate counting and
 * progress reporting can all be checked. Each test then inspects the ZIP members written, the
 * dialog captions seen, and the state of the progress form and main window once the command
 * returns.
 */
#include "ComposedWindowTest.h"
#include "DialogAnswer.h"
#include "acquisition/ImportTestSupport.h"
#include "app/LibraryDrag.h"
#include "app/LibraryWindow.h"
#include "app/MasterAcquisition.h"
#include "app/MasterArchives.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"
#include "zip/ZipTestSupport.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Answers the file dialogs in turn as a user would: the name typed (empty: Cancel) and the
// filter chosen, recording each dialog's caption.
struct FileDialogScript
{
    struct Answer
    {
        QString path;
        QString filter;
    };
    QList<Answer> answers;
    QStringList titles;

    // The caption is recorded before answering, so tests can count dialogs even when Cancel is
    // chosen. Once the script runs out, the empty Answer rejects every later dialog.
    int run(QFileDialog &dialog)
    {
        titles << dialog.windowTitle();
        const Answer answer = answers.isEmpty() ? Answer{} : answers.takeFirst();
        if (answer.path.isEmpty())
            return QDialog::Rejected;
        // An empty filter leaves the dialog's current filter as it is.
        if (!answer.filter.isEmpty())
            dialog.selectNameFilter(answer.filter);
        dialog.selectFile(answer.path);
        return QDialog::Accepted;
    }
};

// Delivers a drag and its drop to the widget.
bool dropOn(QWidget *target, const QMimeData &mime)
{
    // Both events land at the widget's centre. The drop is sent only if the enter event was
    // accepted, as a real drag would behave.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The same with title keys dragged from a title grid.
bool dropKeys(QWidget *target, const QString &keys, bool fromGrid = true)
{
    QMimeData mime;
    mime.setData(TMyStringGridView::kTitleKeysMime, keys.toUtf8());
    // Without the source-grid entry the data carries keys alone, and the archive button refuses it
    // at drag enter.
    if (fromGrid)
        mime.setData(TMyStringGridView::kSourceGridMime, "grid-1");
    return dropOn(target, mime);
}

QStringList memberNames(const QString &archive)
{
    QStringList names;
    for (const QJsonValue &e : inspectArchive(archive).value("entries").toArray())
        names << e.toObject().value("name").toString();
    return names;
}

// The main window with its library, library window, import and archive commands on a program
// folder of its own, started, with three titles: "One", "Two" and another "One".
class ArchiveWindowTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        m_shutdown = Shutdown::Forced;
        compose(WindowPart::LibraryWindow | WindowPart::Acquisition | WindowPart::Archives);
        m_frame->Remindtoscan1->setChecked(false);
        // Every file dialog the archive commands open is answered by m_dialogs, and its return
        // value becomes the dialog's result.
        m_archives->setDialogRunner([this](QFileDialog &d) { return m_dialogs.run(d); });
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        QDir().mkpath(out());
        // m_added runs from 1 to 3, giving One1.mid, Two2.mid and One3.mid with contents
        // midiBytes(2001, 1) to midiBytes(2003, 3). DuplicateCheck::Off lets the second One in.
        for (const char *title : {"One", "Two", "One"}) {
            const QString path = m_files.path() + "/" + title + QString::number(++m_added) + ".mid";
            writeFile(path, midiBytes(2000 + m_added, m_added));
            ASSERT_EQ(m_acquisition->pipeline().ImportFile(path, title, "Windows default",
                                                           "Unknown", path, ImportMode::Silent,
                                                           DuplicateCheck::Off),
                      "OK");
        }
        // The grids are finished before any test reads titles from them.
        m_library->categories().finishAllGrids();
    }
    QString out() const { return m_files.path() + "/out/"; }
    QString trash() const { return m_frame->workFolders().tempTrash; }

    QTemporaryDir m_files;
    FileDialogScript m_dialogs;
    int m_added = 0;
};

} // namespace

TEST_F(ArchiveWindowTest, AllCategoriesAreArchivedThroughTheCreateArchiveWindow)
{
    TCreateArchiveForm &form = m_archives->createArchiveForm();
    QStringList seen;
    // Samples the state at each positive step of the first bar: whether the form is visible,
    // whether the category tabs are showing, and whether the menu bar is enabled.
    QObject::connect(form.EPB1, &QProgressBar::valueChanged, [&](int v) {
        if (v > 0)
            seen << QString("%1 %2 tabs:%3 menus:%4")
                        .arg(form.isVisible())
                        .arg(v)
                        .arg(m_window->tabs().Categories->isVisible())
                        .arg(m_frame->menuBar()->isEnabled());
    });
    const QString cwd = QDir::currentPath();
    // The first trigger uses "library" and the command adds .zip itself. The second answer,
    // "library.zip", is used by the trigger at the end, so both runs write the same archive.
    m_dialogs.answers = {{out() + "library", {}}, {out() + "library.zip", {}}};
    {
        DialogAnswer result(TMessageDialog::Ok);
        m_window->menus().Allcategories4->trigger();
        EXPECT_EQ(result.text(), "Archiving successfully completed!");
        EXPECT_EQ(result.type(), TMessageDialog::Type::Information);
    }
    EXPECT_EQ(m_dialogs.titles, QStringList{"Enter the name for this 3-title archive..."});
    EXPECT_EQ(m_archives->archiveDialog()->nameFilters(), QStringList{"Archive files (*.zip)"});
    // One step per title, each taken while the form was shown, the tabs were hidden and the menus
    // were disabled.
    EXPECT_EQ(seen,
              (QStringList{"1 1 tabs:0 menus:0", "1 2 tabs:0 menus:0", "1 3 tabs:0 menus:0"}));
    EXPECT_EQ(form.windowTitle(), "Archiving...");
    EXPECT_EQ(form.GroupBox1->title(), " Preparing 3 files for archiving ");
    EXPECT_EQ(form.GroupBox2->title(), " Archiving 3 files ");
    EXPECT_EQ(form.EPB2->value(), 100);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(m_window->tabs().Categories->isVisible());
    EXPECT_TRUE(m_frame->menuBar()->isEnabled());
    // The command must leave the working directory as it found it.
    EXPECT_EQ(QDir::currentPath(), cwd);
    // In the order the all-titles grid shows them.
    EXPECT_EQ(memberNames(out() + "library.zip"),
              (QStringList{"One.mid", "One (3).mid", "Two.mid"}));
    EXPECT_EQ(runPeer("unzip", {"-t", "-q", out() + "library.zip"}).exitCode, 0);
    // The TempTrash working folder is emptied once archiving ends.
    EXPECT_EQ(QDir(trash()).entryList(QDir::Files), QStringList());

    // The same titles into the same archive: nothing new, three duplicates.
    DialogAnswer second(TMessageDialog::Ok);
    m_window->menus().Allcategories4->trigger();
    EXPECT_EQ(second.text(),
              "Archiving successfully completed!\r\n\r\n   3 duplicates were ignored");
}

TEST_F(ArchiveWindowTest, CancelWhileWritingAndEmptySelections)
{
    TCreateArchiveForm &form = m_archives->createArchiveForm();
    // Clicks Cancel at the first writing step. The working and cancelled checks keep it from
    // clicking again on later steps.
    QObject::connect(form.EPB2, &QProgressBar::valueChanged, [&](int) {
        if (form.working() && !form.cancelled())
            form.BitBtn1->click();
    });
    m_dialogs.answers = {{out() + "cancelled.zip", {}}};
    {
        DialogAnswer result(TMessageDialog::Ok);
        m_archives->ArchiveTitles({"1", "2", "3"});
        EXPECT_EQ(result.text(), "Archiving cancelled!");
        EXPECT_EQ(result.type(), TMessageDialog::Type::Warning);
    }
    // A cancelled run leaves neither an archive nor any files in TempTrash.
    EXPECT_FALSE(QFileInfo::exists(out() + "cancelled.zip"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QDir(trash()).entryList(QDir::Files), QStringList());

    {
        DialogAnswer result(TMessageDialog::Ok);
        // An empty key list fails before any dialog opens, as the caption count of two below
        // shows.
        m_archives->ArchiveTitles({});
        EXPECT_EQ(result.text(), "No titles to archive!");
        EXPECT_EQ(result.type(), TMessageDialog::Type::Error);
    }
    // The save dialog cancelled: nothing else happens.
    m_archives->ArchiveTitles({"1"});
    // The two captions are the cancelled archive's and this rejected save. The empty list asked
    // for nothing.
    EXPECT_EQ(m_dialogs.titles.size(), 2);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ArchiveWindowTest, TitlesDroppedOnTheButtonsAreArchivedOrSaved)
{
    QToolButton *archive = m_archives->Archive;
    QToolButton *exportTitle = m_archives->ExportTitle;
    ASSERT_TRUE(archive && exportTitle);
    EXPECT_EQ(archive->toolTip(), "Archive");
    EXPECT_EQ(archive->statusTip(), "Archive music in a single compressed file");
    EXPECT_EQ(archive->parentWidget(), m_frame->CommandPanel);

    // The keys carry no source-grid marker, so the drag is refused at enter.
    EXPECT_FALSE(dropKeys(archive, "1\n2", false)) << "not from a title grid";
    m_dialogs.answers = {{out() + "dropped", {}}};
    {
        DialogAnswer result(TMessageDialog::Ok);
        // The dragged order 2 then 1 is kept, so Two comes before One in the archive.
        ASSERT_TRUE(dropKeys(archive, "2\n1"));
        // The drop returns before the message dialog has been answered, so the test polls for it.
        QTRY_VERIFY(result.seen());
    }
    EXPECT_EQ(m_dialogs.titles, QStringList{"Enter the name for this 2-title archive..."});
    EXPECT_EQ(memberNames(out() + "dropped.zip"), (QStringList{"Two.mid", "One.mid"}));

    // Saved as a MIDI file, then with the compressed filter: the dialog keeps the folder.
    m_dialogs.titles.clear();
    // The first answer picks the MIDI filter, so the bare name gives Second.mid. The second answer
    // picks the compressed filter, and First.mid then leaves both First.mid and First.zip on disk.
    m_dialogs.answers = {{out() + "Second", MasterArchives::kMidiFilter},
                         {out() + "First.mid", MasterArchives::kCompressedFilter}};
    ASSERT_TRUE(dropKeys(exportTitle, "2"));
    QTRY_VERIFY(QFileInfo::exists(out() + "Second.mid"));
    // The save dialog keeps the folder of the last save.
    EXPECT_EQ(m_archives->SaveDialog1()->directory().absolutePath(), QDir(out()).absolutePath());
    m_archives->SaveTitlesToDisk({"1"});
    EXPECT_EQ(m_dialogs.titles, (QStringList{"Save Two to...", "Save One to..."}));
    EXPECT_EQ(QDir(out()).entryList(QDir::Files),
              (QStringList{"dropped.zip", "First.mid", "First.zip", "Second.mid"}));
    EXPECT_EQ(memberNames(out() + "First.zip"), QStringList{"First.mid"});
    // Key 2 is the second title imported, so its bytes are midiBytes(2002, 2).
    EXPECT_EQ(readFile(out() + "Second.mid"), midiBytes(2002, 2));

    // Saving everything asks first; Cancel saves nothing.
    DialogAnswer sure(TMessageDialog::Cancel);
    // Cancel at the confirmation opens no save dialog, so the caption count stays at two.
    m_window->menus().Allcategories2->trigger();
    EXPECT_EQ(sure.text(), "Are you sure you want to save 3 title(s) to disk?");
    EXPECT_EQ(sure.buttons(), TMessageDialog::Yes | TMessageDialog::Cancel);
    EXPECT_EQ(m_dialogs.titles.size(), 2);

    // A dragged tab brings the titles of its page.
    m_dialogs.titles.clear();
    m_dialogs.answers = {{out() + "tab", {}}};
    // The tab of the category all three titles were imported into.
    std::unique_ptr<QMimeData> tab(librarydrag::tabMime(
        LibraryDragKind::CategoryTab, m_library->categories().keyOfName("Windows default")));
    {
        DialogAnswer result(TMessageDialog::Ok);
        ASSERT_TRUE(dropOn(archive, *tab));
        QTRY_VERIFY(result.seen());
    }
    EXPECT_EQ(m_dialogs.titles, QStringList{"Enter the name for this 3-title archive..."});
    EXPECT_EQ(memberNames(out() + "tab.zip").size(), 3);
    tab.reset(librarydrag::tabMime(LibraryDragKind::AlbumTab, 0));
    EXPECT_FALSE(dropOn(archive, *tab)) << "\"ALL ALBUMS\" holds no titles of its own";
}
