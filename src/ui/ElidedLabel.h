#pragma once

#include <QLabel>

// A one-line label that fits any width: a text too long for it ends in "…", and the whole text
// is its tool tip. It asks for the room of its whole text but makes do with little.
class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_text;
};
