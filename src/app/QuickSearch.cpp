/*
 * Builds one search box per library side and moves it into the strip row above whichever grid that
 * side shows. Typing runs apply, which makes a TTitleSearch over the view's grid on the first
 * non-blank query, switches the view onto the search results and writes the match totals on the
 * strip. The caption the lists had set is kept in listCaption, and stopSearch puts the source grid
 * and that caption back. follow reacts to page changes, to the end of start-up and to page
 * deletion by stopping the old search and moving the box. captionSet keeps listCaption current
 * when the lists rewrite the strip during a search, and the event filter refits the boxes and
 * handles Escape, Enter and Down.
 */
#include "QuickSearch.h"

#include "LibraryWindow.h"
#include "MasterFrm.h"
#include "gridmodel/TitleSearch.h"
#include "lists/Totals.h"
#include "ui/ExtPageControl.h"
#include "ui/Hint.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>

namespace {

// The widest the box gets; fitBox never lets it go below kMinBoxWidth, even on a page narrower
// than three times that.
constexpr int kBoxWidth = 150;
constexpr int kMinBoxWidth = 50;

// The panels may be dragged down to 140 pixels: the box takes a third of its page at most, so
// that the totals caption beside it stays readable.
void fitBox(QLineEdit *box)
{
    // For a 600-pixel page, 600/3 = 200 clamps to 150; for a 140-pixel page, 46 clamps up to 50. A
    // box with no parent keeps its old limit.
    if (const QWidget *page = box->parentWidget())
        box->setMaximumWidth(std::clamp(page->width() / 3, kMinBoxWidth, kBoxWidth));
}

QLineEdit *makeBox(const char *name, QWidget *parent)
{
    // Hidden until follow finds a strip row for it; the fixed height matches the strip, so the row
    // does not grow.
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setPlaceholderText(QStringLiteral("Search"));
    box->setClearButtonEnabled(true);
    box->setFixedHeight(LibraryTabs::kStripHeight);
    box->setMinimumWidth(kMinBoxWidth);
    box->hide();
    setHint(box, QStringLiteral("Find titles|Every word typed must occur in the title, artist, "
                                "category or origin (Ctrl+F, Escape clears)"));
    return box;
}

} // namespace

QuickSearch::QuickSearch(TMasterFrm &master, LibraryWindow &window) : m_window(window)
{
    LibraryTabs &tabs = window.tabs();
    m_categories.box = makeBox("CategorySearch", tabs.Categories);
    m_albums.box = makeBox("AlbumSearch", tabs.Albums);
    // Each box filters its own key presses and reruns the search on every text change, including a
    // change to empty, which stops it.
    for (Side side : {Side::Categories, Side::Albums}) {
        QLineEdit *box = state(side).box;
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this, side] { apply(side); });
    }
    // After the library window's own tab handlers, which set the captions of the new page.
    connect(tabs.Categories, &QTabWidget::currentChanged, this,
            [this] { follow(Side::Categories); });
    connect(tabs.Albums, &QTabWidget::currentChanged, this, [this] { follow(Side::Albums); });
    // When the lists rewrite a strip caption during a search, captionSet keeps the new text and
    // writes the totals over it again.
    connect(&tabs, &LibraryTabs::stripCaptionSet, this, &QuickSearch::captionSet);
    auto followBoth = [this] {
        follow(Side::Categories);
        follow(Side::Albums);
    };
    // Before start-up is complete the boxes are placed only when startupFinished arrives;
    // afterwards they are placed at once.
    if (master.startupComplete())
        followBoth();
    else
        connect(&master, &TMasterFrm::startupFinished, this, followBoth);

    // Parented to the main window but deleted by this object's destructor. WindowShortcut lets the
    // shortcut work from any widget in the main window.
    m_find = new QAction(QStringLiteral("Find"), &master);
    m_find->setObjectName(QStringLiteral("QuickSearchFind"));
    m_find->setShortcut(QKeySequence::Find);
    m_find->setShortcutContext(Qt::WindowShortcut);
    master.addAction(m_find);
    connect(m_find, &QAction::triggered, this, &QuickSearch::focusActiveBox);
}

QuickSearch::~QuickSearch()
{
    // Each search is stopped first, so its view gets its own grid and caption back before the
    // boxes are deleted. A box already gone reads as null through QPointer, and deleting null does
    // nothing.
    for (SideState *s : {&m_categories, &m_albums}) {
        stopSearch(*s);
        delete s->box;
    }
    delete m_find;
}

TMyStringGridView *QuickSearch::activeView(Side side) const
{
    LibraryTabs &tabs = m_window.tabs();
    // Albums use only the shown album view, categories the active category view; either may be
    // null, and then the side has nothing to search.
    return side == Side::Albums ? tabs.shownAlbumView() : tabs.activeCategoryView();
}

