/*
 * Drives the composed library window through its editing commands the way a user would, with
 * clicks on grid rows and tabs, drags onto the command row's drop targets and menu triggers, and
 * then checks the store, albums, categories, performers and play program. ModalScript answers the
 * modal windows these commands open: a 5 ms timer looks for the active modal widget and hands each
 * new one to the next queued step, and presses Escape on any extra one so a test does not block in
 * a nested event loop. Fixture helpers build a five-title library in two categories and two
 * albums, find rows and tabs, and send drag-enter, drag-move and drop events by hand. The last
 * test ends the program, reads the saved library with a separate command-line program, and starts
 * again.
 */
#include "app/LibraryEditing.h"
#include "ComposedWindowTest.h"
#include "app/CommandRow.h"
#include "app/LibraryDrag.h"
#include "app/LibraryWindow.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "app/QuickSearch.h"
#include "app/Renamer.h"
#include "app/SplashFrm.h"
#include "app/TuneAdder.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MessageDialog.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// Lets gtest print a QString in a failure message as its text in quotes rather than as an
// unreadable object.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What a message dialog showed.
struct Shown
{
    // Read from the dialog when it comes up and before the scripted button is pressed, so tests
    // can compare the question asked with the expected text, type and offered buttons.
    QString text;
    TMessageDialog::Type type = TMessageDialog::Type::Information;
    TMessageDialog::Buttons buttons;
};

// Handles the modal windows that come up, one step for each, in order, through their controls:
// message dialogs are answered with a button, the name prompt and the tune adder are typed in.
// Whatever comes after the last step is refused (Escape), so that a test never hangs.
class ModalScript
{
public:
    using Step = std::function<void(QWidget *modal)>;

    // The timer starts at construction, so a script must exist before the command that opens its
    // modal is run. Its ticks are delivered inside the modal's own event loop, which is how a step
    // runs while the command is still blocked in exec.
    ModalScript()
    {
        m_timer.setInterval(5);
        // The lambda captures this; the timer is a member, so destroying the script stops the
        // polling with it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Queues a step that expects a TMessageDialog, records what it showed and clicks the requested
    // button. If the dialog lacks that button it is rejected instead, so it still closes and the
    // command sees a refusal.
    ModalScript &answer(TMessageDialog::Button button)
    {
        m_steps.push_back([this, button](QWidget *modal) {
            auto *dialog = qobject_cast<TMessageDialog *>(modal);
            // A different window than expected is a test failure, and it is closed so its event
            // loop ends instead of waiting forever.
            if (!dialog) {
                ADD_FAILURE() << "expected a message, got " << qPrintable(modal->objectName());
                modal->close();
                return;
            }
            // Recorded before the click, because the click closes the dialog.
            messages.push_back({dialog->text(), dialog->type(), dialog->buttons()});
            if (QPushButton *b = dialog->button(button))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                dialog->reject();
        });
        return *this;
    }
    // Types a name into the name prompt and presses Enter.
    ModalScript &name(const QString &text)
    {
        // The prompt must be a TRenamer; any other modal fails the test and is closed.
        m_steps.push_back([this, text](QWidget *modal) {
            auto *prompt = qobject_cast<TRenamer *>(modal);
            if (!prompt) {
                ADD_FAILURE() << "expected the name prompt";
                modal->close();
                return;
            }
            // Each entry joins the title, the prefilled text and the status tip with '|', for
            // example "Enter new category name|Jazz|Type in new category name" when Jazz is
            // renamed.
            prompts.push_back(prompt->windowTitle() + '|' + prompt->Edit1->text() + '|' +
                              prompt->Edit1->statusTip());
            // Selecting first makes the typed text replace the prefilled name rather than append
            // to it.
            prompt->Edit1->selectAll();
            QTest::keyClicks(prompt->Edit1, text);
            QTest::keyClick(prompt->Edit1, Qt::Key_Return);
        });
        return *this;
    }
    // Queues any step; the tune adder tests use this to check and fill the window while it is
    // open.
    ModalScript &then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }
    // True once every queued step has been used; a step left over means an expected window never
    // came up.
    bool done() const { return m_steps.empty(); }

    std::vector<Shown> messages;
    QStringList prompts;
    // Counts the modals that came up after the steps ran out and were closed with Escape; tests
    // expect zero where no window should appear.
    int refused = 0;

private:
    // Called on each tick. A modal gets exactly one step per showing, however many ticks it stays
    // open.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // With no modal showing, the last one is forgotten. The adder and the name prompt are
        // reused widgets, so clearing here lets a later showing of the same widget count as a new
        // modal.
        if (!modal || !modal->isVisible()) {
            m_handled = nullptr;
            return;
        }
        // Still the same modal, for example the name prompt that stays open after a refused entry:
        // its step has already run.
        if (modal == m_handled)
            return;
        m_handled = modal;
        if (m_steps.empty()) {
            ++refused;
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        // The step is taken off the queue before it runs, so the queue is already correct if its
        // clicks lead to another modal whose loop polls again before the step returns.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(modal);
    }

    std::deque<Step> m_steps;
    QTimer m_timer;
    // A QPointer, so a modal deleted after closing reads as null instead of dangling.
    QPointer<QWidget> m_handled;
};

