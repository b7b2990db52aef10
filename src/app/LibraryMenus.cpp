/*
 * Builds the library window's menu items into the four given menus and two tab pop-ups parented to
 * popupParent, giving every action and submenu an object name so other code can find it by name.
 * Pop-up items come from twin and mirrorMenu. These record each pop-up action in m_twins against
 * the main-menu action it stands for and make choosing it trigger that action. popupItemsFor and
 * syncPopup then walk a pop-up's children through that map. A submenu must be filled before it is
 * mirrored, because mirrorMenu copies only the actions it holds at that moment.
 */
#include "LibraryMenus.h"

#include <QAction>
#include <QMenu>

namespace {

// The menu creates the action and is its parent; the Latin-1 name becomes the object name that
// lookups and the pop-up "Pop" names are built from.
QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Both the submenu and its menu action get the name, so a search by name finds it among menus as
// well as among actions.
QMenu *submenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *m = menu->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

} // namespace

LibraryMenus::LibraryMenus(QMenu *view, QMenu *album, QMenu *categories, QMenu *titles,
                           QWidget *popupParent)
{
    Showmusictoolbar1 = item(view, "Showmusictoolbar1", QStringLiteral("&Hide music toolbar"));
    view->addSeparator();
    Albumsummaryonly1 =
        item(view, "Albumsummaryonly1", QStringLiteral("Show album summary tab only"));
    CategorySummaryOnly =
        item(view, "CategorySummaryOnly", QStringLiteral("Show category summary tab only"));
    ActiveTabColors1 = submenu(view, "ActiveTabColors1", QStringLiteral("Active tab colors"));
    Color1 = item(ActiveTabColors1, "Color1", QStringLiteral("&Color..."));
    Fontcolor1 = item(ActiveTabColors1, "Fontcolor1", QStringLiteral("&Font color..."));

    // Items appear in the order they are added. The pop-ups below copy these submenus in the same
    // order.
    NewAlb2 = item(album, "NewAlb2", QStringLiteral("&Create new"));
    Rename1 = item(album, "Rename1", QStringLiteral("&Rename"));
    Delete2 = submenu(album, "Delete2", QStringLiteral("&Delete"));
    Titlesselected3 = item(Delete2, "Titlesselected3", QStringLiteral("&Titles selected"));
    Albumselected3 = item(Delete2, "Albumselected3", QStringLiteral("&Album selected"));
    Allalbums4 = item(Delete2, "Allalbums4", QStringLiteral("A&ll albums"));
    album->addSeparator();
    Play1 = submenu(album, "Play1", QStringLiteral("&Play"));
    Titlesselected7 = item(Play1, "Titlesselected7", QStringLiteral("&Titles selected"));
    Albumselected4 = item(Play1, "Albumselected4", QStringLiteral("&Album selected"));
    Allalbums5 = item(Play1, "Allalbums5", QStringLiteral("A&ll albums"));
    Mail1 = submenu(album, "Mail1", QStringLiteral("&Mail"));
    Titlesselected1 = item(Mail1, "Titlesselected1", QStringLiteral("&Titles selected"));
    Albumselected1 = item(Mail1, "Albumselected1", QStringLiteral("Album &selected"));
    Allalbums2 = item(Mail1, "Allalbums2", QStringLiteral("&All albums"));
    Savetodisk1 = submenu(album, "Savetodisk1", QStringLiteral("&Save to disk"));
    Titlesselected2 = item(Savetodisk1, "Titlesselected2", QStringLiteral("&Titles selected"));
    Albumselected2 = item(Savetodisk1, "Albumselected2", QStringLiteral("&Album selected"));
    Allalbums3 = item(Savetodisk1, "Allalbums3", QStringLiteral("A&ll albums"));
    Print1 = submenu(album, "Print1", QStringLiteral("P&rint"));
    Albumselected5 = item(Print1, "Albumselected5", QStringLiteral("&Album selected"));
    Titlesselected11 = item(Print1, "Titlesselected11", QStringLiteral("&Title(s) selected"));
    Archive1 = submenu(album, "Archive1", QStringLiteral("Ar&chive"));
    Titlesselected9 = item(Archive1, "Titlesselected9", QStringLiteral("&Titles selected"));
    Albumsselected1 = item(Archive1, "Albumsselected1", QStringLiteral("&Album selected"));
    Allalbums6 = item(Archive1, "Allalbums6", QStringLiteral("A&ll albums"));

    Createnew2 = item(categories, "Createnew2", QStringLiteral("&Create new"));
    Renameexisting1 = item(categories, "Renameexisting1", QStringLiteral("&Rename"));
    Delete3 = submenu(categories, "Delete3", QStringLiteral("&Delete"));
    Titlesselected6 = item(Delete3, "Titlesselected6", QStringLiteral("&Titles selected"));
    Activecategory1 = item(Delete3, "Activecategory1", QStringLiteral("Active &category"));
    Sortby1 = submenu(categories, "Sortby1", QStringLiteral("S&ort by"));
    Category1 = item(Sortby1, "Category1", QStringLiteral("&Category"));
    Duration1 = item(Sortby1, "Duration1", QStringLiteral("&Duration"));
    Origin1 = item(Sortby1, "Origin1", QStringLiteral("&Origin"));
    Dateobtained1 = item(Sortby1, "Dateobtained1", QStringLiteral("Date o&btained"));
    categories->addSeparator();
    Play2 = submenu(categories, "Play2", QStringLiteral("&Play"));
    Titlesselected8 = item(Play2, "Titlesselected8", QStringLiteral("&Titles selected"));
    Activecategory2 = item(Play2, "Activecategory2", QStringLiteral("Active &category"));
    Allcategories3 = item(Play2, "Allcategories3", QStringLiteral("&All categories"));
    Mail2 = submenu(categories, "Mail2", QStringLiteral("&Mail"));
    Titlesselected4 = item(Mail2, "Titlesselected4", QStringLiteral("&Titles selected"));
    Category2 = item(Mail2, "Category2", QStringLiteral("Active &category"));
    Allcategories1 = item(Mail2, "Allcategories1", QStringLiteral("&All categories"));
    Savetodisk2 = submenu(categories, "Savetodisk2", QStringLiteral("&Save to disk"));
    Titlesselected5 = item(Savetodisk2, "Titlesselected5", QStringLiteral("&Titles selected"));
    Categoryselected2 = item(Savetodisk2, "Categoryselected2", QStringLiteral("Active &category"));
    Allcategories2 = item(Savetodisk2, "Allcategories2", QStringLiteral("&All categories"));
    Print2 = submenu(categories, "Print2", QStringLiteral("P&rint"));
    Allcategories5 = item(Print2, "Allcategories5", QStringLiteral("&All categories"));
    Categoryselected1 = item(Print2, "Categoryselected1", QStringLiteral("Active &category"));
    Titlesselected12 = item(Print2, "Titlesselected12", QStringLiteral("&Title(s) selected"));
    Archive2 = submenu(categories, "Archive2", QStringLiteral("Ar&chive"));
    Titlesselected10 = item(Archive2, "Titlesselected10", QStringLiteral("&Titles selected"));
    Activecategory3 = item(Archive2, "Activecategory3", QStringLiteral("Active &category"));
    Allcategories4 = item(Archive2, "Allcategories4", QStringLiteral("&All categories"));

    Play3 = item(titles, "Play3", QStringLiteral("&Play"));
    Edit1 = item(titles, "Edit1", QStringLiteral("&Edit"));
    Delete4 = item(titles, "Delete4", QStringLiteral("&Delete"));
    Mail3 = item(titles, "Mail3", QStringLiteral("&Mail"));
    Print3 = item(titles, "Print3", QStringLiteral("P&rint"));

    // Each pop-up is a child of popupParent, not of a main menu, so it lives as long as that
    // widget.
    AlbPopUp = new QMenu(popupParent);
    AlbPopUp->setObjectName(QStringLiteral("AlbPopUp"));
    twin(AlbPopUp, NewAlb2, QStringLiteral("Create &new..."));
    twin(AlbPopUp, Rename1, QStringLiteral("&Rename..."));
    // Each submenu is mirrored after all of its items exist, so the copy holds every item and
    // separator.
    for (QMenu *m : {Delete2, Play1, Mail1, Savetodisk1, Print1, Archive1})
        mirrorMenu(AlbPopUp, m);
    AlbPopUp->addSeparator();
    // ActiveTabColors1 is also mirrored into NewCatPopUp below, which gives it two copies. m_twins
    // maps both to the same source, and the names such as "Color1Pop" occur once under each
    // pop-up.
    mirrorMenu(AlbPopUp, ActiveTabColors1);

    NewCatPopUp = new QMenu(popupParent);
    NewCatPopUp->setObjectName(QStringLiteral("NewCatPopUp"));
    // These twins are kept in fields so other code can reach the category pop-up's top-level items
    // directly. Their captions differ from the main-menu items they trigger.
    Renamealbum2 = twin(NewCatPopUp, Renameexisting1, QStringLiteral("Re&name category"));
    Deletecategory1 = twin(NewCatPopUp, Activecategory1, QStringLiteral("&Delete category"));
    Delete1 = twin(NewCatPopUp, Titlesselected6, QStringLiteral("&Delete title from database"));
    Edit2 = twin(NewCatPopUp, Edit1, QStringLiteral("&Edit title information"));
    NewCatPopUp->addSeparator();
    for (QMenu *m : {Play2, Mail2, Savetodisk2, Print2, Archive2})
        mirrorMenu(NewCatPopUp, m);
    NewCatPopUp->addSeparator();
    mirrorMenu(NewCatPopUp, ActiveTabColors1);
}

