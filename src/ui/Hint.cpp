/*
 * Splits "short|long" hints and applies them to widgets and actions as tool tip, status tip and
 * What's This text. HintDisplay filters events for the whole application so that tool tips can be
 * switched off.
 */
#include "Hint.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

QString shortHint(const QString &hint)
{
    // Only the first bar splits; "a|b|c" gives short "a" and long "b|c".
    const qsizetype bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString helpTopicText(const QString &longText, int helpContext)
{
    QString text = longText;
    // A help context of 0 means no topic.
    if (helpContext != 0) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QObject::tr("Help topic %1").arg(helpContext);
    }
    return text.isEmpty() ? QObject::tr("No help topic for this item.") : text;
}

void setHint(QWidget *widget, const QString &hint, int helpContext)
{
    widget->setToolTip(shortHint(hint));
    widget->setStatusTip(longHint(hint));
    widget->setWhatsThis(helpTopicText(longHint(hint), helpContext));
}

void setHint(QAction *action, const QString &hint, int helpContext)
{
    action->setToolTip(shortHint(hint));
    action->setStatusTip(longHint(hint));
    action->setWhatsThis(helpTopicText(longHint(hint), helpContext));
}

HintDisplay::HintDisplay(QObject *parent) : QObject(parent)
{
    // An application-wide filter sees each event before its target does.
    qApp->installEventFilter(this);
}

HintDisplay::~HintDisplay()
{
    qApp->removeEventFilter(this);
}

bool HintDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowing ToolTip events stops every tool tip; status tips are separate events and still
    // pass.
    if (!m_show && event->type() == QEvent::ToolTip)
        return true;
    return QObject::eventFilter(watched, event);
}
