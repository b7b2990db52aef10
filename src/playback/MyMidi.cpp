/*
 * Drives one sequencer device for a MIDI file through open, play, repositioning, pause, resume,
 * stop and status queries, with times in milliseconds. Errors either go to the OnStatus callback
 * through report or are thrown as std::runtime_error, with m_lastError holding the text.
 * m_generation is bumped by every close and repositioning, so a playFrom waiting in settle's
 * nested event loop can tell that it was overtaken. While m_busy is set, mode reports seeking and
 * position reports 0.
 */
#include "playback/MyMidi.h"

#include "playback/Sequencer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <stdexcept>
#include <thread>

namespace {
const char *const kNoDevice = "No MCI device open";

// Clamps only from above; for example, a 3 GB file size becomes 2147483647.
std::int32_t toInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}
} // namespace

// Not ready, open and any other mode all read as "Idle".
QString midiModeText(TMidiMode mode)
{
    switch (mode) {
    case mmPaused:
        return QStringLiteral("Paused");
    case mmPlaying:
        return QStringLiteral("Playing");
    case mmStopped:
        return QStringLiteral("Stopped");
    case mmSeeking:
        return QStringLiteral("Seeking");
    case mmError:
        return QStringLiteral("MIDI Error");
    case mmNotReady:
    case mmOpen:
    case mmOther:
        break;
    }
    return QStringLiteral("Idle");
}

TMyMidi::TMyMidi(TSequencer &device, QObject *parent) : QObject(parent), m_sequencer(device)
{
}

TMyMidi::~TMyMidi()
{
    close();
}

// Does nothing when no OnStatus callback is set.
void TMyMidi::report(const QString &message, std::int32_t code)
{
    if (OnStatus)
        OnStatus(this, message, code);
}

// The text stays in m_lastError for a caller that catches the exception.
void TMyMidi::raise(int code)
{
    m_lastError = errorText(code);
    throw std::runtime_error(m_lastError.toStdString());
}

