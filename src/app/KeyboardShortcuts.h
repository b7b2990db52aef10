#pragma once

#include <QObject>
#include <QPointer>

class LibraryWindow;
class QAction;
class TMasterFrm;

// The desktop's usual keys in the main window: Space pauses and resumes, Delete deletes the
// marked titles (Titles > Delete, which asks first), Ctrl+Q quits (File > Exit, which asks when
// the settings say so), F1 enters the help cursor. Keys go to the commands' own actions, so they
// are refused when the command is. Space stays with a focused text field or button, where it
// types or presses. Delete acts on the side (albums or categories) that has the focus, as a
// click there would have chosen it. The main window and the library window must outlive it.
class KeyboardShortcuts : public QObject
{
    Q_OBJECT

public:
    KeyboardShortcuts(TMasterFrm &master, LibraryWindow &window);
    ~KeyboardShortcuts() override;

    // The window-wide action behind Space.
    QAction *pauseKey() const { return m_pause; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFocus(QWidget *focus);

    TMasterFrm &m_master;
    LibraryWindow &m_window;
    QPointer<QAction> m_pause; // on the main window, removed with this
};
