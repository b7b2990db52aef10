/*
 * Keeps the full text apart from the shown, elided text and re-elides it whenever the text or the
 * width changes.
 */
#include "ui/ElidedLabel.h"

#include <QResizeEvent>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setToolTip(text);
    fit();
    // The size hint follows the full text, so the layout must ask again.
    updateGeometry();
}

QSize TElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_text) + margins.left() + margins.right() +
                2 * margin(),
            QLabel::sizeHint().height()};
}

QSize TElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void TElidedLabel::fit()
{
    // Only the contents width counts, margins excluded.
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(m_text, Qt::ElideRight, room));
}
