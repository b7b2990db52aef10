#pragma once

#include "playback/AudioSink.h"

#include <chrono>
#include <functional>
#include <memory>

// Opens and starts an output that pulls from source; nullptr with the reason when it does not
// open. It may be called on any thread and may block.
using TOutputOpener =
    std::function<std::unique_ptr<TAudioSink>(TRenderSource &source, std::string &error)>;

// The desktop's output, watched. When it takes no audio for a while or reports a failure, play
// goes on at the same position on the paced null sink; the desktop output is tried again at
// the start of each title and every few seconds, and takes over again when it answers.
//
// A dead output may never return from its own calls (a sound server that stopped answering),
// so nothing here waits on one without a limit: opens are waited for a bounded time, and an
// output given up on is cut off from the source and then stopped and freed on a thread of its
// own. The source must outlive the time from start() to stop() only.
class TFallbackSink : public TAudioSink
{
public:
    struct Timing
    {
        // No audio taken for this long: the output is given up on.
        std::chrono::milliseconds stall{1000};
        // An output just opened may wait this long before it takes audio steadily (a sound
        // server settles its latency first).
        std::chrono::milliseconds startup{2500};
        // Attempts to reopen while silent.
        std::chrono::milliseconds retryEvery{3000};
        // How long an open or a stop of the output is waited for.
        std::chrono::milliseconds answer{2000};
    };

    static constexpr const char *kLostPrefix = "Sound output lost: ";

    TFallbackSink(TOutputOpener opener, double sampleRate);
    TFallbackSink(TOutputOpener opener, double sampleRate, Timing timing);
    ~TFallbackSink() override;

    // Opens the desktop output; false with its reason when it does not open (nothing plays).
    bool start(TRenderSource &source, std::string &error) override;
    // Plays on the paced null sink with the notice given, and tries the desktop output later.
    bool startSilent(TRenderSource &source, const std::string &notice, std::string &error);
    void stop() override;
    // The output playing now: the desktop's driver name, or "null".
    std::string name() const override;
    long long underruns() const override;
    std::string notice() const override;
    void retry() override;

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};