// An empty caption takes the source's text, which is how mirrorMenu copies items unchanged. The
// name gets "Pop" appended, so "Titlesselected6" becomes "Titlesselected6Pop". Choosing the item
// triggers the source, so only the main-menu action needs a handler connected.
QAction *LibraryMenus::twin(QMenu *popup, QAction *source, const QString &caption)
{
    QAction *a = popup->addAction(caption.isEmpty() ? source->text() : caption);
    a->setObjectName(source->objectName() + QStringLiteral("Pop"));
    m_twins.insert(a, source);
    QObject::connect(a, &QAction::triggered, source, &QAction::trigger);
    return a;
}

// The copy's menu action is mapped to the source's menu action, so syncPopup also enables or
// disables the submenu entry itself. Separators are copied as separators and get no twin. Any
// other action, a submenu's action included, becomes a plain twin item, so the menus mirrored here
// must hold no nested submenus.
QMenu *LibraryMenus::mirrorMenu(QMenu *popup, QMenu *source)
{
    QMenu *copy = popup->addMenu(source->title());
    copy->setObjectName(source->objectName() + QStringLiteral("Pop"));
    m_twins.insert(copy->menuAction(), source->menuAction());
    for (QAction *a : source->actions()) {
        if (a->isSeparator())
            copy->addSeparator();
        else
            twin(copy, a);
    }
    return copy;
}

