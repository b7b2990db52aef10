#pragma once

#include <QDialog>
#include <QFlags>
#include <QMap>
#include <QString>

class QLabel;
class QPushButton;

// The one modal dialog through which every confirmation and report of the program is shown:
// a text, a dialog type (caption, icon and sound) and a set of buttons. The Help button shows
// the help topic of the dialog's context number and leaves the dialog open.
class TMessageDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Type { Warning, Error, Information, Confirmation };
    enum Button {
        NoButton = 0x0,
        Yes = 0x1,
        No = 0x2,
        Ok = 0x4,
        Cancel = 0x8,
        Abort = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
        All = 0x80,
        Help = 0x100,
        Quit = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    enum class Sound { Beep, Silent };

    explicit TMessageDialog(QWidget *parent = nullptr);

    // Shows the dialog modally and answers the button pressed; closing the dialog any other
    // way answers Cancel.
    Button execute(const QString &text, Type type, Buttons buttons, int helpContext = 0,
                   Sound sound = Sound::Beep);

    static Button show(QWidget *parent, const QString &text, Type type, Buttons buttons,
                       int helpContext = 0);

    QString text() const;
    Type type() const { return m_type; }
    Buttons buttons() const { return m_buttons; }
    // The push button for `button`, or nullptr when the dialog does not show it.
    QPushButton *button(Button button) const;

    static QString caption(Type type);

private:
    void showHelp();

    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_buttonRow = nullptr;
    QMap<Button, QPushButton *> m_pushButtons;
    Type m_type = Type::Information;
    Buttons m_buttons;
    int m_helpContext = 0;
    Button m_answer = Cancel;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TMessageDialog::Buttons)