class LibraryEditingTest : public ComposedWindowTest
{
protected:
    // A fatal failure in the base SetUp ends this one at once; the quiet settings are written
    // before any test calls startProgram.
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(writeSettings(kQuietWindowSettings));
    }

    // Composes the library window with its playback and editing parts, shows it, waits for it and
    // closes the splash.
    void startProgram()
    {
        compose(WindowPart::LibraryWindow | WindowPart::Playback | WindowPart::Editing);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        closeSplash();
    }

    // Gets or creates the category and the performer by name, writes a one-byte file as the
    // title's source and adds the title quietly; returns the new title's key. Every title reuses
    // the same source path, and the file is rewritten each time.
    int addTitle(const QString &title, const QString &category, const QString &first,
                 const QString &last)
    {
        const int categoryKey = m_library->categories().getOrCreate(category);
        const int performerKey = m_library->DMM2().performerList()->getOrCreate(first, last);
        const QString source = m_runtime.filePath("packed.zip");
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        return m_library->DMM2().addTitle(source, title, AppendMode::Quiet, 45000.5, 100,
                                          performerKey, categoryKey, "/music/" + title + ".mid");
    }
    // Creates the album if needed and adds the titles one at a time. addTitles gets no album key,
    // so the album's page is made current before the calls and the previous page is restored after
    // them.
    int addAlbum(const QString &name, const QList<int> &titles)
    {
        TAlbList &albums = m_library->albums();
        const int key = albums.getOrCreate(name);
        LibraryTabs &t = tabs();
        const int before = t.Albums->currentIndex();
        t.Albums->setCurrentIndex(t.albumPageIndex(key));
        // The titles are added last to first. Evening is given {Blue, Thunder}, and albumKeys
        // later reads "Blue,Thunder" back, so each addition at -1, -1 lands ahead of the ones
        // added before it.
        for (auto it = titles.rbegin(); it != titles.rend(); ++it)
            EXPECT_TRUE(
                albums.addTitles(AlbumDropTarget::AlbumGrid, -1, -1, {QString::number(*it)}));
        t.Albums->setCurrentIndex(before);
        // Saved at once, so the albums are stored like the titles.
        EXPECT_TRUE(albums.save());
        return key;
    }
    // Rock: Highway, Stone, Thunder (Ann Lee); Jazz: Blue, So What (Bo Ray). Albums "Evening"
    // (Blue, Thunder) and "Road trip" (Highway, Thunder).
    void addSmallLibrary()
    {
        // m_rock holds Highway, Stone and Thunder at 0, 1 and 2; m_jazz holds Blue and So What at
        // 0 and 1. The tests index these lists by those positions.
        m_rock = {addTitle("Highway", "Rock", "Ann", "Lee"),
                  addTitle("Stone", "Rock", "Ann", "Lee"),
                  addTitle("Thunder", "Rock", "Ann", "Lee")};
        m_jazz = {addTitle("Blue", "Jazz", "Bo", "Ray"), addTitle("So What", "Jazz", "Bo", "Ray")};
        // Run after all titles are added and before the albums are built from them.
        m_library->categories().finishAllGrids();
        m_evening = addAlbum("Evening", {m_jazz[0], m_rock[2]});
        m_road = addAlbum("Road trip", {m_rock[0], m_rock[2]});
        // Tells the window about the new categories and albums, as the tests also do after marking
        // rows and before triggering a menu item.
        m_window->CategoriesChange();
        m_window->AlbumsChange();
    }

    LibraryTabs &tabs() { return m_window->tabs(); }
    LibraryMenus &menus() { return m_window->menus(); }
    CommandRow &row() { return m_editing->commandRow(); }
    TMyDB &store() { return m_library->DMM2().store(); }
    // A key no longer in the store has position 0, so false here means the title was deleted.
    bool live(int key) { return store().positionOfKey(key) != 0; }
    // The album's title keys in grid order, joined by commas, for example "12,15"; an empty album
    // gives an empty string.
    QString albumKeys(int album)
    {
        QStringList keys;
        m_library->albums().gridOfKey(album)->AllKeys(keys);
        return keys.join(',');
    }
    // Gives "title|category|first|last", for example "Blue|Jazz|Bo|Ray", or an empty string when
    // the record is gone.
    QString title(int key)
    {
        TitleRec rec;
        if (!store().getRecord(key, rec))
            return {};
        return QStringList{rec.title, rec.categoryName, rec.firstName, rec.lastName}.join('|');
    }

    // Clicks the centre of the tab and then processes events so the page change is handled before
    // the test reads the new page.
    void clickTab(TExtPageControl *control, int index)
    {
        QTabBar *bar = control->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    // Grid rows count from 1 and model rows from 0, so grid row 1 is model row 0; the point is the
    // centre of the cell in column 1.
    QPoint rowPoint(TMyStringGridView *view, int row)
    {
        return view->visualRect(view->model()->index(row - 1, 1)).center();
    }
    void clickGridRow(TMyStringGridView *view, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rowPoint(view, row));
        QApplication::processEvents();
    }
    // Page 0 of the Categories control is ALL CATEGORIES; the overload below finds a category's
    // page by its name.
    TMyStringGridView *categoryView(int page)
    {
        clickTab(tabs().Categories, page);
        return tabs().activeCategoryView();
    }
    TMyStringGridView *categoryView(const QString &name)
    {
        return categoryView(tabs().categoryPageIndex(m_library->categories().keyOfName(name)));
    }
    // Page 0 of the Albums control is the list of all albums; other pages show one album's grid.
    TMyStringGridView *albumView(const QString &name)
    {
        return albumView(tabs().albumPageIndex(m_library->albums().keyOfName(name)));
    }
    TMyStringGridView *albumView(int page)
    {
        clickTab(tabs().Albums, page);
        return tabs().shownAlbumView();
    }
    // The row of the grid showing the title.
    int rowOf(TMyStringGridView *view, int key) { return view->grid()->FindRowByKey(key); }
    // A press on the row and a move away with the button held: the grid starts its drag.
    std::unique_ptr<QMimeData> dragRows(TMyStringGridView *view, int row)
    {
        // The payload is built from the view right after the press, while the pressed row is
        // current. The move of three drag distances then only has to show, through the spy, that
        // the view starts its own drag.
        QSignalSpy started(view, &TMyStringGridView::gridStartDrag);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowPoint(view, row));
        std::unique_ptr<QMimeData> mime(view->createDragMime());
        QTest::mouseMove(view->viewport(),
                         rowPoint(view, row) + QPoint(0, 3 * QApplication::startDragDistance()));
        EXPECT_EQ(started.size(), 1);
        // Releasing ends the gesture so the next click on the grid starts fresh.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowPoint(view, row));
        return mime;
    }
    // The same with a tab of a page control.
    void dragTab(TExtPageControl *control, int index)
    {
        // Returns no payload; the tests build the tab's payload with tabMime and drop it
        // themselves.
        QTabBar *bar = control->tabBar();
        const QPoint at = bar->tabRect(index).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        // The move is three drag distances, well past Qt's threshold, so the bar starts its drag,
        // which sets the window's source flags and work list.
        QTest::mouseMove(bar, at + QPoint(3 * QApplication::startDragDistance(), 0));
        // The drag takes the button release.
        QApplication::processEvents();
    }
    // Enter, move and drop on the widget, as the drag delivers them; answers whether it took
    // the drop.
    bool dropOn(QWidget *target, const QMimeData &mime, QPoint at = {})
    {
        // A null point, including an explicit (0, 0), means the centre of the target.
        if (at.isNull())
            at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        // As with a real drag, a target that refuses the move gets no drop event, and that counts
        // as not taken.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        // Lets work posted by the drop handler finish before the caller reads the results.
        settle();
        return drop.isAccepted();
    }
    // Five rounds, so events posted while handling earlier events are also processed.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The unique_ptr takes the object returned by librarydrag::tabMime, and the caller's statement
    // deletes it when it ends.
    std::unique_ptr<QMimeData> tabMime(LibraryDragKind kind, int key)
    {
        return std::unique_ptr<QMimeData>(librarydrag::tabMime(kind, key));
    }

    QList<int> m_rock, m_jazz;
    int m_evening = 0;
    int m_road = 0;
};

