#pragma once

#include "playback/AudioSink.h"

#include <cstdint>
#include <vector>

// Renders only when asked, on the caller's thread: tests drive the sequencer's clock exactly
// and faster than real time.
class TManualSink : public TAudioSink
{
public:
    bool start(TRenderSource &source, std::string &error) override;
    void stop() override;
    std::string name() const override { return "manual"; }

    // Renders frames; when capture is given, the stereo audio is appended to it interleaved.
    // Does nothing while the sink is stopped.
    void render(std::int64_t frames, std::vector<float> *capture = nullptr);

private:
    static constexpr int kBlockFrames = 512;
    TRenderSource *m_source = nullptr;
    float m_left[kBlockFrames] = {};
    float m_right[kBlockFrames] = {};
};
