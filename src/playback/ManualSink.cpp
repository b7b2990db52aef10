/*
 * Keeps the source between start and stop and renders it only inside render, in blocks no larger
 * than its two fixed buffers.
 */
#include "playback/ManualSink.h"

#include <algorithm>

bool TManualSink::start(TRenderSource &source, std::string &)
{
    m_source = &source;
    return true;
}

void TManualSink::stop()
{
    m_source = nullptr;
}

void TManualSink::render(std::int64_t frames, std::vector<float> *capture)
{
    if (!m_source)
        return;
    while (frames > 0) {
        // For example 1200 frames become blocks of 512, 512 and 176.
        const int block = static_cast<int>(std::min<std::int64_t>(frames, kBlockFrames));
        m_source->renderBlock(m_left, m_right, block);
        if (capture) {
            for (int i = 0; i < block; ++i) {
                capture->push_back(m_left[i]);
                capture->push_back(m_right[i]);
            }
        }
        frames -= block;
    }
}
