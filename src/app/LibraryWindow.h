#pragma once

#include "LibraryMenus.h"
#include "LibraryTabs.h"
#include "SeamHooks.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <memory>

class MasterLibrary;
class QColorDialog;
class QPainter;
class QWidget;
class TMasterFrm;
struct Settings;

// The library half of the main window: the category and album tabs in DBPanel, the menu items
// whose enabled state follows them, the tab visibility and colour settings, the panel layout
// and the separator between the album and category panels. It keeps the selection lists and
// the work list that the commands take. Built after the library, so that the deferred start-up
// fills its tabs; the main window and the library must outlive it.
class CommandRow;

class LibraryWindow : public QObject
{
    Q_OBJECT

public:
    // The narrowest either panel may be made, by the separator or by narrowing the window.
    static constexpr int kMinPanelWidth = 140;

    LibraryWindow(TMasterFrm &master, MasterLibrary &library);
    ~LibraryWindow() override;

    LibraryTabs &tabs() { return *m_tabs; }
    LibraryMenus &menus() { return *m_menus; }
    // The command row's buttons; each subsystem enables the ones whose commands it carries out.
    CommandRow &commandRow() { return *m_commandRow; }

    bool albumsActive() const { return m_albumsActive; }
    bool categoriesActive() const { return m_categoriesActive; }
    bool showAlbumTabs() const { return m_showAlbTabs; }
    bool showCategoryTabs() const { return m_showCatTabs; }
    bool showTools() const { return m_showTools; }
    const QStringList &categorySelection() const { return m_categorySelection; }
    const QStringList &albumSelection() const { return m_albumSelection; }

    // Which side a drag or command started from; at most one is set.
    bool fromCategories = false;
    bool fromAlbums = false;
    void clearSideFlags() { fromCategories = fromAlbums = false; }
    // Refills both selection lists from the active grids and copies the list of the side
    // last used into the work list.
    const QStringList &collectWorkList();
    const QStringList &workList() const { return m_workList; }
    // A drag start fills the work list with what it carries.
    void setWorkList(const QStringList &keys) { m_workList = keys; }
    // The tab change of the side used last.
    void runLastSideChange();

    // Handlers.
    void CategoriesChange();
    void AlbumsChange();
    void AlbumsDrawTab(TExtPageControl &control, QPainter &painter, int index, bool active,
                       const QRect &rect);
    void AllAlbLVClick();
    void AllAlbLVDblClick();
    void AllAlbLVMouseUp(Qt::MouseButton button, QPoint listPos);
    void AllAlbLVKeyPress(QChar key);
    void CheckBox1MouseUp();
    void Panel3Resize();
    void DBPanelResize();
    void SeparatorMouseDown(QPoint globalPos);
    void SeparatorMouseMove(QPoint globalPos);
    void SeparatorMouseUp(QPoint globalPos);
    void Albumsummaryonly1Click();
    void CategorySummaryOnlyClick();
    void Color1Click();
    void Fontcolor1Click();
    void AlbPopUpPopup();
    void NewCatPopUpPopup();
    void ToolsLeftClick();
    void AllCatTVClick();
    void AllCatTVDblClick();
    void AllCatTVKeyPress(QChar key);
    void AllCatTVMouseUp(Qt::MouseButton button);
    void albumGridDblClick();
    void albumGridKeyPress(QChar key);
    void albumGridMouseUp(Qt::MouseButton button);
    // Play menus: each gathers title keys in display order and hands them to play.
    void Titlesselected7Click();
    void Albumselected4Click();
    void Allalbums5Click();
    void Titlesselected8Click();
    void Activecategory2Click();
    void Allcategories3Click();
    void Play3Click();

    // The bar drawn while the separator is dragged; nullptr when no drag runs.
    QWidget *separatorBar() const { return m_bar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ignoringTabChanges() const;
    void fillCategorySelection();
    void fillAlbumSelection();
    void updateTitlesMenu();
    void applyAlbumTabVisibility();
    void applyCategoryTabVisibility();
    void updateVisibilityCaptions();
    void play(const QStringList &keys, PlayRequest request);
    void chooseActiveColour(bool font);
    void applySettings(const Settings &s);
    void storeSettings(Settings &s) const;
    void connectCategoryView(TMyStringGridView *view);
    void connectAlbumView(TMyStringGridView *view);
    bool barPositionAllowed(int x) const;
    // What an empty category grid says to do first: only commands that exist are named.
    QString guideText() const;

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    std::unique_ptr<LibraryTabs> m_tabs;
    std::unique_ptr<LibraryMenus> m_menus;
    CommandRow *m_commandRow = nullptr;

    bool m_albumsActive = false;
    bool m_categoriesActive = false;
    bool m_showAlbTabs = true;
    bool m_showCatTabs = true;
    bool m_showTools = true;
    bool m_settingsApplied = false;
    QStringList m_categorySelection;
    QStringList m_albumSelection;
    QStringList m_workList;
    QString m_guide;

    // Separator drag: where it started (in DBPanel coordinates) and the panels' widths then.
    bool m_dragging = false;
    int m_dragStartX = 0;
    int m_startAlbWidth = 0;
    int m_startCatWidth = 0;
    QWidget *m_bar = nullptr;
    SeamHooks m_hooks; // last: cleared first
};
