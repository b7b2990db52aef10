#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;

// Hints are written "short|long": the short part is the tool tip, the long part goes to the
// status line. A hint without a bar is both. In help-cursor ("What's This") mode a click on a
// control shows its help topic: the long hint and the help context number.
QString shortHint(const QString &hint);
QString longHint(const QString &hint);
QString helpTopicText(const QString &longText, int helpContext);

void setHint(QWidget *widget, const QString &hint, int helpContext = 0);
void setHint(QAction *action, const QString &hint, int helpContext = 0);

// Switches the tool tips of the whole application on and off; the status-line hints stay.
class HintDisplay : public QObject
{
    Q_OBJECT
public:
    explicit HintDisplay(QObject *parent = nullptr);
    ~HintDisplay() override;
    void setShowHints(bool show) { m_show = show; }
    bool showHints() const { return m_show; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_show = true;
};
