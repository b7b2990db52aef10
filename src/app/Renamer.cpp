/*
 * A fixed-size, always-on-top modal prompt built by hand in the constructor. setUpAndShow sets
 * caption, text and hint, then runs exec. OK, from the button or Enter anywhere in the window,
 * goes through BitBtn1Click, which accepts only a non-blank text without '&' and only once the
 * edit box has been entered (set in showEvent or by the FocusIn filter). Cancel and Escape both go
 * through BitBtn2Click, which clears that flag before rejecting.
 */
#include "Renamer.h"

#include "ui/Hint.h"
#include "ui/ScreenFit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

// Shown in the edit box itself; since it holds an '&', pressing OK on it again beeps again.
const QString TRenamer::kAmpersandMessage = QStringLiteral("\"&\" not allowed!  Please retry...");

TRenamer::TRenamer(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Renamer"));
    setWindowTitle(QStringLiteral("Rename \"Album\""));
    setModal(true);
    setFixedSize(300, 96);
    setWhatsThis(helpTopicText(windowTitle(), 1300));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(260);
    Edit1->move(20, 16);
    setHint(Edit1, QStringLiteral("First character of new album name must be alpha-numeric"), 1301);
    Edit1->installEventFilter(this);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(64, 56, 80, 26);
    setHint(BitBtn1, QStringLiteral("OK"), 1302);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(156, 56, 80, 26);
    setHint(BitBtn2, QStringLiteral("Cancel"), 1303);
    // Enter is OK wherever it is pressed; no button takes it on its own.
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TRenamer::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TRenamer::BitBtn2Click);
}

void TRenamer::place(int x, int y)
{
    // Centres the window on the point: a 300x96 window at (500, 400) gets its top-left at (350,
    // 352), which goes to screenfit::place together with the size and parent.
    screenfit::place(this, QPoint(x - width() / 2, y - height() / 2), size(), parentWidget());
}

int TRenamer::setUpAndShow(const QString &caption, const QString &text, const QString &hint)
{
    setWindowTitle(caption);
    Edit1->setText(text);
    setHint(Edit1, hint, 1301);
    // Accepted comes back only through BitBtn1Click; every other path rejects.
    return exec();
}

void TRenamer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Recentres the edit horizontally for the current width: (300 − 260) / 2 = 20.
    Edit1->move((width() - Edit1->width()) / 2, Edit1->y());
    // The edit box is the active control of the shown prompt, also while the window manager
    // has not made the window active yet (then no focus event comes).
    Edit1->setFocus(Qt::OtherFocusReason);
    m_entered = true;
}

bool TRenamer::eventFilter(QObject *watched, QEvent *event)
{
    // Focus coming back to the edit sets the flag again.
    if (watched == Edit1 && event->type() == QEvent::FocusIn)
        m_entered = true;
    return QDialog::eventFilter(watched, event);
}

void TRenamer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter runs the OK check and is consumed even when the check refuses the name, so it
        // never reaches QDialog's own handling.
        BitBtn1Click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRenamer::BitBtn1Click()
{
    const QString text = Edit1->text();
    if (text.contains(QLatin1Char('&'))) {
        QApplication::beep();
        Edit1->setText(kAmpersandMessage);
        return;
    }
    // A blank name, or one typed before the edit was entered, leaves the dialog open with nothing
    // changed.
    if (!m_entered || text.trimmed().isEmpty())
        return;
    EnteredName = text.trimmed();
    accept();
}

void TRenamer::BitBtn2Click()
{
    // Cleared before rejecting, so entered() reads false after a cancel; processEvents lets
    // pending events run before the dialog closes.
    m_entered = false;
    QCoreApplication::processEvents();
    QDialog::reject();
}

void TRenamer::reject()
{
    // Escape reaches here from QDialog, so it behaves exactly like Cancel.
    BitBtn2Click();
}