using B = TMessageDialog::Button;
using T = TMessageDialog::Type;

// The cases run one after another on the same library, so each one sees what the earlier ones
// deleted. Each case is run first with its stop answers, where nothing may change, and then with
// its goOn answers, where the questions must match exactly and the command must take effect.
TEST_F(LibraryEditingTest, EveryConfirmationAsksItsQuestionAndOnlyItsAnswerGoesOn)
{
    struct Case
    {
        const char *name;
        std::function<void()> command;
        std::vector<Shown> questions;
        std::vector<B> goOn; // the answers that continue, one per question
        std::vector<B> stop; // answers that leave everything as it is
        // True once the command has been carried out; it must still be false after the refusal
        // run.
        std::function<bool()> done;
    };
    startProgram();
    addSmallLibrary();
    // Combines two buttons into the set a dialog offers.
    const auto both = [](TMessageDialog::Button a, TMessageDialog::Button b) {
        return TMessageDialog::Buttons(a) | b;
    };
    const Case cases[] = {
        {"delete one title (Delete button)",
         [&] {
             // Page 0 is ALL CATEGORIES; Stone is dragged alone onto the delete target.
             TMyStringGridView *view = categoryView(0);
             const auto mime = dragRows(view, rowOf(view, m_rock[1]));
             dropOn(row().TrashCat, *mime);
         },
         {{"Permanently delete \"Stone\" from the database and all albums?", T::Confirmation,
           both(B::Ok, B::Cancel)}},
         {B::Ok},
         {B::Cancel},
         [&] { return !live(m_rock[1]); }},
        {"delete several titles (pop-up)",
         [&] {
             TMyStringGridView *view = categoryView("Rock");
             clickGridRow(view, rowOf(view, m_rock[0]));
             clickGridRow(view, rowOf(view, m_rock[2]), Qt::ControlModifier);
             // The tab-change handler runs after marking, as in the tests below, before the menu
             // item is triggered.
             m_window->CategoriesChange();
             menus().Delete1->trigger();
         },
         {{"Permanently delete these 2 titles fom the database and all albums?", T::Confirmation,
           both(B::Ok, B::Cancel)}},
         {B::Ok},
         {B::Cancel},
         [&] { return !live(m_rock[0]) && !live(m_rock[2]); }},
        {"Categories > Delete > Titles selected",
         [&] {
             TMyStringGridView *view = categoryView("Jazz");
             clickGridRow(view, rowOf(view, m_jazz[1]));
             m_window->CategoriesChange();
             menus().Titlesselected6->trigger();
         },
         {{"Permanently delete these 1 titles fom the database and all albums?", T::Warning,
           both(B::Ok, B::Abort)}},
         {B::Ok},
         {B::Abort},
         [&] { return !live(m_jazz[1]); }},
        {"remove one title from an album",
         [&] {
             TMyStringGridView *view = albumView("Evening");
             clickGridRow(view, 1);
             m_window->AlbumsChange();
             menus().Titlesselected3->trigger();
         },
         {{"Delete this title from album \"Evening\" ?", T::Information, both(B::Ok, B::Cancel)}},
         {B::Ok},
         {B::Cancel},
         // Thunder went with the deletions above: Blue was its only title.
         [&] { return albumKeys(m_evening).isEmpty(); }},
        {"delete album",
         [&] {
             albumView("Evening");
             m_window->AlbumsChange();
             menus().Albumselected3->trigger();
         },
         {{"Permanently delete album \"Evening\" ?", T::Confirmation, both(B::Ok, B::Cancel)}},
         {B::Ok},
         {B::Cancel},
         [&] { return m_library->albums().indexOfKey(m_evening) < 0; }},
        {"delete category (twice asked, upper case)",
         [&] {
             // Asked twice: the refusal run answers Ok to the first question and Cancel to the
             // second, so only the second question stops the deletion.
             categoryView("Jazz");
             menus().Activecategory1->trigger();
         },
         {{"Permanently delete all \"Jazz\" titles from the database?", T::Confirmation,
           both(B::Ok, B::Cancel)},
          {"All \"JAZZ\" titles will be deleted!", T::Warning, both(B::Ok, B::Cancel)}},
         {B::Ok, B::Ok},
         {B::Ok, B::Cancel},
         [&] { return m_library->categories().keyOfName("Jazz") == 0; }},
        {"delete all albums",
         [&] {
             // Evening was deleted in the case before, so only Road trip is left, which is why the
             // questions say "all 1 albums".
             clickTab(tabs().Albums, 0);
             m_window->AlbumsChange();
             menus().Allalbums4->trigger();
         },
         {{"Are you sure you want to delete all 1 albums?", T::Warning, both(B::Yes, B::Cancel)},
          {"Deletion of all 1 albums will proceed!", T::Warning, both(B::Ok, B::Abort)}},
         {B::Yes, B::Ok},
         {B::Yes, B::Abort},
         [&] { return m_library->albums().count() == 0; }},
        {"delete \"ALL CATEGORIES\"",
         [&] {
             // Page 0 is ALL CATEGORIES, which only gets an information message and has no stop
             // answers.
             categoryView(0);
             m_editing->Activecategory1Click();
         },
         {{"\"ALL CATEGORIES\" is not a delete-able single category!", T::Information, B::Ok}},
         {B::Ok},
         {},
         [&] { return true; }},
        {"rename \"ALL CATEGORIES\"",
         [&] {
             categoryView(0);
             m_editing->Renameexisting1Click();
         },
         {{"\"ALL CATEGORIES\" is not a renameable single category", T::Information, B::Ok}},
         {B::Ok},
         {},
         [&] { return true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int titlesBefore = store().liveCount();
        const int albumsBefore = m_library->albums().count();
        // Cases with no stop answers, the information-only ones, skip the refusal run.
        if (!c.stop.empty()) {
            ModalScript refuse;
            for (B b : c.stop)
                refuse.answer(b);
            c.command();
            settle();
            // Every refusal answer was used, so each question came up before the stop.
            EXPECT_TRUE(refuse.done());
            EXPECT_EQ(store().liveCount(), titlesBefore) << "refused: nothing changes";
            EXPECT_EQ(m_library->albums().count(), albumsBefore);
            EXPECT_FALSE(c.done());
        }
        ModalScript accept;
        for (B b : c.goOn)
            accept.answer(b);
        c.command();
        settle();
        EXPECT_TRUE(accept.done());
        // No extra window came up after the expected questions.
        EXPECT_EQ(accept.refused, 0);
        // ASSERT, so that the indexing below stays within both lists.
        ASSERT_EQ(accept.messages.size(), c.questions.size());
        for (size_t i = 0; i < c.questions.size(); ++i) {
            EXPECT_EQ(accept.messages[i].text, c.questions[i].text);
            EXPECT_EQ(accept.messages[i].type, c.questions[i].type);
            EXPECT_EQ(accept.messages[i].buttons, c.questions[i].buttons);
        }
        EXPECT_TRUE(c.done());
    }
}

TEST_F(LibraryEditingTest, TitlesDraggedFromACategoryLeaveTheLibraryAndEveryAlbum)
{
    startProgram();
    addSmallLibrary();
    TMyStringGridView *view = categoryView("Rock");
    clickGridRow(view, rowOf(view, m_rock[0]));
    clickGridRow(view, rowOf(view, m_rock[2]), Qt::ControlModifier);
    // Highway and Thunder are marked, and the drag starts on Thunder's row; the work list holds
    // both keys in grid order.
    const auto mime = dragRows(view, rowOf(view, m_rock[2]));
    EXPECT_TRUE(m_window->fromCategories);
    EXPECT_EQ(m_window->workList(),
              (QStringList{QString::number(m_rock[0]), QString::number(m_rock[2])}));
    ModalScript script;
    script.answer(B::Ok);
    EXPECT_TRUE(dropOn(row().TrashCat, *mime));
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(live(m_rock[0]));
    EXPECT_FALSE(live(m_rock[2]));
    // Deleting from the library also takes the titles out of every album: Evening keeps Blue, and
    // Road trip, which held only these two, is empty.
    EXPECT_EQ(albumKeys(m_evening), QString::number(m_jazz[0]));
    EXPECT_EQ(albumKeys(m_road), QString());
    // Only Stone is left on the Rock page.
    EXPECT_EQ(view->grid()->TitleCount(), 1);
}

TEST_F(LibraryEditingTest, TitlesDraggedFromAnAlbumLeaveThatAlbumOnly)
{
    startProgram();
    addSmallLibrary();
    TMyStringGridView *view = albumView("Road trip"); // Highway, Thunder
    ASSERT_TRUE(view);
    // Row 2 of Road trip is Thunder.
    clickGridRow(view, 2);
    const auto mime = dragRows(view, 2);
    EXPECT_TRUE(m_window->fromAlbums);
    ModalScript script;
    script.answer(B::Ok);
    EXPECT_TRUE(dropOn(row().TrashCat, *mime));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Delete this title from album \"Road trip\" ?");
    EXPECT_EQ(albumKeys(m_road), QString::number(m_rock[0]));
    EXPECT_TRUE(live(m_rock[2])) << "still in the library";
    // Thunder leaves Road trip only; Evening still holds it after Blue.
    EXPECT_EQ(albumKeys(m_evening), QStringLiteral("%1,%2").arg(m_jazz[0]).arg(m_rock[2]));
}

TEST_F(LibraryEditingTest, ATitleRemovedFromASearchedAlbumIsTheOneMarked)
{
    startProgram();
    addSmallLibrary();
    QuickSearch search(*m_frame, *m_window);
    TMyStringGridView *view = albumView("Road trip"); // Highway, Thunder
    ASSERT_TRUE(view);
    // The search narrows the album grid to Thunder, so grid row 1 is Thunder even though it is the
    // album's second title.
    QTest::keyClicks(search.box(QuickSearch::Side::Albums), "thun");
    ASSERT_EQ(view->grid()->TitleCount(), 1);
    clickGridRow(view, 1); // Thunder, the album's second row
    m_window->AlbumsChange();
    ModalScript script;
    script.answer(B::Ok);
    menus().Titlesselected3->trigger();
    settle();
    ASSERT_EQ(script.messages.size(), 1u);
    // Highway is what remains, so the title removed was the marked one and not the album's first
    // row.
    EXPECT_EQ(albumKeys(m_road), QString::number(m_rock[0]));
}

TEST_F(LibraryEditingTest, AnAlbumTabDroppedOnDeleteAsksToDeleteTheAlbum)
{
    startProgram();
    addSmallLibrary();
    const int page = tabs().albumPageIndex(m_road);
    // The tab drag sets the window's source to albums and its work list to the album's titles,
    // Highway and Thunder.
    dragTab(tabs().Albums, page);
    EXPECT_TRUE(m_window->fromAlbums);
    EXPECT_EQ(m_window->workList(),
              (QStringList{QString::number(m_rock[0]), QString::number(m_rock[2])}));
    ModalScript script;
    script.answer(B::Ok);
    // The drop deletes the album itself, not its titles.
    EXPECT_TRUE(dropOn(row().TrashCat, *tabMime(LibraryDragKind::AlbumTab, m_road)));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Permanently delete album \"Road trip\" ?");
    EXPECT_LT(m_library->albums().indexOfKey(m_road), 0);
    EXPECT_TRUE(live(m_rock[0]) && live(m_rock[2])) << "its titles stay";
}

