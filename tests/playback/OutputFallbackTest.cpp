#include "MidiBuilder.h"
#include "PlaybackFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

using testmidi::Track;

namespace {

template <typename Condition> bool waitFor(Condition condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// An output whose device hangs: it never takes audio, and stopping it blocks until the test
// opens the gate.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int sinksFreed = 0;

    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class HangingSink : public TAudioSink
{
public:
    explicit HangingSink(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    ~HangingSink() override
    {
        stop();
        std::lock_guard lock(m_gate->mutex);
        ++m_gate->sinksFreed;
    }
    bool start(TRenderSource &, std::string &) override
    {
        m_thread = std::thread([gate = m_gate] {
            std::unique_lock lock(gate->mutex);
            gate->changed.wait(lock, [&] { return gate->open; });
        });
        return true;
    }
    void stop() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string name() const override { return "hanging"; }

private:
    std::shared_ptr<Gate> m_gate;
    std::thread m_thread;
};

// A sound card of the test's own: takes audio in real time and keeps what it took. It can be
// told to fail after some frames, as a USB card pulled out: it stops taking audio and says why.
struct Recording
{
    std::mutex mutex;
    std::vector<float> left;
};

class RecordingSink : public TAudioSink
{
public:
    RecordingSink(std::shared_ptr<Recording> recording, std::int64_t failAfterFrames)
        : m_recording(std::move(recording)), m_failAfter(failAfterFrames)
    {
    }
    ~RecordingSink() override { stop(); }
    bool start(TRenderSource &source, std::string &) override
    {
        m_running = true;
        m_thread = std::thread([this, &source] { run(source); });
        return true;
    }
    void stop() override
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string name() const override { return "recording"; }
    std::string failure() const override
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    void run(TRenderSource &source)
    {
        constexpr int kBlock = 256;
        float left[kBlock], right[kBlock];
        const auto start = std::chrono::steady_clock::now();
        std::int64_t frames = 0;
        while (m_running) {
            if (m_failAfter >= 0 && frames >= m_failAfter) {
                std::lock_guard lock(m_mutex);
                m_failure = "device unplugged";
                return;
            }
            source.renderBlock(left, right, kBlock);
            {
                std::lock_guard lock(m_recording->mutex);
                m_recording->left.insert(m_recording->left.end(), left, left + kBlock);
            }
            frames += kBlock;
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(frames * 1000000 / TSequencer::kSampleRate));
        }
    }

    std::shared_ptr<Recording> m_recording;
    std::int64_t m_failAfter;
    mutable std::mutex m_mutex;
    std::string m_failure;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

std::int64_t positionOf(TSequencer &sequencer, int device)
{
    std::int64_t position = -1;
    sequencer.statusPosition(device, position);
    return position;
}

class OutputFallbackTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string writeTitle(const QString &name, const Track &track)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(testmidi::write(path, testmidi::file(500, {track})));
        return path.toStdString();
    }

    TSequencerSettings settings(TOutputOpener opener) const
    {
        TSequencerSettings result;
        result.soundFont = kTestSoundFont;
        result.openDesktop = std::move(opener);
        return result;
    }

    QTemporaryDir m_dir;
};

TEST_F(OutputFallbackTest, AnOutputThatNeverTakesAudioGivesWayAndShutdownDoesNotWaitForIt)
{
    auto gate = std::make_shared<Gate>();
    int opens = 0;
    auto opener = [gate, &opens](TRenderSource &source,
                                 std::string &error) -> std::unique_ptr<TAudioSink> {
        if (opens++ > 0) {
            error = "no such device";
            return nullptr;
        }
        auto sink = std::make_unique<HangingSink>(gate);
        sink->start(source, error);
        return sink;
    };
    Track t;
    t.tempo(0, 500000).program(0, 0, 0).note(0, 400, 0, 60).end(2500);
    const std::string title = writeTitle("a.mid", t);

    auto sequencer = std::make_unique<TSequencer>(settings(opener));
    int device = -1;
    ASSERT_EQ(sequencer->open(title, device), 0);
    EXPECT_EQ(sequencer->outputName(), "hanging");
    ASSERT_EQ(sequencer->play(device, 0), 0);
    ASSERT_TRUE(waitFor([&] { return sequencer->outputName() == "null"; }, 8000));
    EXPECT_EQ(sequencer->outputNotice(), "Sound output lost: the output stopped taking audio");

    // The hanging output took nothing: play starts from the beginning and keeps real time.
    QElapsedTimer wall;
    wall.start();
    const std::int64_t from = positionOf(*sequencer, device);
    QThread::msleep(1000);
    const std::int64_t to = positionOf(*sequencer, device);
    EXPECT_LT(from, 200);
    EXPECT_NEAR(double(to - from), double(wall.elapsed()), 20.0);
    // The title ends, as the play program's automatic advance needs.
    EXPECT_TRUE(waitFor(
        [&] {
            TSequencerMode mode{};
            sequencer->statusMode(device, mode);
            return mode == TSequencerMode::Stopped;
        },
        3000));

    auto shutdown = std::async(std::launch::async, [&] { sequencer.reset(); });
    ASSERT_EQ(shutdown.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "closing waited for a dead output";
    {
        std::lock_guard lock(gate->mutex);
        EXPECT_EQ(gate->sinksFreed, 0) << "the hanging output cannot have stopped yet";
    }
    // Once its device answers, the output given up on is freed.
    gate->release();
    EXPECT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(gate->mutex);
            return gate->sinksFreed == 1;
        },
        5000));
}

