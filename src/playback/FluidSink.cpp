#include "playback/FluidSink.h"

#include <algorithm>
#include <mutex>

namespace {

// FluidSynth reports why a driver failed only through its log. While a driver opens, error
// messages are collected so that the reason can be shown to the user.
std::mutex g_logMutex;
std::string g_logCapture;
bool g_capturing = false;
// The sink whose driver runs on this thread: set by its callback, so that errors the driver
// logs there later (a write that failed) are that sink's.
thread_local std::string *t_sinkFailure = nullptr;

void logToCapture(int level, const char *message, void *)
{
    {
        std::lock_guard lock(g_logMutex);
        if (t_sinkFailure) {
            if (t_sinkFailure->empty())
                *t_sinkFailure = message;
        } else if (g_capturing) {
            if (!g_logCapture.empty())
                g_logCapture += "; ";
            g_logCapture += message;
        }
    }
    fluid_default_log_function(level, message, nullptr);
}

} // namespace

TFluidSink::TFluidSink(fluid_settings_t *settings, std::string driver)
    : m_settings(settings), m_driverName(std::move(driver))
{
}

TFluidSink::~TFluidSink()
{
    stop();
}

bool TFluidSink::start(TRenderSource &source, std::string &error)
{
    if (m_driver)
        return true;
    m_source = &source;
    fluid_settings_setstr(m_settings, "audio.driver", m_driverName.c_str());
    {
        std::lock_guard lock(g_logMutex);
        g_capturing = true;
        g_logCapture.clear();
    }
    fluid_set_log_function(FLUID_ERR, logToCapture, nullptr);
    fluid_set_log_function(FLUID_PANIC, logToCapture, nullptr);
    m_driver.reset(new_fluid_audio_driver2(m_settings, &TFluidSink::callback, this));
    std::lock_guard lock(g_logMutex);
    g_capturing = false;
    if (!m_driver) {
        error = g_logCapture.empty() ? "the " + m_driverName + " audio driver did not start"
                                     : g_logCapture;
        m_source = nullptr;
        return false;
    }
    return true;
}

std::string TFluidSink::failure() const
{
    std::lock_guard lock(g_logMutex);
    return m_failure;
}

void TFluidSink::stop()
{
    m_driver.reset();
    m_source = nullptr;
}

int TFluidSink::callback(void *data, int len, int nfx, float *fx[], int nout, float *out[])
{
    auto *self = static_cast<TFluidSink *>(data);
    t_sinkFailure = &self->m_failure;
    for (int i = 0; i < nfx; ++i)
        std::fill_n(fx[i], len, 0.0f);
    for (int i = 2; i < nout; ++i)
        std::fill_n(out[i], len, 0.0f);
    if (nout >= 2)
        self->m_source->renderBlock(out[0], out[1], len);
    return FLUID_OK;
}