TEST_F(LibraryEditingTest, TheAllCategoriesTabDroppedOnEditOrDeleteDoesNothing)
{
    startProgram();
    addSmallLibrary();
    const int titles = store().liveCount();
    // The same tab drag, from ALL CATEGORIES, is dropped on both edit and delete.
    for (QToolButton *target : {row().EditCat, row().TrashCat}) {
        SCOPED_TRACE(qPrintable(target->objectName()));
        dragTab(tabs().Categories, 0);
        EXPECT_TRUE(m_window->fromCategories);
        EXPECT_EQ(m_window->workList().size(), titles) << "the tab carries every title";
        ModalScript script;
        // Key 0 with CategoryTab is the ALL CATEGORIES tab.
        dropOn(target, *tabMime(LibraryDragKind::CategoryTab, 0));
        EXPECT_EQ(script.refused, 0) << "no question, no window";
        EXPECT_EQ(store().liveCount(), titles);
        // Both categories of the small library remain.
        EXPECT_EQ(m_library->categories().count(), 2);
    }
}

TEST_F(LibraryEditingTest, ACategoryTabDroppedOnEditRenamesIt)
{
    startProgram();
    addSmallLibrary();
    // Jazz's tab is dragged, which also makes it the active category whose key the payload
    // carries.
    dragTab(tabs().Categories, tabs().categoryPageIndex(m_library->categories().keyOfName("Jazz")));
    ModalScript script;
    script.name("Cool Jazz");
    dropOn(row().EditCat, *tabMime(LibraryDragKind::CategoryTab, tabs().activeCategoryKey()));
    EXPECT_TRUE(script.done());
    ASSERT_EQ(script.prompts.size(), 1);
    // The prompt is prefilled with the current name; the rename shows up in every title of the
    // category.
    EXPECT_EQ(script.prompts[0], "Enter new category name|Jazz|Type in new category name");
    EXPECT_EQ(title(m_jazz[0]), "Blue|Cool Jazz|Bo|Ray");
}