TEST_F(OutputFallbackTest, APulledCardGivesWayAndItsReturnGoesOnWithoutClickOrRepeatedNote)
{
    auto lost = std::make_shared<Recording>();
    auto found = std::make_shared<Recording>();
    std::atomic<int> opens{0};
    auto opener = [&](TRenderSource &source, std::string &error) -> std::unique_ptr<TAudioSink> {
        const int attempt = opens++;
        if (attempt == 1 || attempt == 2) {
            error = "Device or resource busy";
            return nullptr;
        }
        // The first card is pulled out after half a second.
        auto sink = std::make_unique<RecordingSink>(
            attempt == 0 ? lost : found, attempt == 0 ? TSequencer::kSampleRate / 2 : -1);
        sink->start(source, error);
        return sink;
    };
    // One organ note held for the whole title.
    Track t;
    t.tempo(0, 500000).program(0, 0, 19).note(0, 19 * 500, 0, 60, 110).end(10000);
    const std::string title = writeTitle("held.mid", t);
    Track other;
    other.tempo(0, 500000).end(1000);
    const std::string second = writeTitle("other.mid", other);

    TSequencer sequencer(settings(opener));
    int device = -1;
    ASSERT_EQ(sequencer.open(title, device), 0);
    ASSERT_EQ(sequencer.play(device, 0), 0);
    ASSERT_TRUE(waitFor([&] { return sequencer.outputName() == "null"; }, 2000));
    EXPECT_EQ(sequencer.outputNotice(), "Sound output lost: device unplugged");
    const std::int64_t atLoss = positionOf(sequencer, device);
    EXPECT_GE(atLoss, 450);

    // A busy card at the next start keeps play silent, with the reason still shown.
    int otherDevice = -1;
    ASSERT_EQ(sequencer.close(device), 0);
    ASSERT_EQ(sequencer.open(second, otherDevice), 0);
    EXPECT_TRUE(waitFor([&] { return opens == 2; }, 3000));
    EXPECT_EQ(sequencer.outputName(), "null");
    EXPECT_EQ(sequencer.outputNotice(), "Sound output lost: device unplugged");
    ASSERT_EQ(sequencer.close(otherDevice), 0);
    ASSERT_EQ(sequencer.open(title, device), 0);
    ASSERT_EQ(sequencer.play(device, 0), 0);
    const auto activeVoices = [&] {
        int voices = -1;
        sequencer.inspectSynth(
            [&](fluid_synth_t *synth) { voices = fluid_synth_get_active_voice_count(synth); });
        return voices;
    };
    // The voices of the note stopped by the restart have died away by then.
    QThread::msleep(1500);
    const int heldVoices = activeVoices();
    EXPECT_GT(heldVoices, 0);
    EXPECT_EQ(sequencer.outputName(), "null");
    const std::int64_t beforeReturn = positionOf(sequencer, device);

    // The periodic attempt finds the card again while the note is held.
    ASSERT_TRUE(waitFor([&] { return sequencer.outputName() == "recording"; }, 5000));
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(sequencer.outputNotice(), "");
    QThread::msleep(300);
    EXPECT_GT(positionOf(sequencer, device), beforeReturn + 1000);
    // The note sounds on; a repeated note-on would have started voices of its own.
    EXPECT_EQ(activeVoices(), heldVoices);
    std::vector<float> heard;
    {
        std::lock_guard lock(found->mutex);
        heard = found->left;
    }
    ASSERT_GT(heard.size(), 4096u);
    // The return fades in from silence instead of jumping into the held note.
    const float level = peak(heard, 2048);
    EXPECT_GT(level, 0.01f);
    // Until it is connected, the output takes silence.
    std::size_t start = 0;
    while (start < heard.size() && heard[start] == 0.0f)
        ++start;
    ASSERT_LT(start + 256, heard.size());
    int louderThanTheFade = 0;
    for (int i = 0; i < 256; ++i) {
        if (std::abs(heard[start + i]) > 1.1f * level * (i + 2) / 256)
            ++louderThanTheFade;
    }
    EXPECT_EQ(louderThanTheFade, 0);
}

} // namespace
