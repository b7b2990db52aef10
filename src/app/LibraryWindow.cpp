/*
 * Ties the library window's two tab sides, album list, grids, menus, toolbar and panel separator
 * to the album and category lists and to the main window's hooks. The constructor gives the tabs
 * to both lists as their pages and connects every grid view as it is made; a start-up hook applies
 * the stored settings, and once start-up finishes both change handlers run. CategoriesChange and
 * AlbumsChange record which side was used last and its selected title keys, and enable menu items
 * to match. Clicks, Enter and menu picks become play requests built from those keys, and a
 * settings hook writes tab visibility, toolbar state and tab colours back.
 */
#include "LibraryWindow.h"

#include "CommandRow.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "Settings.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"
#include "ui/SidePanel.h"
#include "ui/WinColor.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabBar>

namespace {

// Captions of the toolbar toggle item, chosen by m_showTools in ToolsLeftClick and applySettings;
// the ampersand marks the item's shortcut letter.
const QString kHideTools = QStringLiteral("&Hide music toolbar");
const QString kShowTools = QStringLiteral("&Show music toolbar");

// The tool buttons that only show with the music toolbar.
const char *const kToolWidgets[] = {"DrivePanel", "LoadPanel", "Archive", "PrintCat"};

// The style's standard drive icon, used both for the album list items and on every album tab after
// the first.
QIcon albumPicture(const QWidget *widget)
{
    return widget->style()->standardIcon(QStyle::SP_DriveCDIcon);
}

// Sets each action in turn; an empty list changes nothing.
void enable(const QList<QAction *> &items, bool on)
{
    for (QAction *a : items)
        a->setEnabled(on);
}

} // namespace