TEST_F(LibraryEditingTest, TitlesDroppedOnAnAlbumLineJoinThatAlbum)
{
    startProgram();
    addSmallLibrary();
    TMyStringGridView *view = categoryView("Jazz");
    clickGridRow(view, 1);
    // Shift-click marks rows 1 to 2, both Jazz titles.
    clickGridRow(view, 2, Qt::ShiftModifier);
    const auto mime = dragRows(view, 2);
    clickTab(tabs().Albums, 0);
    QTreeView *report = tabs().AllAlbLV->reportView();
    const int line = tabs().AllAlbLV->rowOfTag(m_road);
    const QPoint at = report->visualRect(report->model()->index(line, 0)).center();
    EXPECT_TRUE(dropOn(report->viewport(), *mime, at));
    // The dropped titles are appended after the album's own, Highway and Thunder, in grid order.
    EXPECT_EQ(
        albumKeys(m_road),
        QStringLiteral("%1,%2,%3,%4").arg(m_rock[0]).arg(m_rock[2]).arg(m_jazz[0]).arg(m_jazz[1]));
    // The point two pixels above the viewport's bottom edge is below the last album line, where
    // the list takes no drop.
    EXPECT_FALSE(dropOn(report->viewport(), *mime, QPoint(5, report->viewport()->height() - 2)))
        << "below the last line is no album";
}

TEST_F(LibraryEditingTest, AClickOnADropTargetOnlyShowsItsHelp)
{
    startProgram();
    addSmallLibrary();
    const int titles = store().liveCount();
    ModalScript script;
    // Clicks on the two drop targets must open no window and change nothing.
    QTest::mouseClick(row().TrashCat, Qt::LeftButton);
    QTest::mouseClick(row().EditCat, Qt::LeftButton);
    settle();
    EXPECT_EQ(script.refused, 0);
    EXPECT_EQ(store().liveCount(), titles);
    EXPECT_FALSE(row().MailTitle->isEnabled()) << "mail is not built here";
    EXPECT_FALSE(row().PrintCat->isEnabled()) << "printing is not built here";
    // With titles marked the tab change enables the "Titles selected" items, but not these.
    TMyStringGridView *view = categoryView(0);
    clickGridRow(view, 1);
    // The tab-change handler updates the menu items for the marked row; mail and print stay
    // disabled with a row marked.
    m_window->CategoriesChange();
    EXPECT_TRUE(menus().Titlesselected8->isEnabled());
    EXPECT_FALSE(menus().Titlesselected4->isEnabled()) << "Mail > Titles selected";
    EXPECT_FALSE(menus().Titlesselected12->isEnabled()) << "Print > Title(s) selected";
    EXPECT_FALSE(menus().Mail3->isEnabled());
    EXPECT_FALSE(menus().Print3->isEnabled());
}

TEST_F(LibraryEditingTest, DeletingPlayedTitlesMovesThePlayingIndex)
{
    startProgram();
    addSmallLibrary();
    TPlayProgram &program = m_playback->player().program();
    // The program plays Highway, Blue, Thunder and So What, with index 2 on Thunder.
    const QStringList keys{QString::number(m_rock[0]), QString::number(m_jazz[0]),
                           QString::number(m_rock[2]), QString::number(m_jazz[1])};
    program.AddToProgramLast(keys);
    program.setCurrentIndex(2); // Thunder plays
    program.setActive(true);
    // Blue (before it) and Thunder (the title playing) go.
    TMyStringGridView *view = categoryView(0);
    clickGridRow(view, rowOf(view, m_jazz[0]));
    clickGridRow(view, rowOf(view, m_rock[2]), Qt::ControlModifier);
    const auto mime = dragRows(view, rowOf(view, m_rock[2]));
    ModalScript script;
    script.answer(B::Ok);
    dropOn(row().TrashCat, *mime);
    // Deleting Blue and Thunder leaves Highway and So What in the program.
    EXPECT_EQ(program.program(), (QStringList{keys[0], keys[3]}));
    EXPECT_EQ(program.currentIndex(), 0) << "stepping on plays the title after Thunder";
}

