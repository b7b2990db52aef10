/*
 * Explains, in a fixed read-only text, that another program holds the MIDI output. The dialog is
 * modeless, and showUnavailable(), the Close button and loss of focus together decide when it is
 * on screen; only Close starts the two-second quiet period.
 */
#include "playwindows/UnMIDIFrm.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// These window flags give a title bar without the usual system buttons, leaving Close and focus
// loss as the ways it goes away.
TUnMIDIFrm::TUnMIDIFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("UnMIDIFrm"));
    setWindowTitle(QStringLiteral("MIDI device unavailable"));
    setModal(false);
    auto *column = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(text(), this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setMinimumSize(560, 190);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    column->addWidget(m_close, 0, Qt::AlignHCenter);
    connect(m_close, &QPushButton::clicked, this, &TUnMIDIFrm::CloseClick);
}

QString TUnMIDIFrm::text()
{
    // Empty strings in the list become blank lines once joined with newlines.
    return QStringList{
        QStringLiteral("Windows allows only one MIDI player to PLAY music on the MIDI "
                       "sub-system at any point in time "),
        QStringLiteral("(of course, you can have many different players INSTALLED on your "
                       "PC).  Tunevarium has "),
        QStringLiteral("detected that another MIDI player currently is playing or active."),
        QString(),
        QStringLiteral("Please do one of the following, A or B:"),
        QString(),
        QStringLiteral("A.  Shut down the other MIDI player if you can find it,"),
        QString(),
        QStringLiteral("B.  1. Set Tunevarium as the default Windows MIDI player (under the "
                       "'File' menu command),"),
        QStringLiteral("     2. Shut down and restart your system."),
    }
        .join('\n');
}

void TUnMIDIFrm::showUnavailable()
{
    // m_closedAt stays invalid until Close is first pressed, so before that every call shows the
    // window.
    if (m_closedAt.isValid() && m_closedAt.elapsed() < 2000)
        return;
    show();
    raise();
    activateWindow();
}

void TUnMIDIFrm::CloseClick()
{
    m_closedAt.start();
    hide();
}

void TUnMIDIFrm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Hiding on loss of activation does not restart m_closedAt, so a window dismissed this way can
    // reappear on the very next call.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
}