void QuickSearch::focusActiveBox()
{
    // The album box is chosen only when the album side is active and has a grid; otherwise the
    // category box. A hidden box takes no focus.
    const Side side =
        m_window.albumsActive() && activeView(Side::Albums) ? Side::Albums : Side::Categories;
    QLineEdit *box = state(side).box;
    if (!box->isVisible())
        return;
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

void QuickSearch::follow(Side side)
{
    SideState &s = state(side);
    TMyStringGridView *view = activeView(side);
    // Returns early when the same view is still active and the box's visibility already matches it
    // (shown with a view, hidden without), so repeated tab signals do not restart a search.
    if (view == s.view && (view != nullptr) == !s.box->isHidden())
        return;
    // The old search ends while s.view still names its view, so that view gets its own grid and
    // caption back.
    stopSearch(s);
    s.view = view;
    // Takes the box out of its old row before the row is replaced; a row already deleted reads as
    // null.
    if (s.row)
        s.row->removeWidget(s.box);
    s.row = view ? m_window.tabs().stripRowOf(view) : nullptr;
    if (!s.row) {
        // The album list: no grid to search. The box waits in the page control, so that a page
        // deleted with its children never takes it along.
        s.box->hide();
        s.box->setParent(side == Side::Albums ? m_window.tabs().Albums
                                              : m_window.tabs().Categories);
        return;
    }
    s.row->addWidget(s.box);
    // The page now holding the box is watched for Resize, so fitBox follows its width.
    s.box->parentWidget()->installEventFilter(this);
    fitBox(s.box);
    s.box->show();
    // A page being deleted takes the box back to safety first.
    connect(view, &QObject::destroyed, this, [this, side] {
        SideState &gone = state(side);
        if (gone.view)
            return;
        stopSearch(gone);
        if (gone.row)
            gone.row->removeWidget(gone.box);
        gone.box->hide();
        gone.box->setParent(side == Side::Albums ? m_window.tabs().Albums
                                                 : m_window.tabs().Categories);
    });
    // Reapplies the box's current text to the new view, so a query carries over to another page.
    apply(side);
}

void QuickSearch::apply(Side side)
{
    SideState &s = state(side);
    const QString query = s.box->text();
    // No view, or a blank or all-space query, ends the search and shows all rows again.
    if (!s.view || query.trimmed().isEmpty()) {
        stopSearch(s);
        return;
    }
    // The first non-blank query builds the search over the view's current grid and keeps the strip
    // caption for stopSearch to restore.
    if (!s.search) {
        s.search = std::make_unique<TTitleSearch>(*s.view->grid());
        if (QLabel *strip = m_window.tabs().stripOf(s.view))
            s.listCaption = strip->text();
        // The totals are rewritten each time the search reports new results, not only after
        // setQuery.
        connect(s.search.get(), &TTitleSearch::resultsChanged, this,
                [this, side] { showCaption(state(side)); });
    }
    s.search->setQuery(query);
    // The view is switched only once; later queries reuse the same results grid, which the view
    // already shows.
    if (s.view->grid() != &s.search->results())
        s.view->setGrid(&s.search->results());
    showCaption(s);
}

void QuickSearch::stopSearch(SideState &s)
{
    if (!s.search)
        return;
    // The source grid and saved caption go back only if the view still shows this search's
    // results; a view given some other grid is left alone.
    if (s.view && s.view->grid() == &s.search->results()) {
        s.view->setGrid(s.search->source());
        if (QLabel *strip = m_window.tabs().stripOf(s.view))
            strip->setText(s.listCaption);
    }
    // The search is deleted only after the view has been taken off its results grid.
    s.search.reset();
}

void QuickSearch::showCaption(SideState &s)
{
    // Writes nothing unless the search reports itself active, so the lists' caption stays.
    if (!s.view || !s.search || !s.search->isActive())
        return;
    if (QLabel *strip = m_window.tabs().stripOf(s.view))
        strip->setText(totals::searchCaption(s.search->shownCount(), s.search->totalCount(),
                                             s.search->shownSeconds()));
}

void QuickSearch::captionSet(TMyStringGridView *view)
{
    // Touches only a side that is searching this very view: the new list caption is kept for
    // restoring and then covered again by the totals.
    for (SideState *s : {&m_categories, &m_albums}) {
        if (!s->search || s->view != view)
            continue;
        if (QLabel *strip = m_window.tabs().stripOf(view))
            s->listCaption = strip->text();
        showCaption(*s);
    }
}

bool QuickSearch::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of a box's page refits the box; the event still goes on to the normal handling
    // below.
    if (event->type() == QEvent::Resize) {
        for (const SideState *s : {&m_categories, &m_albums})
            if (s->box && watched == s->box->parentWidget())
                fitBox(s->box);
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    for (Side side : {Side::Categories, Side::Albums}) {
        SideState &s = state(side);
        // A key acts only on the box that received it.
        if (watched != s.box)
            continue;
        if (key == Qt::Key_Escape) {
            // Clearing fires textChanged, which stops the search; the key is consumed so the
            // window does not also get Escape.
            s.box->clear();
            return true;
        }
        // Enter or Down goes on to the rows found.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) && s.view) {
            s.view->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