TEST_F(LibraryEditingTest, TabsAndTheAlbumListDroppedOnAddBringTheirTitles)
{
    startProgram();
    addSmallLibrary();
    TPlayProgram &program = m_playback->player().program();
    // A program is playing (not started here), so that a drop only adds.
    program.AddToProgramLast({QString::number(m_jazz[1])});
    program.setCurrentIndex(0);
    program.setActive(true);

    dragTab(tabs().Albums, tabs().albumPageIndex(m_road));
    EXPECT_TRUE(dropOn(m_frame->Play, *tabMime(LibraryDragKind::AlbumTab, m_road)));
    // The album tab's titles, Highway and Thunder, follow So What.
    EXPECT_EQ(program.program(),
              (QStringList{QString::number(m_jazz[1]), QString::number(m_rock[0]),
                           QString::number(m_rock[2])}));

    clickTab(tabs().Albums, 0);
    QTreeView *report = tabs().AllAlbLV->reportView();
    const QPoint line =
        report->visualRect(report->model()->index(tabs().AllAlbLV->rowOfTag(m_evening), 0))
            .center();
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, line);
    // The list asks its model for the drag's data when the drag starts.
    std::unique_ptr<QMimeData> mime(
        report->model()->mimeData(report->selectionModel()->selectedIndexes()));
    EXPECT_TRUE(m_window->fromAlbums);
    EXPECT_EQ(m_window->workList(),
              (QStringList{QString::number(m_jazz[0]), QString::number(m_rock[2])}));
    EXPECT_TRUE(dropOn(m_frame->Play, *mime));
    // Blue and Thunder are appended after the three entries already there.
    EXPECT_EQ(program.program().size(), 5);
    EXPECT_EQ(program.program().mid(3),
              (QStringList{QString::number(m_jazz[0]), QString::number(m_rock[2])}));
}

TEST_F(LibraryEditingTest, RowsOfEveryTitleGridDroppedOnAddJoinTheProgram)
{
    startProgram();
    addSmallLibrary();
    TPlayProgram &program = m_playback->player().program();
    program.AddToProgramLast({QString::number(m_jazz[1])});
    program.setCurrentIndex(0);
    program.setActive(true);
    QStringList expected{QString::number(m_jazz[1])};
    // Marks the given rows in order, Ctrl adding each after the first, adds their keys to the
    // expected program, and drags from the last one.
    const auto dragFrom = [&](TMyStringGridView *view, const QList<int> &keys) {
        clickGridRow(view, rowOf(view, keys[0]));
        for (int key : keys.mid(1))
            clickGridRow(view, rowOf(view, key), Qt::ControlModifier);
        for (int key : keys)
            expected << QString::number(key);
        return dragRows(view, rowOf(view, keys.last()));
    };
    EXPECT_TRUE(dropOn(m_frame->Play, *dragFrom(categoryView("Rock"), {m_rock[0], m_rock[2]})));
    // Each drop appends its titles in marking order, whichever grid they come from: a category
    // page, ALL CATEGORIES or an album.
    EXPECT_EQ(program.program(), expected) << "a category's own tab";
    EXPECT_TRUE(dropOn(m_frame->Play, *dragFrom(categoryView(0), {m_jazz[0]})));
    EXPECT_EQ(program.program(), expected) << "ALL CATEGORIES";
    EXPECT_TRUE(dropOn(m_frame->Play, *dragFrom(albumView("Road trip"), {m_rock[2]})));
    EXPECT_EQ(program.program(), expected) << "an album";
}

TEST_F(LibraryEditingTest, TheCommandRowStandsWhereTheLayoutPutsIt)
{
    startProgram();
    QWidget *panel = m_frame->CommandPanel;
    // Panel4 stands at (7, 0). The shown centred buttons run left to right from panel width / 2 -
    // (sum of widths + 25) / 2, each moved on by its width plus kGap. With a 600-pixel panel and
    // 300 pixels of buttons, the first starts at 300 - 162 = 138.
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(row().Panel4->pos(), QPoint(7, 0));
        int widths = 0;
        QList<QToolButton *> shown;
        // Hidden buttons take no space in the row.
        for (QToolButton *b : row().centredButtons())
            if (!b->isHidden()) {
                shown << b;
                widths += b->width();
            }
        int x = panel->width() / 2 - (widths + 25) / 2;
        for (QToolButton *b : shown) {
            EXPECT_EQ(b->x(), x) << qPrintable(b->objectName());
            x += b->width() + CommandRow::kGap;
        }
    };
    check("with the tools");
    EXPECT_EQ(row().centredButtons().size(), 6);
    // Toggled twice, back to the starting state, then the window is widened by 120 pixels; the row
    // must be centred again.
    menus().Showmusictoolbar1->trigger();
    menus().Showmusictoolbar1->trigger();
    m_frame->resize(m_frame->width() + 120, m_frame->height());
    settle();
    check("after a resize");
    EXPECT_TRUE(row().EditCat->isEnabled() && row().TrashCat->isEnabled() &&
                row().Panel4->isEnabled());
    EXPECT_FALSE(row().Archive->isEnabled()) << "archives come with their own commands";
}