// Answers false when this object was destroyed during the wait; callers must then return without
// touching any member.
bool TMyMidi::settle(int milliseconds)
{
    // Without an application there is no event loop to run, so the thread simply sleeps.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }
    QPointer<TMyMidi> self(this);
    QElapsedTimer clock;
    clock.start();
    // Timers may fire a little early: wait again for what remains.
    for (qint64 left = milliseconds; left > 0 && self; left = milliseconds - clock.elapsed()) {
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !self.isNull();
}

void TMyMidi::open()
{
    // A device still open would stay held for good: the sequencer plays one file at a time.
    close();
    const QFileInfo info(m_midiFile);
    // When the file does not exist, m_fileSize keeps its earlier value.
    if (info.exists())
        m_fileSize = toInt32(info.size());

    m_busy = true;
    int device = -1;
    int result = m_sequencer.open(m_midiFile.toStdString(), device);
    m_busy = false;
    // On failure m_device is still -1, so close only bumps the generation.
    if (result != SequencerError::kNone) {
        report(QStringLiteral("Error opening MCI device"), result);
        close();
        return;
    }
    m_device = device;
    result = m_sequencer.setTimeFormatMilliseconds(m_device);
    // Here the device is already recorded, so close releases it.
    if (result != SequencerError::kNone) {
        report(QStringLiteral("Error opening MCI device"), result);
        close();
        return;
    }
    m_length = queryLength();
    report(QStringLiteral("Device ID is ") + QString::number(m_device), 0);
}

int TMyMidi::close()
{
    // Any playFrom still settling sees the new generation and gives up.
    ++m_generation;
    m_busy = false;
    // Answers the sequencer's close result, or kNone when nothing was open.
    if (m_device < 0)
        return SequencerError::kNone;
    const int result = m_sequencer.close(m_device);
    m_device = -1;
    return result;
}

bool TMyMidi::play()
{
    if (m_device < 0)
        return false;
    // Playing from the start cancels a pending resume.
    m_pausedPosition = -1;
    const int result = m_sequencer.play(m_device, 0);
    if (result != SequencerError::kNone)
        raise(result);
    return true;
}

void TMyMidi::playFrom(std::int32_t milliseconds)
{
    if (m_device < 0)
        return;
    // Events are processed while a large file settles: a newer repositioning, a close or an
    // open may come in meanwhile, and this one then gives way without touching the device.
    const quint64 generation = ++m_generation;
    // Only files above kLargeFileBytes get the stop-and-settle sequence; smaller ones are played
    // at once.
    const bool large = m_fileSize > kLargeFileBytes;
    m_busy = true;
    m_pausedPosition = -1;
    int result = SequencerError::kNone;
    if (large) {
        result = m_sequencer.stop(m_device);
        // A destroyed object or a newer generation ends the call here and leaves m_busy to whoever
        // overtook it.
        if (!settle(kSettleAfterStopMs) || generation != m_generation)
            return;
    }
    // A failed stop skips the play, and its code is reported below.
    if (result == SequencerError::kNone)
        result = m_sequencer.play(m_device, milliseconds, m_length);
    if (large && (!settle(kSettleAfterPlayMs) || generation != m_generation))
        return;
    m_busy = false;
    if (result != SequencerError::kNone)
        report(QStringLiteral("Error setting new play position"), result);
    else
        report(QStringLiteral("No apparent problem setting position"), 0);
}

std::int32_t TMyMidi::pause()
{
    if (m_device < 0)
        throw std::runtime_error(kNoDevice);
    const int result = m_sequencer.pause(m_device);
    if (result != SequencerError::kNone)
        raise(result);
    // Taken after the pause succeeds; it is 0 if a repositioning is still under way.
    m_pausedPosition = position();
    return m_pausedPosition;
}

void TMyMidi::resume()
{
    // Acts only after a successful pause not yet followed by play or resume.
    if (m_pausedPosition < 0)
        return;
    const std::int32_t from = m_pausedPosition;
    m_pausedPosition = -1;
    playFrom(from);
}

void TMyMidi::stop()
{
    if (m_device < 0)
        throw std::runtime_error(kNoDevice);
    // The sequencer's result is ignored.
    m_sequencer.stop(m_device);
}

TMidiMode TMyMidi::mode()
{
    if (m_device < 0)
        return mmNotReady;
    if (m_busy)
        return mmSeeking;
    TSequencerMode mode = TSequencerMode::NotReady;
    const int result = m_sequencer.statusMode(m_device, mode);
    if (result != SequencerError::kNone) {
        m_lastError = errorText(result);
        // Without a status callback the failure is thrown; with one it is reported and the mode
        // reads mmError.
        if (!OnStatus)
            throw std::runtime_error("could not get mode information");
        report(m_lastError, result);
        return mmError;
    }
    switch (mode) {
    case TSequencerMode::NotReady:
        return mmNotReady;
    case TSequencerMode::Paused:
        return mmPaused;
    case TSequencerMode::Playing:
        return mmPlaying;
    case TSequencerMode::Stopped:
        return mmStopped;
    case TSequencerMode::Open:
        return mmOpen;
    case TSequencerMode::Seeking:
        return mmSeeking;
    // Recording has no TMidiMode of its own and reads as mmOther.
    case TSequencerMode::Recording:
        break;
    }
    return mmOther;
}

std::int32_t TMyMidi::position()
{
    // Reads 0 with no device, during a repositioning, and on a failed query (whose text goes to
    // m_lastError).
    if (m_device < 0 || m_busy)
        return 0;
    std::int64_t milliseconds = 0;
    const int result = m_sequencer.statusPosition(m_device, milliseconds);
    if (result != SequencerError::kNone) {
        m_lastError = errorText(result);
        return 0;
    }
    return toInt32(milliseconds);
}

std::int32_t TMyMidi::queryLength()
{
    // The only status query that reports a missing device through OnStatus.
    if (m_device < 0) {
        report(QStringLiteral("No MIDI device open"), 0);
        return 0;
    }
    std::int64_t milliseconds = 0;
    const int result = m_sequencer.statusLength(m_device, milliseconds);
    if (result != SequencerError::kNone) {
        m_lastError = errorText(result);
        return 0;
    }
    return toInt32(milliseconds);
}

QString TMyMidi::errorText(int code) const
{
    std::string text;
    // Codes the sequencer has no text for get a fixed message.
    if (!TSequencer::errorText(code, text))
        return QStringLiteral("Undefined error code");
    return QString::fromStdString(text);
}
