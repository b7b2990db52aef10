#pragma once

#include <QHash>
#include <QList>

class QAction;
class QMenu;
class QWidget;

// The items of the library window's menus (View, Album, Categories, Titles) and its two tab
// pop-up menus. Items whose command is not part of this build exist with their captions and
// are never connected: triggering them does nothing. A pop-up item mirrors the main-menu item
// of the same command: it takes that item's enabled state when the pop-up opens and triggers
// it when chosen.
struct LibraryMenus
{
    LibraryMenus(QMenu *view, QMenu *album, QMenu *categories, QMenu *titles, QWidget *popupParent);

    // View
    QAction *Showmusictoolbar1 = nullptr;
    QAction *Albumsummaryonly1 = nullptr;
    QAction *CategorySummaryOnly = nullptr;
    QMenu *ActiveTabColors1 = nullptr;
    QAction *Color1 = nullptr;
    QAction *Fontcolor1 = nullptr;

    // Album
    QAction *NewAlb2 = nullptr;
    QAction *Rename1 = nullptr;
    QMenu *Delete2 = nullptr;
    QAction *Titlesselected3 = nullptr;
    QAction *Albumselected3 = nullptr;
    QAction *Allalbums4 = nullptr;
    QMenu *Play1 = nullptr;
    QAction *Titlesselected7 = nullptr;
    QAction *Albumselected4 = nullptr;
    QAction *Allalbums5 = nullptr;
    QMenu *Mail1 = nullptr;
    QAction *Titlesselected1 = nullptr;
    QAction *Albumselected1 = nullptr;
    QAction *Allalbums2 = nullptr;
    QMenu *Savetodisk1 = nullptr;
    QAction *Titlesselected2 = nullptr;
    QAction *Albumselected2 = nullptr;
    QAction *Allalbums3 = nullptr;
    QMenu *Print1 = nullptr;
    QAction *Albumselected5 = nullptr;
    QAction *Titlesselected11 = nullptr;
    QMenu *Archive1 = nullptr;
    QAction *Titlesselected9 = nullptr;
    QAction *Albumsselected1 = nullptr;
    QAction *Allalbums6 = nullptr;

    // Categories
    QAction *Createnew2 = nullptr;
    QAction *Renameexisting1 = nullptr;
    QMenu *Delete3 = nullptr;
    QAction *Titlesselected6 = nullptr;
    QAction *Activecategory1 = nullptr;
    QMenu *Sortby1 = nullptr;
    QAction *Category1 = nullptr;
    QAction *Duration1 = nullptr;
    QAction *Origin1 = nullptr;
    QAction *Dateobtained1 = nullptr;
    QMenu *Play2 = nullptr;
    QAction *Titlesselected8 = nullptr;
    QAction *Activecategory2 = nullptr;
    QAction *Allcategories3 = nullptr;
    QMenu *Mail2 = nullptr;
    QAction *Titlesselected4 = nullptr;
    QAction *Category2 = nullptr;
    QAction *Allcategories1 = nullptr;
    QMenu *Savetodisk2 = nullptr;
    QAction *Titlesselected5 = nullptr;
    QAction *Categoryselected2 = nullptr;
    QAction *Allcategories2 = nullptr;
    QMenu *Print2 = nullptr;
    QAction *Allcategories5 = nullptr;
    QAction *Categoryselected1 = nullptr;
    QAction *Titlesselected12 = nullptr;
    QMenu *Archive2 = nullptr;
    QAction *Titlesselected10 = nullptr;
    QAction *Activecategory3 = nullptr;
    QAction *Allcategories4 = nullptr;

    // Titles
    QAction *Edit1 = nullptr;
    QAction *Delete4 = nullptr;
    QAction *Mail3 = nullptr;
    QAction *Print3 = nullptr;
    QAction *Play3 = nullptr;

    // Pop-ups of the tab controls.
    QMenu *AlbPopUp = nullptr;
    QMenu *NewCatPopUp = nullptr;
    QAction *Renamealbum2 = nullptr;
    QAction *Deletecategory1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *Edit2 = nullptr;

    // The main-menu item a pop-up item stands for; nullptr for items of the main menus.
    QAction *twinOf(QAction *popupItem) const { return m_twins.value(popupItem); }
    // All items of a pop-up (submenus included) that stand for one of `sources`.
    QList<QAction *> popupItemsFor(QMenu *popup, const QList<QAction *> &sources) const;
    // Gives every item of the pop-up the enabled state of its twin.
    void syncPopup(QMenu *popup) const;

    // The "Titles selected" items of each side, and the album side's "All albums" items.
    QList<QAction *> albumTitleItems() const;
    QList<QAction *> albumSelectedItems() const;
    QList<QAction *> allAlbumItems() const;
    QList<QAction *> categoryTitleItems() const;
    QList<QAction *> activeCategoryItems() const;

private:
    QAction *twin(QMenu *popup, QAction *source, const QString &caption = QString());
    QMenu *mirrorMenu(QMenu *popup, QMenu *source);

    QHash<QAction *, QAction *> m_twins;
};
