/*
 * Drives a render source at the sample rate's pace on a worker thread and discards the audio.
 * start spawns the thread once, run renders fixed blocks against deadlines measured from one start
 * instant, and stop clears the running flag and joins, which the destructor also does.
 */
#include "playback/NullSink.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>

TNullSink::TNullSink(double sampleRate, int blockFrames)
    : m_sampleRate(sampleRate), m_blockFrames(blockFrames), m_left(blockFrames),
      m_right(blockFrames)
{
}

TNullSink::~TNullSink()
{
    stop();
}

bool TNullSink::start(TRenderSource &source, std::string &error)
{
    // A second start while the thread exists does nothing and reports success.
    if (m_thread.joinable())
        return true;
    m_running = true;
    try {
        m_thread = std::thread([this, &source] { run(source); });
    } catch (const std::system_error &e) {
        m_running = false;
        error = e.what();
        return false;
    }
    return true;
}

void TNullSink::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void TNullSink::run(TRenderSource &source)
{
    // Like a sound card's thread, ask for real-time scheduling; where that is not allowed the
    // thread runs at normal priority.
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // Lateness counts only beyond one buffer's worth of time; at 48000 Hz, 1024 frames give about
    // 21 ms of slack.
    const auto slack = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kBufferFrames / m_sampleRate));
    std::int64_t frames = 0;
    while (m_running) {
        source.renderBlock(m_left.data(), m_right.data(), m_blockFrames);
        frames += m_blockFrames;
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(frames / m_sampleRate));
        if (Clock::now() > due + slack)
            ++m_late;
        std::this_thread::sleep_until(due);
    }
}
