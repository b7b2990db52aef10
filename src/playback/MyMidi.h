#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class TSequencer;

// The component's own reading of the sequencer's mode.
enum TMidiMode {
    mmNotReady = 0,
    mmPaused = 1,
    mmPlaying = 2,
    mmStopped = 3,
    mmOpen = 4,
    mmSeeking = 5,
    mmError = 6,
    mmOther = 7,
};

// The word the play display shows for a mode.
QString midiModeText(TMidiMode mode);

// One MIDI file at a time on the sequencer device: open, play from the start or from a
// position, pause and resume, stop, and what the device is doing. Every call is synchronous on
// the UI thread; the waits of a repositioning pump events, so the window keeps responding.
// Failures of play and pause raise std::runtime_error with the device's text; open reports
// through OnStatus and leaves the device closed.
//
// The device is borrowed and must outlive the component.
class TMyMidi : public QObject
{
    Q_OBJECT

public:
    using TStatusEvent =
        std::function<void(QObject *sender, const QString &message, std::int32_t code)>;

    // Files larger than this are given time to settle around a repositioning.
    static constexpr std::int64_t kLargeFileBytes = 250000;
    static constexpr int kSettleAfterStopMs = 500;
    static constexpr int kSettleAfterPlayMs = 2500;

    explicit TMyMidi(TSequencer &device, QObject *parent = nullptr);
    ~TMyMidi() override;

    const QString &MidiFile() const { return m_midiFile; }
    void setMidiFile(const QString &path) { m_midiFile = path; }
    // Optional report of open results and repositioning.
    TStatusEvent OnStatus;

    void open();
    int close();
    // From the start; false without an open device.
    bool play();
    void playFrom(std::int32_t milliseconds);
    // Answers the position at which the pause took effect.
    std::int32_t pause();
    void resume();
    void stop();
    TMidiMode mode();
    std::int32_t position();
    // Asks the device for the length of the open file.
    std::int32_t queryLength();
    QString errorText(int code) const;

    std::int32_t deviceId() const { return m_device; }
    std::int32_t pausedPosition() const { return m_pausedPosition; }
    std::int32_t fileSize() const { return m_fileSize; }
    // Length in milliseconds, found at open.
    std::int32_t length() const { return m_length; }
    const QString &lastError() const { return m_lastError; }
    bool busy() const { return m_busy; }

private:
    void report(const QString &message, std::int32_t code);
    [[noreturn]] void raise(int code);
    // Waits while events are processed. False when the component was destroyed meanwhile.
    bool settle(int milliseconds);

    TSequencer &m_sequencer;
    QString m_midiFile;
    std::int32_t m_device = -1;
    std::int32_t m_pausedPosition = -1;
    std::int32_t m_fileSize = 0;
    std::int32_t m_length = 0;
    QString m_lastError;
    bool m_busy = false;
    // Counts repositionings, opens and closes: a settling repositioning that finds it changed
    // has been overtaken.
    quint64 m_generation = 0;
};
