#include "playback/FallbackSink.h"

#include "playback/NullSink.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the output is looked at.
constexpr auto kWatchInterval = 100ms;
// A return fades in over about 6 ms: the output starts again mid-note without a click.
constexpr int kFadeFrames = 256;

// Stands between an output and the source: follows how far the audio the output has taken
// reaches, and lets the source be connected or cut off while the output runs. Unconnected, it
// gives silence.
class Tap : public TRenderSource
{
public:
    explicit Tap(double sampleRate) : m_sampleRate(sampleRate) {}

    void renderBlock(float *left, float *right, int frames) override
    {
        // Outputs that take audio in bursts (a sound server with a long buffer) are ahead of
        // the clock between bursts; only one that falls behind it has stopped.
        const Clock::time_point from = std::max(coveredUntil(), Clock::now());
        const auto taken = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(frames / m_sampleRate));
        m_coveredUntil = (from + taken).time_since_epoch().count();
        std::lock_guard lock(m_mutex);
        if (!m_source) {
            std::fill_n(left, frames, 0.0f);
            std::fill_n(right, frames, 0.0f);
            return;
        }
        m_source->renderBlock(left, right, frames);
        for (int i = 0; i < frames && m_faded < kFadeFrames; ++i, ++m_faded) {
            const float gain = static_cast<float>(m_faded) / kFadeFrames;
            left[i] *= gain;
            right[i] *= gain;
        }
    }

    // An output just connected is given `grace` before it must take audio steadily.
    void connect(TRenderSource &source, std::chrono::milliseconds grace)
    {
        std::lock_guard lock(m_mutex);
        m_source = &source;
        m_faded = 0;
        m_coveredUntil = (Clock::now() + grace).time_since_epoch().count();
    }

    // Returns once a block being rendered is done: the source is not called afterwards.
    void cut()
    {
        std::lock_guard lock(m_mutex);
        m_source = nullptr;
    }

    // The time until which the output has audio; written by the output's thread only.
    Clock::time_point coveredUntil() const
    {
        return Clock::time_point(Clock::duration(m_coveredUntil.load()));
    }

private:
    const double m_sampleRate;
    std::mutex m_mutex;
    TRenderSource *m_source = nullptr;
    int m_faded = 0;
    std::atomic<Clock::rep> m_coveredUntil{Clock::now().time_since_epoch().count()};
};

// An output with the tap it pulls through; shared with whoever still has to stop it.
struct Output
{
    std::unique_ptr<TAudioSink> sink;
    std::shared_ptr<Tap> tap;
};

// Cuts the output off and stops and frees it on a thread of its own, waiting up to `wait`.
void release(std::shared_ptr<Output> output, std::chrono::milliseconds wait)
{
    if (!output)
        return;
    output->tap->cut();
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    try {
        std::thread([output, done] {
            output->sink->stop();
            output->sink.reset();
            std::lock_guard lock(done->mutex);
            done->done = true;
            done->changed.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        output->sink->stop();
        return;
    }
    std::unique_lock lock(done->mutex);
    done->changed.wait_for(lock, wait, [&] { return done->done; });
}

// Opens an output on a thread of its own, waiting up to `wait` for it. An open that answers
// later is released by that thread.
std::shared_ptr<Output> openBounded(const TOutputOpener &opener, double sampleRate,
                                    std::chrono::milliseconds wait, std::string &error)
{
    struct Attempt
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool abandoned = false;
        std::shared_ptr<Output> output;
        std::string error;
    };
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread([attempt, opener, sampleRate] {
            auto tap = std::make_shared<Tap>(sampleRate);
            std::string reason;
            std::unique_ptr<TAudioSink> sink = opener(*tap, reason);
            auto output = sink ? std::make_shared<Output>(Output{std::move(sink), tap}) : nullptr;
            std::unique_lock lock(attempt->mutex);
            if (attempt->abandoned) {
                lock.unlock();
                if (output)
                    output->sink->stop();
                return;
            }
            attempt->done = true;
            attempt->output = std::move(output);
            attempt->error = reason;
            attempt->changed.notify_all();
        }).detach();
    } catch (const std::system_error &e) {
        error = e.what();
        return nullptr;
    }
    std::unique_lock lock(attempt->mutex);
    if (!attempt->changed.wait_for(lock, wait, [&] { return attempt->done; })) {
        attempt->abandoned = true;
        error = "the sound output did not answer";
        return nullptr;
    }
    error = attempt->error;
    return attempt->output;
}

} // namespace

struct TFallbackSink::Shared
{
    TOutputOpener opener;
    double sampleRate;
    Timing timing;

    mutable std::mutex mutex;
    std::condition_variable wake;
    TRenderSource *source = nullptr;
    // One of the two plays while started.
    std::shared_ptr<Output> desktop;
    std::shared_ptr<Output> silent;
    std::string notice;
    bool stopping = false;
    bool retryAsked = false;
    Clock::time_point lastAttempt;
    std::thread watcher;

