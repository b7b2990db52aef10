#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QPlainTextEdit;
class QPushButton;

// "MIDI device unavailable": says why nothing plays when another program holds the output.
// Shown without blocking; it closes when it loses the focus, and after "&Close" it stays away
// for two seconds.
class TUnMIDIFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TUnMIDIFrm(QWidget *parent = nullptr);

    static QString text();
    // Shows the window unless it was closed less than two seconds ago.
    void showUnavailable();
    QPushButton *closeButton() const { return m_close; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void CloseClick();

    QPlainTextEdit *m_text;
    QPushButton *m_close;
    QElapsedTimer m_closedAt;
};