// The tabs are built into the main window's album and category panels, with the category list's
// summary grid on the summary page.
LibraryWindow::LibraryWindow(TMasterFrm &master, MasterLibrary &library)
    : m_master(master), m_library(library),
      m_tabs(std::make_unique<LibraryTabs>(master.AlbPanel, master.CatPanel,
                                           library.categories().summaryGrid())),
      m_menus(std::make_unique<LibraryMenus>(master.View1, master.Album1, master.Categories1,
                                             master.Title1, &master)),
      m_commandRow(new CommandRow(master.CommandPanel)), m_hooks(master.seams())
{
    LibraryTabs &t = *m_tabs;
    // The view-made signals are connected before the lists receive the tabs as their pages, so
    // each view a list makes from then on gets its handlers.
    connect(&t, &LibraryTabs::categoryViewMade, this, &LibraryWindow::connectCategoryView);
    connect(&t, &LibraryTabs::albumViewMade, this, &LibraryWindow::connectAlbumView);
    // Both lists drive the same LibraryTabs object, one through each of its page interfaces.
    library.categories().setPages(&t);
    library.albums().setPages(&t);
    // The summary view is made with the tabs, before any connection above exists, so it is
    // connected here directly.
    connectCategoryView(t.AllCatTV);

    const QIcon picture = albumPicture(&master);
    // One picture serves as both icons of each list item.
    t.AllAlbLV->setItemIcons(picture, picture);
    // The page control calls back here to paint each album tab.
    t.Albums->OnDrawTab = [this](TExtPageControl &control, QPainter &painter, int index,
                                 bool active, const QRect &rect) {
        AlbumsDrawTab(control, painter, index, active, rect);
    };
    connect(t.Categories, &QTabWidget::currentChanged, this, &LibraryWindow::CategoriesChange);
    connect(t.Albums, &QTabWidget::currentChanged, this, &LibraryWindow::AlbumsChange);
    connect(t.AllAlbLV, &TExtListView::itemClicked, this, &LibraryWindow::AllAlbLVClick);
    connect(t.AllAlbLV, &TExtListView::itemDoubleClicked, this, &LibraryWindow::AllAlbLVDblClick);
    // Only the button and the list position are passed on; the modifiers are dropped.
    connect(t.AllAlbLV, &TExtListView::mouseReleased, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
                AllAlbLVMouseUp(button, pos);
            });
    connect(t.AllAlbLV, &TExtListView::keyPressed, this, &LibraryWindow::AllAlbLVKeyPress);
    connect(t.CheckBox1, &QCheckBox::clicked, this, &LibraryWindow::CheckBox1MouseUp);
    // The filter handles resizes of this strip and of DBPanel, mouse events on the separator and
    // releases on both tab bars; see eventFilter.
    t.Panel3->installEventFilter(this);
    t.Categories->tabBar()->installEventFilter(this);
    t.Albums->tabBar()->installEventFilter(this);
    master.DBPanel->installEventFilter(this);
    master.Separator->installEventFilter(this);
    // Both panels keep their minimum however narrow the window: the album panel yields down to
    // it, and the category panel asks for no more than it.
    master.AlbPanel->setMinimumWidth(kMinPanelWidth);
    master.CatPanel->setMinimumWidth(kMinPanelWidth);
    master.CatPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    LibraryMenus &m = *m_menus;
    connect(m.Showmusictoolbar1, &QAction::triggered, this, &LibraryWindow::ToolsLeftClick);
    connect(m.Albumsummaryonly1, &QAction::triggered, this, &LibraryWindow::Albumsummaryonly1Click);
    connect(m.CategorySummaryOnly, &QAction::triggered, this,
            &LibraryWindow::CategorySummaryOnlyClick);
    connect(m.Color1, &QAction::triggered, this, &LibraryWindow::Color1Click);
    connect(m.Fontcolor1, &QAction::triggered, this, &LibraryWindow::Fontcolor1Click);
    connect(m.AlbPopUp, &QMenu::aboutToShow, this, &LibraryWindow::AlbPopUpPopup);
    connect(m.NewCatPopUp, &QMenu::aboutToShow, this, &LibraryWindow::NewCatPopUpPopup);
    // Each play item is paired with its handler; triggered's checked argument is dropped by the
    // connection.
    const std::pair<QAction *, void (LibraryWindow::*)()> plays[] = {
        {m.Titlesselected7, &LibraryWindow::Titlesselected7Click},
        {m.Albumselected4, &LibraryWindow::Albumselected4Click},
        {m.Allalbums5, &LibraryWindow::Allalbums5Click},
        {m.Titlesselected8, &LibraryWindow::Titlesselected8Click},
        {m.Activecategory2, &LibraryWindow::Activecategory2Click},
        {m.Allcategories3, &LibraryWindow::Allcategories3Click},
        {m.Play3, &LibraryWindow::Play3Click}};
    for (const auto &[item, handler] : plays)
        connect(item, &QAction::triggered, this, handler);
    // Sorts the summary grid by its first column only while the summary page is active;
    // CategoriesChange also disables the item on category pages.
    connect(m.Category1, &QAction::triggered, this, [this] {
        if (m_tabs->activeCategoryKey() == 0)
            m_library.categories().summaryGrid().SortByColumn(0);
    });
    // These sorts are handed to the category list, which applies them to the active category.
    const std::pair<QAction *, SortCommand> sorts[] = {
        {m.Duration1, SortCommand::Duration},
        {m.Origin1, SortCommand::Origin},
        {m.Dateobtained1, SortCommand::DateObtained}};
    for (const auto &[item, command] : sorts)
        connect(item, &QAction::triggered, this,
                [this, command] { m_library.categories().sortActive(command); });

    // The deferred start-up fills the tabs: the settings decide which tabs show before the
    // first one is made, and the menus take the state of the active tabs once it is done.
    m_hooks.set(&MasterSeams::applyWindowSettings, [this] {
        applySettings(m_master.currentSettings());
        // Until this is set, the settings hook below writes nothing, so a save requested before
        // start-up cannot store the window's initial member values over the loaded ones.
        m_settingsApplied = true;
        // Every subsystem has set its hooks and made its menu items by now; the guide shows
        // behind the questions the start-up may ask.
        m_guide = guideText();
        // Views made before this point got the guide as it stood then, so every category view gets
        // the finished text.
        for (TMyStringGridView *view : m_tabs->categoryViews())
            view->setEmptyText(m_guide);
    });
    m_hooks.set(&MasterSeams::windowSettings, [this](Settings &s) {
        if (m_settingsApplied)
            storeSettings(s);
    });
    // Files dropped on the window join the category whose tab is active.
    m_hooks.set(&MasterSeams::activeCategoryCaption,
                [this] { return m_library.categories().nameOfKey(m_tabs->activeCategoryKey()); });
    // Returns the selection of the side used last, refreshed on each call.
    m_hooks.set(&MasterSeams::markedTitles, [this] { return collectWorkList(); });
    // AlbumsChange runs first and CategoriesChange last, so after start-up the category side
    // counts as the active one and its selection drives the Title menu.
    connect(&master, &TMasterFrm::startupFinished, this, [this] {
        AlbumsChange();
        CategoriesChange();
    });
}

