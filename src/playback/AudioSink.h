#pragma once

#include <string>

// What a sink pulls audio from. renderBlock writes (not adds) frames of stereo audio; it is
// called on the sink's own thread, or on the caller's thread for the manual sink.
class TRenderSource
{
public:
    virtual ~TRenderSource() = default;
    virtual void renderBlock(float *left, float *right, int frames) = 0;
};

// Where rendered blocks go. A sink pulls from its source from start() until stop(); the
// source must outlive the time between them.
class TAudioSink
{
public:
    virtual ~TAudioSink() = default;
    // Answers false with a reason when the output cannot be opened.
    virtual bool start(TRenderSource &source, std::string &error) = 0;
    virtual void stop() = 0;
    // A short name of the output for the user ("pulseaudio", "null").
    virtual std::string name() const = 0;
    // Blocks that were not ready when the output needed them; -1 when the output cannot tell.
    virtual long long underruns() const { return -1; }
    // Set once the output has reported that it failed while running; says why. Any thread.
    virtual std::string failure() const { return {}; }
    // Set while the output plays silently in place of the one asked for; says why. Any thread.
    virtual std::string notice() const { return {}; }
    // A new title starts: an output that lost its device may try it again now.
    virtual void retry() {}
};
