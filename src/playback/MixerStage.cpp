#include "playback/MixerStage.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kLevelMaximum = 65535.0;
constexpr double kToneFlat = 32768.0;
// Filter states below this are let go before they become denormal numbers, which are slow.
constexpr double kQuiet = 1e-30;

bool sameLevels(const TMixerLevels &a, const TMixerLevels &b)
{
    return a.midiLeft == b.midiLeft && a.midiRight == b.midiRight && a.midiMute == b.midiMute &&
           a.masterLeft == b.masterLeft && a.masterRight == b.masterRight &&
           a.masterMute == b.masterMute && a.treble == b.treble && a.bass == b.bass;
}

} // namespace

bool TMixerStage::Settings::bypass() const
{
    return left == 1 && right == 1 && masterLeft == 1 && masterRight == 1 && bassMix == 0 &&
           trebleMix == 0;
}

TMixerStage::TMixerStage(const TMixerDevice &device, double sampleRate)
    : m_device(device), m_sampleRate(sampleRate)
{
    m_current = settingsFor(m_device.levels());
}

double TMixerStage::volumeGain(std::uint32_t value)
{
    return double(value) / kLevelMaximum;
}

double TMixerStage::toneDb(std::uint32_t value)
{
    const double v = double(value);
    if (v >= kToneFlat)
        return kToneRangeDb * (v - kToneFlat) / (kLevelMaximum - kToneFlat);
    return kToneRangeDb * (v - kToneFlat) / kToneFlat;
}

double TMixerStage::coefficient(double cornerHz) const
{
    return 1.0 - std::exp(-2.0 * std::numbers::pi * cornerHz / m_sampleRate);
}

TMixerStage::Settings TMixerStage::settingsFor(const TMixerLevels &levels)
{
    if (m_haveLast && sameLevels(levels, m_lastLevels))
        return m_lastSettings;
    Settings s;
    const double midi = levels.midiMute ? 0.0 : 1.0;
    const double master = levels.masterMute ? 0.0 : 1.0;
    s.left = midi * volumeGain(levels.midiLeft);
    s.right = midi * volumeGain(levels.midiRight);
    s.masterLeft = master * volumeGain(levels.masterLeft);
    s.masterRight = master * volumeGain(levels.masterRight);
    // A shelf is x + (g - 1) * band(x), with band a one-pole low-pass (bass) or its high-pass
    // complement (treble). For a cut the corner moves by the gain, so that a cut is the exact
    // mirror of the same boost.
    const double bassGain = std::pow(10.0, toneDb(levels.bass) / 20.0);
    s.bassMix = bassGain - 1.0;
    s.bassCoefficient = coefficient(bassGain >= 1 ? kBassCornerHz : kBassCornerHz / bassGain);
    const double trebleGain = std::pow(10.0, toneDb(levels.treble) / 20.0);
    s.trebleMix = trebleGain - 1.0;
    s.trebleCoefficient =
        coefficient(trebleGain >= 1 ? kTrebleCornerHz : kTrebleCornerHz * trebleGain);
    m_lastLevels = levels;
    m_lastSettings = s;
    m_haveLast = true;
    return s;
}

void TMixerStage::process(float *left, float *right, int frames)
{
    if (frames <= 0)
        return;
    const Settings target = settingsFor(m_device.levels());
    if (target == m_current && target.bypass()) {
        // A shelf that comes back starts from rest, as its mix starts from zero.
        m_bassState[0] = m_bassState[1] = m_trebleState[0] = m_trebleState[1] = 0;
        return;
    }

    const Settings from = m_current;
    // The last frame of the block has the target exactly (a mute is exactly zero).
    const double count = frames;
    const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    float *channels[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        const double gainFrom = c == 0 ? from.left : from.right;
        const double gainTo = c == 0 ? target.left : target.right;
        const double masterFrom = c == 0 ? from.masterLeft : from.masterRight;
        const double masterTo = c == 0 ? target.masterLeft : target.masterRight;
        double bass = m_bassState[c];
        double treble = m_trebleState[c];
        float *out = channels[c];
        for (int i = 0; i < frames; ++i) {
            const double t = (i + 1) / count;
            double x = out[i] * lerp(gainFrom, gainTo, t);
            bass += lerp(from.bassCoefficient, target.bassCoefficient, t) * (x - bass);
            x += lerp(from.bassMix, target.bassMix, t) * bass;
            treble += lerp(from.trebleCoefficient, target.trebleCoefficient, t) * (x - treble);
            x += lerp(from.trebleMix, target.trebleMix, t) * (x - treble);
            out[i] = float(x * lerp(masterFrom, masterTo, t));
        }
        m_bassState[c] = std::abs(bass) < kQuiet ? 0.0 : bass;
        m_trebleState[c] = std::abs(treble) < kQuiet ? 0.0 : treble;
    }
    m_current = target;
}