// Builds the hint shown in an empty category grid from the enabled, visible File menu items named
// below, with ampersands and "..." removed, so a caption such as "&Scan..." reads "Scan".
QString LibraryWindow::guideText() const
{
    // A narrow grid wraps the lines between the names of the commands, never inside one.
    const auto unbroken = [](QString text) { return text.replace(' ', QChar::Nbsp); };
    QStringList commands;
    // A missing, disabled or hidden item is left out, and with neither present the command part is
    // empty.
    for (const char *name : {"GetLocal2", "ScansystemforMIDIfiles1"}) {
        const auto *item = m_master.File1->findChild<QAction *>(QString::fromLatin1(name));
        if (item && item->isEnabled() && item->isVisible())
            commands << unbroken(
                item->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    }
    // Yields text such as "File > A / B", where the spaces inside "File > " and inside each
    // command name cannot break.
    const QString menu = unbroken(QStringLiteral("File > ")) + commands.join(QStringLiteral(" / "));
    // Without a drop hook the hint only names commands, and with no commands it is empty; with the
    // hook, the drop line shows alone or followed by the commands.
    if (!m_master.seams().importDroppedFiles)
        return commands.isEmpty() ? QString() : QStringLiteral("Use ") + menu + " to add titles";
    const QString drop = QStringLiteral("Drop MIDI or ZIP files here");
    return commands.isEmpty() ? drop : drop + QStringLiteral(",\nor use ") + menu;
}

LibraryWindow::~LibraryWindow()
{
    // Both lists drop their pointer to the tabs, which m_tabs destroys along with this window.
    m_library.categories().setPages(nullptr);
    m_library.albums().setPages(nullptr);
}

// Every category view, the summary view included, sends its clicks and keys to the same handlers,
// which read the active page rather than the sending view.
void LibraryWindow::connectCategoryView(TMyStringGridView *view)
{
    view->setEmptyText(m_guide);
    connect(view, &TMyStringGridView::gridClick, this, &LibraryWindow::AllCatTVClick);
    connect(view, &TMyStringGridView::gridDblClick, this, &LibraryWindow::AllCatTVDblClick);
    connect(view, &TMyStringGridView::gridKeyPress, this, &LibraryWindow::AllCatTVKeyPress);
    connect(
        view, &TMyStringGridView::gridMouseUp, this,
        [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) { AllCatTVMouseUp(button); });
}

// Album views have no single-click handler; a left button release runs AlbumsChange instead.
void LibraryWindow::connectAlbumView(TMyStringGridView *view)
{
    connect(view, &TMyStringGridView::gridDblClick, this, &LibraryWindow::albumGridDblClick);
    connect(view, &TMyStringGridView::gridKeyPress, this, &LibraryWindow::albumGridKeyPress);
    connect(view, &TMyStringGridView::gridMouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
                albumGridMouseUp(button);
            });
}

// Tab changes do nothing until start-up completes and while the main window's cancel flag is set.
bool LibraryWindow::ignoringTabChanges() const
{
    return !m_master.startupComplete() || m_master.cancelFlag();
}

// Copies the selected keys of the active category page's grid; without a view or grid the
// selection is emptied rather than left stale.
void LibraryWindow::fillCategorySelection()
{
    if (TMyStringGridView *view = m_tabs->activeCategoryView(); view && view->grid())
        view->grid()->SelectedKeys(m_categorySelection);
    else
        m_categorySelection.clear();
}

