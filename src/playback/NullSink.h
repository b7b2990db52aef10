#pragma once

#include "playback/AudioSink.h"

#include <atomic>
#include <thread>
#include <vector>

// Renders in real time on a thread of its own and discards the audio: the sequencer keeps its
// pace when no sound device opens and in headless runs. Deadlines are absolute, so the pace
// does not drift however long a block takes.
class TNullSink : public TAudioSink
{
public:
    explicit TNullSink(double sampleRate, int blockFrames = 256);
    ~TNullSink() override;

    bool start(TRenderSource &source, std::string &error) override;
    void stop() override;
    std::string name() const override { return "null"; }
    // Blocks finished later than a sound card's buffer would have covered (kBufferFrames):
    // the times a real output would have run dry.
    long long underruns() const override { return m_late; }

    static constexpr int kBufferFrames = 1024;
    // The priority FluidSynth's own drivers ask for.
    static constexpr int kRealTimePriority = 60;

private:
    void run(TRenderSource &source);

    double m_sampleRate;
    int m_blockFrames;
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::atomic<bool> m_running{false};
    std::atomic<long long> m_late{0};
    std::thread m_thread;
};
