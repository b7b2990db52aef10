#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The name prompt: a small modal window in which the user types the name of a new album or
// category, or the new name of one. OK accepts the trimmed text into EnteredName, refuses a
// name with "&" (saying so in the edit box) and ignores a blank one; Cancel leaves EnteredName
// as the caller left it. Created once and reused.
class TRenamer : public QDialog
{
    Q_OBJECT

public:
    static const QString kAmpersandMessage;

    explicit TRenamer(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // OK
    QPushButton *BitBtn2 = nullptr; // Cancel

    // The result; the caller clears it before the prompt.
    QString EnteredName;
    bool entered() const { return m_entered; }

    // Puts the window's centre on the screen point (x, y).
    void place(int x, int y);
    // Caption, initial text and hint, then the modal show.
    int setUpAndShow(const QString &caption, const QString &text, const QString &hint);

    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    bool m_entered = false;
};