TEST_F(LibraryEditingTest, TheTuneAdderEditsOneTitleAndCreatesWhatIsTyped)
{
    startProgram();
    addSmallLibrary();
    TMyStringGridView *view = categoryView(0);
    clickGridRow(view, rowOf(view, m_rock[1]));
    m_window->CategoriesChange();
    // The adder is the same object each time, so the script checks it by address.
    TTuneAdder &adder = m_editing->adder();
    ModalScript script;
    script.then([&](QWidget *modal) {
        ASSERT_EQ(modal, &adder);
        EXPECT_EQ(adder.Label2->text(), "Stone");
        EXPECT_EQ(adder.TitleEdit->text(), "Stone");
        // Artists are shown as "last, first".
        EXPECT_EQ(adder.Artists->currentText(), "Lee, Ann");
        EXPECT_EQ(adder.Categories->currentText(), "Rock");
        EXPECT_EQ(adder.Artists->count(), 2) << "no appended entry for one title";
        adder.TitleEdit->selectAll();
        QTest::keyClicks(adder.TitleEdit, "Rolling Stone");
        QTest::keyClick(adder.TitleEdit, Qt::Key_Return);
        // Return in the title box moves focus on to the artist box, unless the adder is not the
        // active window.
        EXPECT_TRUE(adder.Artists->hasFocus() || !adder.isActiveWindow());
        adder.Artists->lineEdit()->selectAll();
        // Typed as "last, first", so the stored performer has "The" as first name and "Beatles" as
        // last name, and the title becomes "Rolling Stone|Pop|The|Beatles".
        QTest::keyClicks(adder.Artists->lineEdit(), "Beatles, The");
        QTest::keyClick(adder.Artists->lineEdit(), Qt::Key_Return);
        adder.Categories->lineEdit()->selectAll();
        QTest::keyClicks(adder.Categories->lineEdit(), "Pop");
        QTest::keyClick(adder.Categories->lineEdit(), Qt::Key_Return);
    });
    menus().Edit1->trigger();
    settle();
    EXPECT_TRUE(script.done());
    // The typed artist and category did not exist before and are created.
    EXPECT_EQ(title(m_rock[1]), "Rolling Stone|Pop|The|Beatles");
    TPerfList &performers = *m_library->DMM2().performerList();
    const int beatles = performers.keyOfNames("The", "Beatles");
    ASSERT_GT(beatles, 0);
    QString first, last;
    performers.performerNames(beatles, first, last);
    EXPECT_EQ(first + ' ' + last, "The Beatles");
    EXPECT_GT(m_library->categories().keyOfName("Pop"), 0);
}