// findChildren searches the whole tree, so items inside the mirrored submenus count as well. Items
// with no twin map to nullptr and match nothing. Example: NewCatPopUp with categoryTitleItems()
// yields six items: Delete1 (twin of Titlesselected6) plus the copies of Titlesselected8, 4, 5, 12
// and 10 in the Play, Mail, Save to disk, Print and Archive copies.
QList<QAction *> LibraryMenus::popupItemsFor(QMenu *popup, const QList<QAction *> &sources) const
{
    QList<QAction *> found;
    for (QAction *a : popup->findChildren<QAction *>())
        if (sources.contains(m_twins.value(a)))
            found << a;
    return found;
}

// Only the enabled state is copied. Text, visibility and check state stay as they were made, and
// items with no twin are left untouched.
void LibraryMenus::syncPopup(QMenu *popup) const
{
    for (QAction *a : popup->findChildren<QAction *>())
        if (QAction *source = m_twins.value(a))
            a->setEnabled(source->isEnabled());
}

// One "Titles selected" item from each Album submenu: Delete, Play, Mail, Save to disk, Print and
// Archive, six in all.
QList<QAction *> LibraryMenus::albumTitleItems() const
{
    return {Titlesselected3, Titlesselected7,  Titlesselected1,
            Titlesselected2, Titlesselected11, Titlesselected9};
}

// The six "Album selected" items, one per Album submenu, including the Delete item Albumselected3.
QList<QAction *> LibraryMenus::albumSelectedItems() const
{
    return {Albumselected4, Albumselected1, Albumselected2,
            Albumselected3, Albumselected5, Albumsselected1};
}

// Five items, one each from Delete, Play, Mail, Save to disk and Archive; Print1 has no "All
// albums" item.
QList<QAction *> LibraryMenus::allAlbumItems() const
{
    return {Allalbums4, Allalbums5, Allalbums2, Allalbums3, Allalbums6};
}

// The six Categories "Titles selected" items, including Delete's Titlesselected6.
QList<QAction *> LibraryMenus::categoryTitleItems() const
{
    return {Titlesselected4, Titlesselected5,  Titlesselected6,
            Titlesselected8, Titlesselected10, Titlesselected12};
}

// Five "Active category" items from Mail, Save to disk, Print, Play and Archive. Delete's
// Activecategory1 is not among them.
QList<QAction *> LibraryMenus::activeCategoryItems() const
{
    return {Category2, Categoryselected2, Categoryselected1, Activecategory2, Activecategory3};
}