    void startWatching();
    void watch();
    bool playSilentLocked(const std::string &why, std::string &error);
};

bool TFallbackSink::Shared::playSilentLocked(const std::string &why, std::string &error)
{
    auto output = std::make_shared<Output>(
        Output{std::make_unique<TNullSink>(sampleRate), std::make_shared<Tap>(sampleRate)});
    output->tap->connect(*source, 0ms);
    if (!output->sink->start(*output->tap, error))
        return false;
    silent = std::move(output);
    notice = why;
    lastAttempt = Clock::now();
    return true;
}

void TFallbackSink::Shared::startWatching()
{
    stopping = false;
    if (!watcher.joinable())
        watcher = std::thread([this] { watch(); });
}

void TFallbackSink::Shared::watch()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, kWatchInterval);
        if (stopping)
            break;
        if (desktop) {
            std::string reason = desktop->sink->failure();
            if (reason.empty() && Clock::now() - desktop->tap->coveredUntil() > timing.stall)
                reason = "the output stopped taking audio";
            if (reason.empty())
                continue;
            // Cut off first: the null sink must not render while the old output still can.
            std::shared_ptr<Output> lost = std::move(desktop);
            lost->tap->cut();
            std::string error;
            if (!playSilentLocked(kLostPrefix + reason, error))
                notice = kLostPrefix + reason + "; " + error;
            lock.unlock();
            release(std::move(lost), 0ms);
            lock.lock();
        } else if (silent && (retryAsked || Clock::now() - lastAttempt >= timing.retryEvery)) {
            retryAsked = false;
            lastAttempt = Clock::now();
            lock.unlock();
            std::string error;
            std::shared_ptr<Output> found = openBounded(opener, sampleRate, timing.answer, error);
            lock.lock();
            if (!found)
                continue;
            if (stopping || !silent) {
                lock.unlock();
                release(std::move(found), timing.answer);
                lock.lock();
                continue;
            }
            // The null sink stops between two blocks and the desktop output goes on from
            // there: the clock and the synthesizer carry over, nothing is played twice.
            silent->tap->cut();
            silent->sink->stop();
            silent.reset();
            found->tap->connect(*source, timing.startup);
            desktop = std::move(found);
            notice.clear();
        }
    }
}

TFallbackSink::TFallbackSink(TOutputOpener opener, double sampleRate)
    : TFallbackSink(std::move(opener), sampleRate, Timing())
{
}

TFallbackSink::TFallbackSink(TOutputOpener opener, double sampleRate, Timing timing)
    : m_shared(std::make_unique<Shared>())
{
    m_shared->opener = std::move(opener);
    m_shared->sampleRate = sampleRate;
    m_shared->timing = timing;
}

TFallbackSink::~TFallbackSink()
{
    stop();
}

bool TFallbackSink::start(TRenderSource &source, std::string &error)
{
    Shared &s = *m_shared;
    {
        std::lock_guard lock(s.mutex);
        if (s.desktop || s.silent)
            return true;
    }
    std::shared_ptr<Output> output = openBounded(s.opener, s.sampleRate, s.timing.answer, error);
    if (!output)
        return false;
    std::lock_guard lock(s.mutex);
    s.source = &source;
    output->tap->connect(source, s.timing.startup);
    s.desktop = std::move(output);
    s.notice.clear();
    s.startWatching();
    return true;
}

bool TFallbackSink::startSilent(TRenderSource &source, const std::string &notice,
                                std::string &error)
{
    Shared &s = *m_shared;
    std::lock_guard lock(s.mutex);
    if (s.desktop || s.silent)
        return true;
    s.source = &source;
    if (!s.playSilentLocked(notice, error))
        return false;
    s.startWatching();
    return true;
}

void TFallbackSink::stop()
{
    Shared &s = *m_shared;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    if (s.watcher.joinable())
        s.watcher.join();
    std::shared_ptr<Output> desktop, silent;
    {
        std::lock_guard lock(s.mutex);
        desktop = std::move(s.desktop);
        silent = std::move(s.silent);
        s.source = nullptr;
    }
    release(std::move(silent), s.timing.answer);
    release(std::move(desktop), s.timing.answer);
}

std::string TFallbackSink::name() const
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->desktop)
        return m_shared->desktop->sink->name();
    return m_shared->silent ? m_shared->silent->sink->name() : std::string();
}

long long TFallbackSink::underruns() const
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->desktop)
        return m_shared->desktop->sink->underruns();
    return m_shared->silent ? m_shared->silent->sink->underruns() : -1;
}

std::string TFallbackSink::notice() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->notice;
}

void TFallbackSink::retry()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->silent)
            return;
        m_shared->retryAsked = true;
    }
    m_shared->wake.notify_all();
}