TEST_F(LibraryEditingTest, TheTuneAdderForSeveralTitlesChangesOnlyWhatWasChosen)
{
    startProgram();
    addSmallLibrary();
    TTuneAdder &adder = m_editing->adder();
    const auto markAll = [&] {
        TMyStringGridView *view = categoryView(0);
        clickGridRow(view, 1);
        // Shift-click from row 1 to the last row marks all five titles on ALL CATEGORIES.
        clickGridRow(view, view->grid()->TitleCount(), Qt::ShiftModifier);
        m_window->CategoriesChange();
    };

    // Nothing in common: OK as shown leaves every title as it was.
    markAll();
    {
        ModalScript script;
        script.then([&](QWidget *) {
            EXPECT_EQ(adder.Label2->text(), "5 titles to be assigned an artist and a category");
            EXPECT_EQ(adder.TitleEdit->text(), "Not applicable");
            EXPECT_FALSE(adder.TitleEdit->isEnabled());
            EXPECT_EQ(adder.Artists->currentText(), TTuneAdder::kNoCommonArtists);
            EXPECT_EQ(adder.Categories->currentText(), TTuneAdder::kNoCommonCategories);
            QTest::mouseClick(adder.OKBB, Qt::LeftButton);
        });
        menus().Edit1->trigger();
        settle();
        EXPECT_TRUE(script.done());
        // OK with the "no common" entries leaves both choices set to kLeaveUnchanged, so no title
        // changes.
        EXPECT_EQ(adder.choice().artistId, kLeaveUnchanged);
        EXPECT_EQ(adder.choice().categoryId, kLeaveUnchanged);
        EXPECT_EQ(title(m_rock[0]), "Highway|Rock|Ann|Lee");
        EXPECT_EQ(title(m_jazz[1]), "So What|Jazz|Bo|Ray");
    }

    // The last artist of the list for all five; categories left as they are.
    markAll();
    {
        ModalScript script;
        script.then([&](QWidget *) {
            // The second-to-last entry is Bo Ray; the last is the "no common artists" entry.
            adder.Artists->setCurrentIndex(adder.Artists->count() - 2); // "Ray, Bo"
            QTest::mouseClick(adder.OKBB, Qt::LeftButton);
        });
        menus().Edit1->trigger();
        settle();
    }
    // Every title now has Bo Ray, and each keeps its own category.
    EXPECT_EQ(title(m_rock[0]), "Highway|Rock|Bo|Ray");
    EXPECT_EQ(title(m_jazz[1]), "So What|Jazz|Bo|Ray");

    // Two Rock titles share category and artist: both show, and a new category is all that
    // changes.
    {
        TMyStringGridView *view = categoryView("Rock");
        // Rows 1 and 2 of Rock are Highway and Stone, both Rock and Bo Ray, so both boxes show the
        // shared values.
        clickGridRow(view, 1);
        clickGridRow(view, 2, Qt::ShiftModifier);
        m_window->CategoriesChange();
        ModalScript script;
        script.then([&](QWidget *) {
            EXPECT_EQ(adder.Categories->currentText(), "Rock");
            EXPECT_EQ(adder.Artists->currentText(), "Ray, Bo") << "the artist given above";
            EXPECT_EQ(adder.Artists->itemText(adder.Artists->count() - 1),
                      TTuneAdder::kNoCommonArtists);
            adder.Categories->setCurrentIndex(adder.Categories->findText("Jazz"));
            QTest::mouseClick(adder.OKBB, Qt::LeftButton);
        });
        menus().Edit1->trigger();
        settle();
        // The shared artist is passed through unchanged as the artist choice, so only the category
        // changes.
        EXPECT_EQ(adder.choice().artistId,
                  m_library->DMM2().performerList()->keyOfNames("Bo", "Ray"));
    }
    EXPECT_EQ(title(m_rock[0]), "Highway|Jazz|Bo|Ray");
    EXPECT_EQ(title(m_rock[1]), "Stone|Jazz|Bo|Ray");
    // Thunder was not marked and stays in Rock.
    EXPECT_EQ(title(m_rock[2]), "Thunder|Rock|Bo|Ray");

    // A typed artist with the category box emptied cancels: nothing is created.
    markAll();
    {
        ModalScript script;
        script.then([&](QWidget *) {
            adder.Artists->setEditText("Nobody, New");
            // An emptied category box cancels the edit, so the typed artist is not created and no
            // title changes.
            adder.Categories->setEditText(QString());
            QTest::mouseClick(adder.OKBB, Qt::LeftButton);
        });
        menus().Edit1->trigger();
        settle();
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(m_library->DMM2().performerList()->keyOfNames("New", "Nobody"), 0);
    EXPECT_EQ(title(m_rock[0]), "Highway|Jazz|Bo|Ray");
}

TEST_F(LibraryEditingTest, TheNamePromptRefusesAmpersandsAndBlanksAndTrims)
{
    startProgram();
    // The same prompt serves albums and categories; Panel4 opens it for a new album.
    TRenamer &prompt = m_editing->renamer();
    ModalScript script;
    script.then([&](QWidget *modal) {
        ASSERT_EQ(modal, &prompt);
        EXPECT_EQ(prompt.windowTitle(), "Enter new album name");
        const QPoint centre = m_frame->frameGeometry().center();
        // Centred on the main window's frame: the top-left corner is the frame centre minus half
        // the prompt's size.
        EXPECT_EQ(prompt.pos(),
                  QPoint(centre.x() - prompt.width() / 2, centre.y() - prompt.height() / 2))
            << "centred on the main window";
        QTest::keyClicks(prompt.Edit1, "Rock & Roll");
        QTest::keyClick(prompt.Edit1, Qt::Key_Return);
        // An ampersand is refused by replacing the text with the message, and the prompt stays
        // open.
        EXPECT_EQ(prompt.Edit1->text(), "\"&\" not allowed!  Please retry...");
        // Confirming the message text as a name is refused as well, because it contains an
        // ampersand.
        QTest::mouseClick(prompt.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(prompt.isVisible()) << "the message itself has an ampersand";
        prompt.Edit1->clear();
        QTest::keyClicks(prompt.Edit1, "    ");
        QTest::keyClick(prompt.Edit1, Qt::Key_Return);
        EXPECT_TRUE(prompt.isVisible()) << "spaces only";
        prompt.Edit1->clear();
        // Leading and trailing spaces are trimmed from the name that is taken.
        QTest::keyClicks(prompt.Edit1, "  Late night  ");
        QTest::keyClick(prompt.Edit1, Qt::Key_Return);
    });
    QTest::mouseClick(row().Panel4, Qt::LeftButton);
    settle();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(prompt.EnteredName, "Late night");
    EXPECT_GT(m_library->albums().keyOfName("Late night"), 0);

    // Cancel keeps the name the caller left (cleared): no album.
    ModalScript cancel;
    cancel.then([&](QWidget *) {
        QTest::keyClicks(prompt.Edit1, "Never");
        QTest::mouseClick(prompt.BitBtn2, Qt::LeftButton);
    });
    menus().NewAlb2->trigger();
    settle();
    EXPECT_TRUE(prompt.EnteredName.isEmpty());
    EXPECT_EQ(m_library->albums().keyOfName("Never"), 0);
}

TEST_F(LibraryEditingTest, ANewCategoryComesWithTheNoteThatItIsPurgedWhenEmpty)
{
    startProgram();
    ModalScript script;
    // The name step comes first, then the note that follows it.
    script.name("Blues").answer(B::Ok);
    menus().Createnew2->trigger();
    settle();
    ASSERT_EQ(script.messages.size(), 1u);
    // The note's text includes a CR LF pair and leading spaces, compared exactly.
    EXPECT_EQ(script.messages[0].text,
              "Please note this category will be purged after this session\r\n"
              "            unless you add titles to it!");
    EXPECT_EQ(script.messages[0].type, T::Information);
    EXPECT_GT(m_library->categories().keyOfName("Blues"), 0);
}

TEST_F(LibraryEditingTest, EditsSurviveTheProgramEndingRightAfterThem)
{
    startProgram();
    addSmallLibrary();
    // Rename Jazz, retitle Highway, delete Stone, put So What into "Evening".
    {
        ModalScript script;
        script.name("Cool Jazz");
        categoryView("Jazz");
        menus().Renameexisting1->trigger();
        settle();
    }
    {
        TMyStringGridView *view = categoryView(0);
        clickGridRow(view, rowOf(view, m_rock[0]));
        m_window->CategoriesChange();
        ModalScript script;
        script.then([&](QWidget *) {
            TTuneAdder &adder = m_editing->adder();
            adder.TitleEdit->setText("Highway 61");
            QTest::mouseClick(adder.OKBB, Qt::LeftButton);
        });
        menus().Edit1->trigger();
        settle();
    }
    {
        TMyStringGridView *view = categoryView(0);
        // Stone is deleted through the delete target.
        const auto mime = dragRows(view, rowOf(view, m_rock[1]));
        ModalScript script;
        script.answer(B::Ok);
        dropOn(row().TrashCat, *mime);
    }
    {
        TMyStringGridView *view = categoryView(0);
        const auto mime = dragRows(view, rowOf(view, m_jazz[1]));
        clickTab(tabs().Albums, 0);
        QTreeView *report = tabs().AllAlbLV->reportView();
        const int line = tabs().AllAlbLV->rowOfTag(m_evening);
        // So What is dropped on Evening's line in the all-albums list.
        dropOn(report->viewport(), *mime,
               report->visualRect(report->model()->index(line, 0)).center());
    }
    // Ends the program right after the edits, before the library is read back from its folder.
    dropProgram();

    QProcess tvlib;
    // The tool lists the library in the test's folder; it must finish within 10 seconds and exit
    // with 0.
    tvlib.start(TV_TVLIB, {"--folder", folder(), "list"});
    ASSERT_TRUE(tvlib.waitForFinished(10000));
    ASSERT_EQ(tvlib.exitCode(), 0) << tvlib.readAllStandardError().toStdString();
    QStringList rows;
    for (const QString &line : QString::fromUtf8(tvlib.readAllStandardOutput()).split('\n'))
        if (!line.isEmpty())
            rows << line.section('\t', 1, 3);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Cool Jazz\tBo Ray\tBlue", "Cool Jazz\tBo Ray\tSo What",
                                 "Rock\tAnn Lee\tHighway 61", "Rock\tAnn Lee\tThunder"}));

    // A fresh start must show the renamed category and Evening with So What appended, and the
    // retitled Highway must be row 1 of Road trip.
    startProgram();
    EXPECT_GT(m_library->categories().keyOfName("Cool Jazz"), 0);
    EXPECT_EQ(albumKeys(m_evening),
              QStringLiteral("%1,%2,%3").arg(m_jazz[0]).arg(m_rock[2]).arg(m_jazz[1]));
    EXPECT_EQ(m_library->albums().gridOfKey(m_road)->GetSummary(1).title, "Highway 61");
}

} // namespace
