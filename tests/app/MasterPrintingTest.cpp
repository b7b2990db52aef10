/*
 * Drives the library window's print commands, drops on the PrintCat button, and printer edge
 * cases, and captures each report as a PDF file. SetUp builds three titles in two categories and
 * an album called Night that holds two of them, then points the printer at a PDF in the runtime
 * folder. ParamsAnswer answers the modal print-parameters dialog from a timer, because the command
 * does not return while that dialog is open. printWith joins the two: it removes the old PDF, runs
 * a command, and returns the proposed title and the lines of page 1.
 */
#include "app/MasterPrinting.h"
#include "ComposedWindowTest.h"
#include "DialogAnswer.h"
#include "app/LibraryDrag.h"
#include "app/LibraryEditing.h"
#include "app/LibraryWindow.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/SplashFrm.h"
#include "print/PdfReader.h"
#include "printwindows/PrintParamFrm.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Waits for the print parameters dialog, remembers the title it proposes and presses
// "&Print!" or "&Cancel".
class ParamsAnswer
{
public:
    enum class Press { Print, Cancel };
    // The state lives behind a shared pointer so the timer's lambda and this object read and write
    // the same fields.
    explicit ParamsAnswer(Press press) : m_state(std::make_shared<State>())
    {
        auto state = m_state;
        QTimer *timer = &m_timer;
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [state, timer, press] {
            // The timer fires from inside the command's modal loop; ticks before the form exists
            // or is shown do nothing.
            auto *form = qobject_cast<TPrintParamFrm *>(QApplication::activeModalWidget());
            if (!form || !form->isVisible())
                return;
            // Stopping first means one ParamsAnswer answers one dialog only, and any later dialog
            // in the same scope is left alone.
            timer->stop();
            state->proposed = form->Edit1->text();
            state->seen = true;
            (press == Press::Print ? form->BitBtn1 : form->BitBtn3)->click();
        });
        m_timer.start();
    }
    bool seen() const { return m_state->seen; }
    QString proposed() const { return m_state->proposed; }

private:
    struct State
    {
        bool seen = false;
        QString proposed;
    };
    std::shared_ptr<State> m_state;
    // The lambda keeps a raw pointer to this timer; the connection dies with the timer, so the
    // pointer is never used after the object is gone.
    QTimer m_timer;
};

class MasterPrintingTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            writeSettings("[Initialization]\nInitialized=1\n[Setup]\nConfirmBeforeExit=0\n"
                          "RemindToScan=0\n[Format]\nTop=20\nLeft=20\nWidth=900\nHeight=560\n"));
        // Editing starts the drags whose drops print.
        compose(WindowPart::LibraryWindow | WindowPart::Printing | WindowPart::Editing);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        // The splash screen is closed so it does not take clicks or focus away from the tabs.
        if (TSplashFrm *splash = m_frame->splash())
            splash->close();

        // The keys come back in the order the titles were added: m_jazz[0] is Blue in Green and
        // m_jazz[1] is So What.
        m_jazz = {addTitle("Blue in Green", "Jazz", 330), addTitle("So What", "Jazz", 545)};
        m_rock = {addTitle("Highway", "Rock", 200)};
        m_library->categories().finishAllGrids();
        TAlbList &albums = m_library->albums();
        m_night = albums.getOrCreate("Night");
        tabs().Albums->setCurrentIndex(tabs().albumPageIndex(m_night));
        // Rock's Highway goes in first and So What then goes before it, so Night reads So What,
        // Highway; the album cases expect this order.
        for (int key : {m_rock[0], m_jazz[1]}) // each goes before the first
            ASSERT_TRUE(
                albums.addTitles(AlbumDropTarget::AlbumGrid, -1, -1, {QString::number(key)}));
        // The test returns to the first album page and refreshes the categories, so every test
        // starts from the all-categories view.
        tabs().Albums->setCurrentIndex(0);
        m_window->CategoriesChange();

        QPrinter &printer = m_printing->printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Every report goes to this PDF, so the tests read the printed lines without a printer.
        printer.setOutputFileName(pdfPath());
    }

    QString pdfPath() const { return m_runtime.filePath("report.pdf"); }
    LibraryTabs &tabs() { return m_window->tabs(); }
    LibraryMenus &menus() { return m_window->menus(); }

    int addTitle(const QString &title, const QString &category, int seconds)
    {
        const int categoryKey = m_library->categories().getOrCreate(category);
        const int performerKey = m_library->DMM2().performerList()->getOrCreate("Ann", "Player");
        // Every title reuses the same one-byte file as its packed source; only the stored record
        // matters to the reports.
        const QString source = m_runtime.filePath("packed.zip");
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        return m_library->DMM2().addTitle(source, title, AppendMode::Quiet, 45000.5, seconds,
                                          performerKey, categoryKey, "/music/" + title + ".mid");
    }
    void clickTab(TExtPageControl *control, int index)
    {
        QTabBar *bar = control->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        // Events are processed so the tab change, and the grid it shows, are handled before the
        // next click.
        QApplication::processEvents();
    }
    void clickGridRow(TMyStringGridView *view, int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Rows count from 1: row 1 is model index 0. Clicks land at the cell's centre.
        const QRect cell = view->visualRect(view->model()->index(row - 1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
        QApplication::processEvents();
    }
    void openCategory(int key) { clickTab(tabs().Categories, tabs().categoryPageIndex(key)); }
    void openAlbum(int key) { clickTab(tabs().Albums, tabs().albumPageIndex(key)); }
    int jazzKey() { return m_library->categories().keyOfName("Jazz"); }

    // Runs the command with the dialog answered by "&Print!"; answers the title the dialog
    // proposed, and the printed report's lines.
    std::pair<QString, QStringList> printWith(const std::function<void()> &command)
    {
        // The old file is removed so that a missing file really means this command printed
        // nothing.
        QFile::remove(pdfPath());
        ParamsAnswer answer(ParamsAnswer::Press::Print);
        command();
        // Pending events run before the checks, so work queued by the command is done.
        QApplication::processEvents();
        EXPECT_TRUE(answer.seen());
        // When nothing was printed, the result has the proposed title and no lines.
        if (!QFile::exists(pdfPath()))
            return {answer.proposed(), {}};
        return {answer.proposed(), pdf::lines(pdfPath(), 1)};
    }
    void dropOnPrintCat(QMimeData *mime)
    {
        QToolButton *target = m_printing->PrintCat;
        const QPointF at = QPointF(target->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                              {});
        QApplication::sendEvent(target, &enter);
        // The drop is sent only after a drag-enter, as a real drag does; the enter has to be
        // accepted for the drop to count.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }

    QList<int> m_jazz, m_rock;
    int m_night = 0;
};

TEST_F(MasterPrintingTest, EachPrintCommandProposesItsTitleAndPrintsItsTitles)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QAction *item;
        QString title;
        QStringList titles; // printed title names, in any order
    };
    LibraryMenus &m = menus();
    const QList<Case> cases = {
        {"all categories",
         [] {},
         m.Allcategories5,
         "ALL CATEGORIES",
         {"Blue in Green", "So What", "Highway"}},
        {"active category",
         [this] { openCategory(jazzKey()); },
         m.Categoryselected1,
         "Category: Jazz",
         {"Blue in Green", "So What"}},
        {"one title of a category",
         [this] {
             openCategory(jazzKey());
             clickGridRow(tabs().activeCategoryView(), 2);
         },
         m.Titlesselected12,
         "One title from category: Jazz",
         {"So What"}},
        {"titles of a category",
         [this] {
             openCategory(jazzKey());
             clickGridRow(tabs().activeCategoryView(), 1);
             clickGridRow(tabs().activeCategoryView(), 2, Qt::ShiftModifier);
         },
         m.Titlesselected12,
         "Selected titles from category: Jazz",
         {"Blue in Green", "So What"}},
        {"album",
         [this] { openAlbum(m_night); },
         m.Albumselected5,
         "Custom album: Night",
         {"So What", "Highway"}},
        {"one title of an album",
         [this] {
             openAlbum(m_night);
             clickGridRow(tabs().shownAlbumView(), 2);
         },
         m.Titlesselected11,
         "One title from custom album: Night",
         {"Highway"}},
        {"titles menu on all categories",
         [this] {
             clickTab(tabs().Categories, 0);
             clickGridRow(tabs().activeCategoryView(), 1);
             clickGridRow(tabs().activeCategoryView(), 3, Qt::ShiftModifier);
         },
         m.Print3,
         "Selected titles from: ALL CATEGORIES",
         {"Blue in Green", "So What", "Highway"}},
        {"titles menu on a category",
         [this] {
             openCategory(jazzKey());
             clickGridRow(tabs().activeCategoryView(), 1);
         },
         m.Print3,
         "One title from category: Jazz",
         {"Blue in Green"}},
        {"titles menu on an album",
         [this] {
             openAlbum(m_night);
             clickGridRow(tabs().shownAlbumView(), 1);
         },
         m.Print3,
         "One title from custom album: Night",
         {"So What"}},
    };
    // Each case's prepare step sets the tab and the selection before its menu item is triggered.
    // SCOPED_TRACE names the case in any failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const auto [proposed, lines] = printWith([&c] { c.item->trigger(); });
        EXPECT_EQ(proposed, c.title);
        ASSERT_GT(lines.size(), 4);
        EXPECT_EQ(lines[0], c.title);
        EXPECT_TRUE(lines[1].startsWith(QString::number(c.titles.size()) +
                                        (c.titles.size() == 1 ? " title --- " : " titles --- ")))
            << qPrintable(lines[1]);
        // Five fixed lines plus one per title: two titles give 7.
        EXPECT_EQ(lines.size(), 5 + c.titles.size());
        for (const QString &title : c.titles)
            EXPECT_EQ(lines.filter(" " + title + " ").size(), 1) << qPrintable(title);
        EXPECT_EQ(pdf::title(pdfPath()), "Tunevarium report: " + c.title);
    }
}