// Same as fillCategorySelection for the album page that is shown; the album list page has no view,
// so its selection is empty.
void LibraryWindow::fillAlbumSelection()
{
    if (TMyStringGridView *view = m_tabs->shownAlbumView(); view && view->grid())
        view->grid()->SelectedKeys(m_albumSelection);
    else
        m_albumSelection.clear();
}

// Refreshes both selections, then copies the one of the side used last; the returned reference
// stays valid until the next call.
const QStringList &LibraryWindow::collectWorkList()
{
    fillCategorySelection();
    fillAlbumSelection();
    m_workList = m_albumsActive ? m_albumSelection : m_categorySelection;
    return m_workList;
}

void LibraryWindow::updateTitlesMenu()
{
    // A non-empty category selection enables the Title menu on either side; an album selection
    // counts only while the album side is active.
    const bool on =
        !m_categorySelection.isEmpty() || (m_albumsActive && !m_albumSelection.isEmpty());
    m_master.Title1->menuAction()->setEnabled(on);
}

void LibraryWindow::CategoriesChange()
{
    if (ignoringTabChanges())
        return;
    TCatList &categories = m_library.categories();
    const int key = m_tabs->activeCategoryKey();
    // Key 0 is the summary page, whose totals are refreshed as a whole; any other key is looked up
    // by index in the category list.
    if (key == 0)
        categories.refreshSummaryTotals();
    else
        categories.refreshCategoryTotals(categories.indexOfKey(key));
    m_categoriesActive = true;
    m_albumsActive = false;
    fillCategorySelection();
    updateTitlesMenu();

    // Items that act on one category are off on the summary page, Category1 only works there, and
    // Delete3 is always on for this side.
    const bool summary = key == 0;
    LibraryMenus &m = *m_menus;
    m.Category1->setEnabled(summary);
    m.Renameexisting1->setEnabled(!summary);
    m.Delete3->menuAction()->setEnabled(true);
    m.Activecategory1->setEnabled(!summary);
    enable(m.categoryTitleItems(), !m_categorySelection.isEmpty());
    enable(m.activeCategoryItems(), !summary);
}

// Key 0 is the album list page; there the album items follow the list's selection, while on an
// album page they act on that album.
void LibraryWindow::AlbumsChange()
{
    if (ignoringTabChanges())
        return;
    TAlbList &albums = m_library.albums();
    const int key = m_tabs->shownAlbumKey();
    if (key != 0)
        albums.refreshAlbumTotals(albums.indexOfKey(key));
    m_albumsActive = true;
    m_categoriesActive = false;
    fillAlbumSelection();
    updateTitlesMenu();

    LibraryMenus &m = *m_menus;
    if (key != 0) {
        enable(m.albumSelectedItems(), true);
        m.Rename1->setEnabled(true);
        m.Delete2->menuAction()->setEnabled(true);
        const bool marked = !m_albumSelection.isEmpty();
        enable(m.albumTitleItems(), marked);
        // On an album page the Title menu follows the album selection alone, replacing what
        // updateTitlesMenu set.
        m_master.Title1->menuAction()->setEnabled(marked);
        return;
    }
    // Titles cannot be picked on the list page, so the title items and the Title menu are turned
    // off.
    enable(m.albumTitleItems(), false);
    m_master.Title1->menuAction()->setEnabled(false);
    const bool selected = m_tabs->selectedListAlbumKey() != 0;
    enable(m.albumSelectedItems(), selected);
    m.Rename1->setEnabled(selected);
    m.Delete2->menuAction()->setEnabled(selected);
    // Only the list-page path reapplies tab visibility; the album-page path has returned above.
    applyAlbumTabVisibility();
}

