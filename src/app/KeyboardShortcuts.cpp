#include "KeyboardShortcuts.h"

#include "LibraryWindow.h"
#include "MasterFrm.h"
#include "ui/SidePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

KeyboardShortcuts::KeyboardShortcuts(TMasterFrm &master, LibraryWindow &window)
    : m_master(master), m_window(window)
{
    master.Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    master.Usehelpcursor1->setShortcut(Qt::Key_F1);
    // Delete acts only when the Titles menu would let it: titles are marked on the side in use.
    QAction *del = window.menus().Delete4;
    del->setShortcut(Qt::Key_Delete);
    connect(master.Title1->menuAction(), &QAction::changed, del,
            [this, del] { del->setEnabled(m_master.Title1->menuAction()->isEnabled()); });
    del->setEnabled(master.Title1->menuAction()->isEnabled());

    // Pause has a button and no menu item: a window-wide action stands for the key.
    m_pause = new QAction(tr("Pause or resume"), &master);
    m_pause->setObjectName(QStringLiteral("PauseKey"));
    m_pause->setShortcut(Qt::Key_Space);
    m_pause->setShortcutContext(Qt::WindowShortcut);
    master.addAction(m_pause);
    connect(m_pause, &QAction::triggered, this, [this] {
        if (m_master.Pause->isEnabled())
            m_master.Pause->click();
    });

    qApp->installEventFilter(this);
}

KeyboardShortcuts::~KeyboardShortcuts()
{
    qApp->removeEventFilter(this);
    delete m_pause;
}

bool KeyboardShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Text fields claim Space themselves; a focused button is pressed by it, as everywhere.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
        qobject_cast<QAbstractButton *>(watched))
        event->accept();
    auto *widget = qobject_cast<QWidget *>(watched);
    if (key->key() == Qt::Key_Delete && widget && widget->window() == &m_master)
        followFocus(widget);
    return false;
}

void KeyboardShortcuts::followFocus(QWidget *focus)
{
    // Keys mark rows without the tab change a click runs: the side in focus is brought up to
    // date, which decides whether the Titles menu, and with it Delete, is enabled.
    if (m_master.AlbPanel->isAncestorOf(focus))
        m_window.AlbumsChange();
    else if (m_master.CatPanel->isAncestorOf(focus))
        m_window.CategoriesChange();
    else
        m_window.runLastSideChange();
}
