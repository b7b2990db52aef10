/*
 * Drives drops onto the composed main window the way a drag delivers them, and checks where the
 * imported titles land. The targets are the empty library's guide, the category and album grids,
 * the album list, a command button and the transport; a further test covers the Add and Add + Play
 * buttons acting on marked titles. Each test starts from the window SetUp builds and writes its
 * files into a temporary folder through file(). dropOn sends enter, move and drop in that order
 * and stops at the first refusal. The import runs after the drop, so every drop is followed by
 * imported(n), which waits for the title count and the status text.
 */
#include "ComposedWindowTest.h"
#include "acquisition/ImportTestSupport.h"
#include "app/CommandRow.h"
#include "app/LibraryEditing.h"
#include "app/LibraryWindow.h"
#include "app/MasterAcquisition.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "app/MasterScans.h"
#include "app/SplashFrm.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"
#include "zip/ZipTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The main window with the subsystems a new user meets, made as the program makes them, on
// an empty library that plays on the paced null output.
class MainWindowDropsTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside the base SetUp only returns from that function, so the check
        // stops this SetUp before composing on a half-prepared fixture.
        ComposedWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The settings are written before compose() so the window reads them as it is built.
        ASSERT_NO_FATAL_FAILURE(writeSettings(kQuietWindowSettings));
        compose(WindowPart::LibraryWindow | WindowPart::Acquisition | WindowPart::Playback |
                WindowPart::Editing | WindowPart::Scans);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        closeSplash();
    }

    // Makes any missing parent folders first, so names such as "jazz/Blue.mid" work. Opening with
    // WriteOnly truncates, so writing the same name twice replaces its content. The default
    // content is smallSmf().
    QString file(const QString &relative, const QByteArray &bytes = smallSmf()) const
    {
        const QString path = m_files.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    LibraryTabs &tabs() { return m_window->tabs(); }
    // Waits for the drop's import (it runs once the drag has ended) to bring `count` titles.
    bool imported(int count)
    {
        // The exact count and "Done" in status panel 0 must hold together, so a "Done" left from
        // the previous drop cannot pass while the new titles are still missing. Returns false
        // after 5000 ms.
        return QTest::qWaitFor(
            [&] { return liveTitles().size() == count && m_frame->statusText(0) == "Done"; }, 5000);
    }
    QString albumKeys(int album)
    {
        // Joins the album grid's keys with commas in the order AllKeys gives them, so one string
        // comparison checks both membership and position.
        QStringList keys;
        m_library->albums().gridOfKey(album)->AllKeys(keys);
        return keys.join(',');
    }
    // Clicks the tab's centre on the tab bar, as a user would, instead of setting the index. The
    // events are then processed so the page change is handled before the caller asks for the
    // active view.
    void clickTab(TExtPageControl *control, int index)
    {
        QTabBar *bar = control->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    QPoint rowPoint(TMyStringGridView *view, int row)
    {
        // Takes a grid row number counted from 1, as FindRowByKey's results are passed in, and
        // aims at model row one less in column 1; grid row 2 is the centre of model row 1.
        return view->visualRect(view->model()->index(row - 1, 1)).center();
    }
    // Passing Qt::ControlModifier adds the clicked row to the marked rows instead of replacing
    // them; the Add test relies on this.
    void clickGridRow(TMyStringGridView *view, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rowPoint(view, row));
        QApplication::processEvents();
    }
    // Enter, move and drop of the mime data on the widget at the point, as a drag delivers
    // them; answers whether the widget took the drop.
    static bool dropOn(QWidget *target, const QMimeData &mime, QPoint at = {})
    {
        // A null point means the target's centre. QPoint(0, 0) is null too, so the exact top-left
        // corner cannot be asked for.
        if (at.isNull())
            at = target->rect().center();
        // Each stage must be accepted before the next one is sent, as in a real drag, where a
        // widget that refuses enter or move never gets the drop. Copy and move are both offered,
        // so the widget may take either.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // A file manager's drag of these files.
    static std::unique_ptr<QMimeData> filesMime(const QStringList &paths)
    {
        // The mime data carries only file URLs, as a file manager's drag does. The caller owns the
        // object, and it must outlive every event sent with it.
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        return mime;
    }
    static bool dropFiles(QWidget *target, const QStringList &paths, QPoint at = {})
    {
        // The temporary mime object lives until the end of this full expression, which covers all
        // three events that dropOn sends.
        return dropOn(target, *filesMime(paths), at);
    }

    // Holds every file the tests write; QTemporaryDir removes it with the fixture.
    QTemporaryDir m_files;
};

TEST_F(MainWindowDropsTest, TheEmptyLibraryShowsTheGuideUntilTheFirstTitleComes)
{
    TMyStringGridView *all = tabs().AllCatTV;
    // The guide uses non-breaking spaces, so they are turned into plain spaces before the text is
    // compared.
    EXPECT_EQ(QString(all->emptyText()).replace(QChar::Nbsp, ' '),
              "Drop MIDI or ZIP files here,\nor use File > Load MIDI files / "
              "Scan system for MIDI files");
    EXPECT_TRUE(all->showsEmptyText());
    const QString guide = all->emptyText();
    // The guide is shown to be painted by grabbing the viewport with and without the text; the two
    // images must differ. The text is restored afterwards.
    const QImage guided = all->viewport()->grab().toImage();
    all->setEmptyText(QString());
    EXPECT_NE(guided, all->viewport()->grab().toImage()) << "the guide is painted on the grid";
    all->setEmptyText(guide);

    // A drop on the All grid of an empty library puts the title in "Windows default", and the
    // guide disappears once the grid holds a title.
    ASSERT_TRUE(dropFiles(all->viewport(), {file("first/Morning.mid")}));
    ASSERT_TRUE(imported(1));
    EXPECT_EQ(liveTitles()[0].categoryName, "Windows default");
    EXPECT_FALSE(all->showsEmptyText());
    EXPECT_EQ(all->grid()->TitleCount(), 1);
}

TEST_F(MainWindowDropsTest, FilesDroppedOnGridsAlbumsAndButtonsAreImportedWhereTheyLand)
{
    // Jazz: Blue, So What; album "Road" holds Blue.
    ASSERT_TRUE(dropFiles(tabs().AllCatTV->viewport(), {file("jazz/Blue.mid")}));
    ASSERT_TRUE(imported(1));
    TCatList &categories = m_library->categories();
    // The rename keeps the key, so Blue is now in Jazz without being moved.
    categories.rename(categories.keyOfName("Windows default"), "Jazz");
    const int jazz = categories.keyOfName("Jazz");
    // The tab is opened by a click so that activeCategoryView() returns the Jazz grid, whose
    // category the next drop takes.
    clickTab(tabs().Categories, tabs().categoryPageIndex(jazz));
    TMyStringGridView *jazzView = tabs().activeCategoryView();
    ASSERT_TRUE(dropFiles(jazzView->viewport(), {file("jazz/So What.mid")}));
    ASSERT_TRUE(imported(2));
    EXPECT_EQ(liveTitles()[1].categoryName, "Jazz") << "the category of the grid's tab";
    EXPECT_EQ(jazzView->grid()->TitleCount(), 2);

    TAlbList &albums = m_library->albums();
    const int road = albums.getOrCreate("Road");
    const QString blue = QString::number(liveTitles()[0].titleKey);
    clickTab(tabs().Albums, tabs().albumPageIndex(road));
    // Blue joins Road through the same call that a grid drop uses, with -1 positions, while Road's
    // page is shown; MakeLibrary also shows the album page before this call.
    ASSERT_TRUE(albums.addTitles(AlbumDropTarget::AlbumGrid, -1, -1, {blue}));

    // A ZIP of three titles on the album's line of the album list: all three join the album.
    const QString a = file("three/a.mid");
    file("three/b.mid");
    file("three/c.mid");
    const QString archive = m_files.path() + "/three.zip";
    // The archive holds the three bare names a.mid, b.mid and c.mid, which are passed together
    // with the folder that contains them. A non-zero exit code stops the test.
    ASSERT_EQ(runPeer("zip", {"-q", "-9", archive, "a.mid", "b.mid", "c.mid"}, QFileInfo(a).path())
                  .exitCode,
              0);
    // Tab 0 of the album control is the page with the album list. The drop point is the centre of
    // Road's line, found through rowOfTag, so the import knows which album to join.
    clickTab(tabs().Albums, 0);
    QTreeView *report = tabs().AllAlbLV->reportView();
    const QPoint line =
        report->visualRect(report->model()->index(tabs().AllAlbLV->rowOfTag(road), 0)).center();
    ASSERT_TRUE(dropFiles(report->viewport(), {archive}, line));
    // Five titles: the two Jazz titles and the three from the archive. The archive itself does not
    // become a title.
    ASSERT_TRUE(imported(5));
    const QList<TitleRec> t = liveTitles();
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(t[i].categoryName, "Jazz") << "the active category";
    // Order matters: Blue comes first, then the three new titles in import order.
    EXPECT_EQ(albumKeys(road),
              QStringList({blue, QString::number(t[2].titleKey), QString::number(t[3].titleKey),
                           QString::number(t[4].titleKey)})
                  .join(','));
    // Below the last line is no album: the files are imported all the same.
    ASSERT_TRUE(
        dropFiles(report->viewport(), {file("loose/Loose.mid")}, QPoint(5, report->height() - 5)));
    ASSERT_TRUE(imported(6));
    // Loose was imported, but Road still has 4 titles.
    EXPECT_EQ(albums.gridOfKey(road)->TitleCount(), 4);

    // On the album's grid, before the row under the cursor.
    clickTab(tabs().Albums, tabs().albumPageIndex(road));
    TMyStringGridView *roadView = tabs().shownAlbumView();
    // Dusk is dropped on Road's row 2, so it goes before that row and becomes the second key.
    ASSERT_TRUE(dropFiles(roadView->viewport(), {file("road/Dusk.mid")}, rowPoint(roadView, 2)));
    ASSERT_TRUE(imported(7));
    EXPECT_EQ(albumKeys(road).split(',').at(1), QString::number(liveTitles()[6].titleKey));

    // On a button that takes library drags, and on the transport.
    ASSERT_TRUE(dropFiles(m_editing->commandRow().TrashCat, {file("button/Edge.mid")}));
    ASSERT_TRUE(imported(8));
    ASSERT_TRUE(dropFiles(m_frame->PlayReplace, {file("button/Rim.mid")}));
    ASSERT_TRUE(imported(9));
    // Even the title dropped on the transport takes the active category.
    EXPECT_EQ(liveTitles()[8].categoryName, "Jazz");

    // Rows of a category grid dropped on an album's grid join the album there; over a category
    // grid they are refused.
    clickTab(tabs().Categories, tabs().categoryPageIndex(jazz));
    jazzView = tabs().activeCategoryView();
    const int soWhat = liveTitles()[1].titleKey;
    // The row is marked by a click. A press on it and a move of 40 pixels below the first row
    // start the grid's own drag, and its mime is taken while the button is down so that it can be
    // dropped twice below.
    clickGridRow(jazzView, jazzView->grid()->FindRowByKey(soWhat));
    QTest::mousePress(jazzView->viewport(), Qt::LeftButton, {},
                      rowPoint(jazzView, jazzView->grid()->FindRowByKey(soWhat)));
    std::unique_ptr<QMimeData> rows(jazzView->createDragMime());
    QTest::mouseMove(jazzView->viewport(), rowPoint(jazzView, 1) + QPoint(0, 40));
    QTest::mouseRelease(jazzView->viewport(), Qt::LeftButton);
    // After the drag the work list holds only So What's key.
    EXPECT_EQ(m_window->workList(), QStringList{QString::number(soWhat)});
    // Rows from a grid are refused by a category grid, so dropOn returns false and nothing
    // changes.
    EXPECT_FALSE(dropOn(tabs().AllCatTV->viewport(), *rows));
    clickTab(tabs().Albums, tabs().albumPageIndex(road));
    roadView = tabs().shownAlbumView();
    // Dropped on Road's first row, So What joins the album at its front. QTRY_COMPARE waits in
    // case the join happens after the drop returns.
    ASSERT_TRUE(dropOn(roadView->viewport(), *rows, rowPoint(roadView, 1)));
    QTRY_COMPARE(albumKeys(road).split(',').first(), QString::number(soWhat));
    // Rows only join the album, so no new title is imported and the count stays at 9.
    EXPECT_EQ(liveTitles().size(), 9);
}

TEST_F(MainWindowDropsTest, AClickOnAddOrAddAndPlayTakesTheMarkedTitles)
{
    ASSERT_TRUE(dropFiles(tabs().AllCatTV->viewport(),
                          {file("a/One.mid"), file("a/Two.mid"), file("a/Three.mid")}));
    ASSERT_TRUE(imported(3));
    QStringList keys;
    for (const TitleRec &rec : liveTitles())
        keys << QString::number(rec.titleKey);
    TPlayer &player = m_playback->player();

    // Nothing marked: the status bar says what to do.
    TMyStringGridView *all = tabs().AllCatTV;
    // Clears any row left marked by the import, so Play finds nothing marked.
    all->grid()->ClearSelection();
    QTest::mouseClick(m_frame->Play, Qt::LeftButton);
    // An empty program shows that Play only wrote the hint.
    EXPECT_TRUE(player.program().program().isEmpty());
    EXPECT_EQ(m_frame->statusText(0), "Mark titles in a list first, or drag titles here");

    clickGridRow(all, all->grid()->FindRowByKey(keys[0].toInt()));
    // With Ctrl held, the second click adds One and Two are marked together.
    clickGridRow(all, all->grid()->FindRowByKey(keys[1].toInt()), Qt::ControlModifier);
    QTest::mouseClick(m_frame->Play, Qt::LeftButton);
    // Add appends in marking order. With nothing playing, the first new title becomes current.
    EXPECT_EQ(player.program().program(), (QStringList{keys[0], keys[1]}));
    EXPECT_EQ(player.program().currentKey(), keys[0].toInt()) << "nothing played: Add starts";

    clickGridRow(all, all->grid()->FindRowByKey(keys[2].toInt()));
    QTest::mouseClick(m_frame->PlayReplace, Qt::LeftButton);
    // Add + Play puts the marked title in front of the program and starts it. mmPlaying shows that
    // the MIDI output is running.
    EXPECT_EQ(player.program().program(), (QStringList{keys[2], keys[0], keys[1]}));
    EXPECT_EQ(player.program().currentKey(), keys[2].toInt()) << "Add + Play plays it at once";
    EXPECT_EQ(player.midi().mode(), mmPlaying);
}

} // namespace