// Tab 0, the album list page, shows its caption centred with no picture; the active flag is not
// used.
void LibraryWindow::AlbumsDrawTab(TExtPageControl &control, QPainter &painter, int index, bool,
                                  const QRect &rect)
{
    const QString caption = control.tabText(index);
    if (index == 0) {
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, caption);
        return;
    }
    constexpr int kPicture = 16;
    // Centres the 16-pixel picture one pixel below middle: for a 22-pixel tab it starts (22 - 16)
    // / 2 + 1 = 4 pixels below the tab's top.
    const int top = rect.top() + (rect.height() - kPicture) / 2 + 1;
    albumPicture(&control).paint(&painter, QRect(rect.left() + 5, top, kPicture, kPicture));
    painter.setBackgroundMode(Qt::TransparentMode);
    // The text starts 5 + 16 + 5 = 26 pixels right of the tab's left edge, after the picture and a
    // gap.
    const QRect text(rect.left() + 5 + kPicture + 5, rect.top(), rect.width(), rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

void LibraryWindow::AllAlbLVClick()
{
    AlbumsChange();
}

// Opens the page of the album selected in the list; an index below 1 is either no page or the list
// page itself, so nothing happens.
void LibraryWindow::AllAlbLVDblClick()
{
    const int index = m_tabs->albumPageIndex(m_tabs->selectedListAlbumKey());
    if (index < 1)
        return;
    // The tab is made visible first, since summary-only mode hides album tabs.
    m_tabs->Albums->setTabVisible(index, true);
    m_tabs->Albums->setCurrentIndex(index);
}

void LibraryWindow::AllAlbLVMouseUp(Qt::MouseButton button, QPoint listPos)
{
    if (button == Qt::RightButton)
        m_menus->AlbPopUp->popup(m_tabs->AllAlbLV->mapToGlobal(listPos));
}

void LibraryWindow::AllAlbLVKeyPress(QChar key)
{
    // Carriage return, the Enter key, acts as a double click.
    if (key == QChar(13))
        AllAlbLVDblClick();
}

void LibraryWindow::CheckBox1MouseUp()
{
    // Checked shows the list as a report, unchecked as large icons.
    m_tabs->AllAlbLV->setViewStyle(m_tabs->CheckBox1->isChecked()
                                       ? TExtListView::ViewStyle::Report
                                       : TExtListView::ViewStyle::LargeIcon);
}

void LibraryWindow::Panel3Resize()
{
    QFrame *strip = m_tabs->Panel3;
    // The check box fills the strip less 4 pixels each side; a strip narrower than 8 pixels gives
    // it width 0, not a negative one.
    m_tabs->CheckBox1->setGeometry(4, 0, std::max(strip->width() - 8, 0), strip->height());
}

// Runs on each DBPanel resize and whenever the toolbar is toggled or settings are applied.
void LibraryWindow::DBPanelResize()
{
    if (auto *layout = qobject_cast<QBoxLayout *>(m_master.DBPanel->layout())) {
        layout->setSpacing(0);
        // The album panel starts at 32 with the toolbar (4 + the 28-pixel command row), else 0.
        layout->setContentsMargins(5, m_showTools ? 4 : 0, 5, 5);
    }
    m_master.CommandPanel->setFixedHeight(28);
    // The command row and the named tool buttons in it follow the toolbar state; names not found
    // are skipped.
    m_master.CommandPanel->setVisible(m_showTools);
    for (const char *name : kToolWidgets)
        if (auto *w = m_master.CommandPanel->findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(m_showTools);
}

void LibraryWindow::ToolsLeftClick()
{
    m_showTools = !m_showTools;
    m_menus->Showmusictoolbar1->setText(m_showTools ? kHideTools : kShowTools);
    DBPanelResize();
    // Reruns the change handler of the side used last so its menu items are set again.
    runLastSideChange();
}

void LibraryWindow::runLastSideChange()
{
    if (m_albumsActive)
        AlbumsChange();
    else
        CategoriesChange();
}

// x is in DBPanel coordinates; the album panel keeps its minimum and the separator stays at least
// 35 pixels inside the window's right edge.
bool LibraryWindow::barPositionAllowed(int x) const
{
    return x >= kMinPanelWidth && x <= m_master.width() - 35;
}

void LibraryWindow::SeparatorMouseDown(QPoint globalPos)
{
    // Records where the drag started and both panel widths, which SeparatorMouseUp measures the
    // drag against.
    m_dragging = true;
    m_dragStartX = m_master.DBPanel->mapFromGlobal(globalPos).x();
    m_startAlbWidth = m_master.AlbPanel->width();
    m_startCatWidth = m_master.CatPanel->width();
}

void LibraryWindow::SeparatorMouseMove(QPoint globalPos)
{
    if (!m_dragging)
        return;
    QFrame *separator = m_master.Separator;
    // The bar's position is the separator's left edge moved by the pointer's distance from where
    // the drag began.
    const int x = separator->x() + m_master.DBPanel->mapFromGlobal(globalPos).x() - m_dragStartX;
    // Outside the allowed range the bar stays where it last was.
    if (!barPositionAllowed(x))
        return;
    if (!m_bar) {
        // The bar is made on the first move of a drag, filled with the window text colour, 4
        // pixels wide and as tall as the separator.
        m_bar = new QWidget(m_master.DBPanel);
        m_bar->setObjectName(QStringLiteral("SeparatorBar"));
        m_bar->setAutoFillBackground(true);
        QPalette p = m_bar->palette();
        p.setColor(QPalette::Window, p.color(QPalette::WindowText));
        m_bar->setPalette(p);
    }
    m_bar->setGeometry(x, separator->y(), 4, separator->height());
    m_bar->show();
    m_bar->raise();
}

void LibraryWindow::SeparatorMouseUp(QPoint globalPos)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    delete m_bar;
    m_bar = nullptr;
    // The drag distance is clamped so neither panel drops below its minimum: were the minimum 150
    // and the category panel 300 wide, a drag of +200 becomes +150.
    int d = m_master.DBPanel->mapFromGlobal(globalPos).x() - m_dragStartX;
    if (d > 0)
        d = std::max(std::min(d, m_startCatWidth - kMinPanelWidth), 0);
    else if (d < 0)
        d = std::min(std::max(d, -(m_startAlbWidth - kMinPanelWidth)), 0);
    if (d != 0) {
        // Only the album panel gets a width; the category panel, whose horizontal size policy is
        // Ignored, takes what remains.
        m_master.AlbPanel->setPreferredWidth(m_startAlbWidth + d);
        // The panels take their new widths now, not at the next layout pass.
        m_master.DBPanel->layout()->activate();
    }
}

void LibraryWindow::applyAlbumTabVisibility()
{
    // The flag also decides whether album tabs made later show.
    m_tabs->setAlbumTabsShown(m_showAlbTabs);
    TExtPageControl *albums = m_tabs->Albums;
    // Hiding moves to tab 0 first, so the current tab is never hidden; tab 0 is never hidden or
    // shown here.
    if (!m_showAlbTabs)
        albums->setCurrentIndex(0);
    for (int i = 1; i < albums->count(); ++i)
        albums->setTabVisible(i, m_showAlbTabs);
}

void LibraryWindow::applyCategoryTabVisibility()
{
    m_tabs->setCategoryTabsShown(m_showCatTabs);
    TExtPageControl *categories = m_tabs->Categories;
    if (!m_showCatTabs)
        categories->setCurrentIndex(0);
    for (int i = 1; i < categories->count(); ++i)
        categories->setTabVisible(i, m_showCatTabs);
}

void LibraryWindow::updateVisibilityCaptions()
{
    // Each caption names what the next click of its item will do.
    m_menus->Albumsummaryonly1->setText(m_showAlbTabs
                                            ? QStringLiteral("Show album summary tab only")
                                            : QStringLiteral("Show all album tabs"));
    m_menus->CategorySummaryOnly->setText(m_showCatTabs
                                              ? QStringLiteral("Show category summary tab only")
                                              : QStringLiteral("Show all category tabs"));
}

// The flag passes to the tabs even without album pages, so pages made later follow it; existing
// tabs change only when there is more than the list page.
void LibraryWindow::Albumsummaryonly1Click()
{
    m_showAlbTabs = !m_showAlbTabs;
    m_tabs->setAlbumTabsShown(m_showAlbTabs);
    if (m_tabs->Albums->count() > 1)
        applyAlbumTabVisibility();
    updateVisibilityCaptions();
}

void LibraryWindow::CategorySummaryOnlyClick()
{
    m_showCatTabs = !m_showCatTabs;
    m_tabs->setCategoryTabsShown(m_showCatTabs);
    if (m_tabs->Categories->count() > 1)
        applyCategoryTabVisibility();
    updateVisibilityCaptions();
}

// Offers the current active-tab colour, or its font colour, from the category control; cancelling
// changes nothing.
void LibraryWindow::chooseActiveColour(bool font)
{
    TExtPageControl *categories = m_tabs->Categories;
    QColorDialog dialog(font ? categories->TabActiveFontColor() : categories->TabActiveColor(),
                        &m_master);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor colour = dialog.selectedColor();
    // The chosen colour goes to both page controls, so they stay equal and storeSettings can read
    // either.
    for (TExtPageControl *control : {m_tabs->Albums, categories}) {
        if (font)
            control->setTabActiveFontColor(colour);
        else
            control->setTabActiveColor(colour);
    }
}

void LibraryWindow::Color1Click()
{
    chooseActiveColour(false);
}

void LibraryWindow::Fontcolor1Click()
{
    chooseActiveColour(true);
}

// Runs just before the popup opens: items acting on all albums need at least one album, and title
// items are off on the album list page.
void LibraryWindow::AlbPopUpPopup()
{
    LibraryMenus &m = *m_menus;
    m.syncPopup(m.AlbPopUp);
    const bool anyAlbum = m_library.albums().count() > 0;
    for (QAction *a : m.popupItemsFor(m.AlbPopUp, m.allAlbumItems()))
        a->setEnabled(anyAlbum);
    if (m_tabs->shownAlbumKey() == 0)
        for (QAction *a : m.popupItemsFor(m.AlbPopUp, m.albumTitleItems()))
            a->setEnabled(false);
}

void LibraryWindow::NewCatPopUpPopup()
{
    m_menus->syncPopup(m_menus->NewCatPopUp);
}

// Empty key lists are dropped, and so is every request when no playKeys hook is set.
void LibraryWindow::play(const QStringList &keys, PlayRequest request)
{
    if (!keys.isEmpty() && m_master.seams().playKeys)
        m_master.seams().playKeys(keys, request);
}

void LibraryWindow::AllCatTVClick()
{
    CategoriesChange();
}

void LibraryWindow::AllCatTVDblClick()
{
    fillCategorySelection();
    play(m_categorySelection, PlayRequest::Play);
}

void LibraryWindow::AllCatTVKeyPress(QChar key)
{
    if (key == QChar(13)) {
        fillCategorySelection();
        play(m_categorySelection, PlayRequest::PlayFromKey);
    }
}

void LibraryWindow::AllCatTVMouseUp(Qt::MouseButton button)
{
    // The state is refreshed first, so a right click offers the menu for the current selection.
    CategoriesChange();
    if (button == Qt::RightButton)
        play(m_categorySelection, PlayRequest::OfferMenu);
}

void LibraryWindow::albumGridDblClick()
{
    fillAlbumSelection();
    play(m_albumSelection, PlayRequest::Play);
}

void LibraryWindow::albumGridKeyPress(QChar key)
{
    if (key == QChar(13)) {
        fillAlbumSelection();
        play(m_albumSelection, PlayRequest::PlayFromKey);
    }
}

void LibraryWindow::albumGridMouseUp(Qt::MouseButton button)
{
    // A right click fills the album selection itself, since it skips AlbumsChange.
    if (button == Qt::RightButton) {
        fillAlbumSelection();
        play(m_albumSelection, PlayRequest::OfferMenu);
        return;
    }
    AlbumsChange();
}

void LibraryWindow::Titlesselected7Click()
{
    fillAlbumSelection();
    play(m_albumSelection, PlayRequest::Play);
}

void LibraryWindow::Albumselected4Click()
{
    TAlbList &albums = m_library.albums();
    // A negative index means no active album; otherwise every key the album's grid shows plays,
    // selected or not.
    const int index = albums.activeAlbum();
    if (index < 0)
        return;
    QStringList keys;
    albums.at(index).grid->ShownKeys(keys);
    play(keys, PlayRequest::Play);
}

void LibraryWindow::Allalbums5Click()
{
    // The albums in the order the album list shows them.
    const TExtListView &list = *m_tabs->AllAlbLV;
    QStringList keys;
    for (int row = 0; row < list.count(); ++row) {
        // Each row's tag is an album key; a key with no grid is skipped.
        if (TMyStringGrid *grid = m_library.albums().gridOfKey(list.tagAt(row))) {
            QStringList members;
            grid->ShownKeys(members);
            keys += members;
        }
    }
    play(keys, PlayRequest::Play);
}

void LibraryWindow::Titlesselected8Click()
{
    fillCategorySelection();
    play(m_categorySelection, PlayRequest::Play);
}

void LibraryWindow::Activecategory2Click()
{
    // The summary page is no category of its own.
    TMyStringGrid *grid = m_library.categories().gridOfKey(m_tabs->activeCategoryKey());
    // When the key names no grid, nothing plays.
    if (!grid)
        return;
    QStringList keys;
    grid->ShownKeys(keys);
    play(keys, PlayRequest::Play);
}

void LibraryWindow::Allcategories3Click()
{
    QStringList keys;
    m_library.categories().summaryGrid().ShownKeys(keys);
    play(keys, PlayRequest::Play);
}

void LibraryWindow::Play3Click()
{
    // Plays the selection of the side used last.
    play(collectWorkList(), PlayRequest::Play);
}

void LibraryWindow::applySettings(const Settings &s)
{
    m_showAlbTabs = s.showAlbTabs;
    m_showCatTabs = s.showCatTabs;
    m_showTools = s.showTools;
    // The flags reach the tabs before any tab is made, so new tabs follow the stored visibility
    // without being hidden later.
    m_tabs->setAlbumTabsShown(m_showAlbTabs);
    m_tabs->setCategoryTabsShown(m_showCatTabs);
    updateVisibilityCaptions();
    m_menus->Showmusictoolbar1->setText(m_showTools ? kHideTools : kShowTools);
    for (TExtPageControl *control : {m_tabs->Albums, m_tabs->Categories}) {
        // Both controls take the same stored colours, converted from their stored Windows form.
        control->setTabActiveColor(fromWinColor(s.tabActiveColor));
        control->setTabActiveFontColor(fromWinColor(s.tabActiveFontColor));
    }
    // Shows or hides the toolbar as the stored setting says.
    DBPanelResize();
}

void LibraryWindow::storeSettings(Settings &s) const
{
    s.showAlbTabs = m_showAlbTabs;
    s.showCatTabs = m_showCatTabs;
    s.showTools = m_showTools;
    // Only the category control's colours are read; both controls always hold the same ones.
    s.tabActiveColor = toWinColor(m_tabs->Categories->TabActiveColor());
    s.tabActiveFontColor = toWinColor(m_tabs->Categories->TabActiveFontColor());
}

bool LibraryWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Separator presses and releases act only for the left button, but every mouse press, move and
    // release there is consumed.
    if (watched == m_master.Separator) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
            type == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
                SeparatorMouseDown(global);
            else if (type == QEvent::MouseMove)
                SeparatorMouseMove(global);
            else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
                SeparatorMouseUp(global);
            return true;
        }
    } else if (watched == m_master.DBPanel && type == QEvent::Resize) {
        DBPanelResize();
    } else if (watched == m_tabs->Panel3 && type == QEvent::Resize) {
        Panel3Resize();
    } else if (type == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (watched == m_tabs->Categories->tabBar()) {
            clearSideFlags();
            CategoriesChange();
            if (mouse->button() == Qt::RightButton)
                m_menus->NewCatPopUp->popup(global);
        } else if (watched == m_tabs->Albums->tabBar()) {
            AlbumsChange();
            if (mouse->button() == Qt::RightButton)
                m_menus->AlbPopUp->popup(global);
        }
    }
    // Every event except the consumed separator mouse events goes on to its widget.
    return QObject::eventFilter(watched, event);
}
