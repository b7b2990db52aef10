#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class TFlashLabel;
class TMyMidi;

// The time text: 0:05, 2:05, 1:02:05.
QString playTimeText(int seconds);

// The black play display: the current title's category, artist and title, its place in the
// program, elapsed and total time, and what the sequencer is doing.
class TCDPanelP : public QWidget
{
    Q_OBJECT

public:
    explicit TCDPanelP(QWidget *parent = nullptr);

    // The sequencer whose state the panel shows every 300 ms; it must outlive the panel.
    void setMidi(TMyMidi *midi);
    void updateDisplay(const QString &category, const QString &artist, int totalSeconds,
                       int elapsedSeconds, int programLength, int currentNumber,
                       const QString &status, const QString &title);
    // Shows the text in the state label for 8 seconds.
    void message(const QString &text);
    // A lasting mark beside the state while the sound goes nowhere: `mark` in short, `reason`
    // in full as its tool tip. An empty mark takes it away.
    void setSilentMark(const QString &mark, const QString &reason);

    TFlashLabel *category() const { return m_category; }
    TFlashLabel *artist() const { return m_artist; }
    TFlashLabel *title() const { return m_title; }
    TFlashLabel *state() const { return m_state; }
    TFlashLabel *status() const { return m_status; }
    TFlashLabel *currentNumber() const { return m_number; }
    TFlashLabel *programLength() const { return m_count; }
    TFlashLabel *elapsed() const { return m_elapsed; }
    TFlashLabel *total() const { return m_total; }
    // Hidden unless the sound goes nowhere.
    TFlashLabel *silentMark() const { return m_silent; }
    // The place line is shown when the status is empty.
    bool placeLineVisible() const;

private:
    void refreshState();

    TMyMidi *m_midi = nullptr;
    TFlashLabel *m_category;
    TFlashLabel *m_artist;
    TFlashLabel *m_title;
    TFlashLabel *m_state;
    TFlashLabel *m_silent;
    TFlashLabel *m_status;
    TFlashLabel *m_number;
    TFlashLabel *m_count;
    TFlashLabel *m_elapsed;
    TFlashLabel *m_total;
    QWidget *m_placeLine;
    QTimer m_stateTimer;
    QTimer m_messageTimer;
};