TEST_F(MasterPrintingTest, PrintingCountsPagesWithTheCommandsDisabledAndCancelPrintsNothing)
{
    // A small page holds few lines: the three titles take more than one page.
    QPrinter &printer = m_printing->printer();
    // A page of 150 by 25 mm with no margins holds only a few lines, so three titles need at least
    // two pages.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    ASSERT_TRUE(printer.setPageSize(
        QPageSize(QSizeF(150, 25), QPageSize::Millimeter, QString(), QPageSize::ExactMatch)));
    QProgressBar *bar = m_frame->progressBar();
    QList<std::tuple<int, int, bool>> seen;
    // Each positive progress step records the page, the maximum and whether the menu bar is
    // enabled; the check below wants pages 1 to n of n, with the menu bar disabled throughout.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0)
            seen << std::tuple{value, bar->maximum(), m_frame->menuBar()->isEnabled()};
    });
    const auto [proposed, lines] = printWith([this] { menus().Allcategories5->trigger(); });
    const int pages = pdf::pageCount(pdfPath());
    ASSERT_GE(pages, 2);
    QList<std::tuple<int, int, bool>> expected;
    for (int p = 1; p <= pages; ++p)
        expected << std::tuple{p, pages, false};
    EXPECT_EQ(seen, expected);
    // The last line on page 1 is its footer, which gives the total page count.
    EXPECT_EQ(lines.last(), QStringLiteral("Tunevarium report: Page 1 of %1").arg(pages));
    // After printing, the commands are enabled again, the progress bar is hidden and the busy
    // cursor is gone.
    EXPECT_TRUE(m_frame->menuBar()->isEnabled());
    EXPECT_TRUE(m_frame->CommandPanel->isEnabled());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QFile::remove(pdfPath());
    // Pressing Cancel in the parameters dialog leaves no file behind.
    ParamsAnswer cancel(ParamsAnswer::Press::Cancel);
    menus().Allcategories5->trigger();
    EXPECT_TRUE(cancel.seen());
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

TEST_F(MasterPrintingTest, APageTooSmallIsReportedAndAnEmptyCategoryPrintsItsHeaders)
{
    QPrinter &printer = m_printing->printer();
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // A 60 by 12 mm page cannot fit the report, and a message says so.
    ASSERT_TRUE(printer.setPageSize(
        QPageSize(QSizeF(60, 12), QPageSize::Millimeter, QString(), QPageSize::ExactMatch)));
    {
        ParamsAnswer print(ParamsAnswer::Press::Print);
        DialogAnswer ok(TMessageDialog::Ok);
        menus().Allcategories5->trigger();
        EXPECT_TRUE(ok.seen());
        EXPECT_EQ(ok.text(), QStringLiteral("The page is too small for this report"));
        EXPECT_FALSE(QFile::exists(pdfPath()));
    }

    printer.setPageSize(QPageSize(QPageSize::A4));
    const int empty = m_library->categories().getOrCreate("Empty");
    openCategory(empty);
    const auto [proposed, lines] = printWith([this] { menus().Categoryselected1->trigger(); });
    EXPECT_EQ(proposed, QStringLiteral("Category: Empty"));
    EXPECT_EQ(pdf::pageCount(pdfPath()), 1);
    // An empty category still prints its five header lines, with a count of 0 titles and a time of
    // 0:00.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], QStringLiteral("0 titles --- 0:00"));
    EXPECT_EQ(lines[3], QStringLiteral("Category Artist Title Duration"));
}

TEST_F(MasterPrintingTest, TitlesTabsAndAlbumsDroppedOnPrintCatPrint)
{
    openCategory(jazzKey());
    TMyStringGridView *view = tabs().activeCategoryView();
    clickGridRow(view, 2);
    // The drag's start fills the work list, as a drag out of the grid does.
    emit view->gridStartDrag();
    std::unique_ptr<QMimeData> rows(view->createDragMime());
    auto [proposed, lines] = printWith([&] { dropOnPrintCat(rows.get()); });
    EXPECT_EQ(proposed, QStringLiteral("One title from category: Jazz"));
    EXPECT_EQ(lines.filter(" So What ").size(), 1);

    std::unique_ptr<QMimeData> tab(
        librarydrag::tabMime(LibraryDragKind::CategoryTab, tabs().activeCategoryKey()));
    std::tie(proposed, lines) = printWith([&] { dropOnPrintCat(tab.get()); });
    EXPECT_EQ(proposed, QStringLiteral("Category: Jazz"));
    EXPECT_EQ(lines.filter(" Blue in Green ").size(), 1);

    openAlbum(m_night);
    tab.reset(librarydrag::tabMime(LibraryDragKind::AlbumTab, m_night));
    std::tie(proposed, lines) = printWith([&] { dropOnPrintCat(tab.get()); });
    EXPECT_EQ(proposed, QStringLiteral("Custom album: Night"));
    // The album holds two titles: 5 + 2 lines.
    EXPECT_EQ(lines.size(), 7);

    TExtListView *list = tabs().AllAlbLV;
    list->selectOnly(0);
    QMimeData album;
    // A list drop carries only the album's key as its tag, and it prints the same report as the
    // album tab.
    album.setData(TExtListView::kItemTagsMime, QByteArray::number(m_night));
    std::tie(proposed, lines) = printWith([&] { dropOnPrintCat(&album); });
    EXPECT_EQ(proposed, QStringLiteral("Custom album: Night"));

    // Anything else is refused.
    QMimeData text;
    text.setText(QStringLiteral("So What"));
    // Plain text carries none of the known formats, so its drag-enter is refused.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(m_printing->PrintCat, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(MasterPrintingTest, WithoutAPrinterTheReportWaitsForAFileToBeChosen)
{
    // With no output file name, printing asks for one through a print dialog.
    m_printing->printer().setOutputFileName(QString());
    bool asked = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            // Rejecting the dialog stops the report, so no file is written.
            dialog->reject();
        }
    });
    poll.start();
    ParamsAnswer print(ParamsAnswer::Press::Print);
    menus().Allcategories5->trigger();
    EXPECT_TRUE(print.seen());
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

} // namespace
