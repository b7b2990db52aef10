#pragma once

#include "playback/MixerDevice.h"

// The mixer's work on the audio: MIDI volume and mute on the synthesizer's output, then bass
// and treble as first-order shelving filters (flat at the middle value, 12 dB of boost or cut
// at the ends), then master volume and mute. A new value is reached within one block: gains
// and filter settings move in a straight line across the block, so no change clicks. Muted
// output is digital silence.
//
// Threads: process runs on the audio thread only; it reads the device's values without locks.
class TMixerStage
{
public:
    static constexpr double kBassCornerHz = 250.0;
    static constexpr double kTrebleCornerHz = 3000.0;
    static constexpr double kToneRangeDb = 12.0;

    TMixerStage(const TMixerDevice &device, double sampleRate);

    void process(float *left, float *right, int frames);

    // The gain of a volume value: linear, 65535 is unity.
    static double volumeGain(std::uint32_t value);
    // The shelf gain of a treble or bass value, in decibels.
    static double toneDb(std::uint32_t value);

private:
    // What one block moves towards.
    struct Settings
    {
        double left = 1;
        double right = 1;
        double masterLeft = 1;
        double masterRight = 1;
        double bassMix = 0; // shelf gain - 1
        double bassCoefficient = 0;
        double trebleMix = 0;
        double trebleCoefficient = 0;

        bool operator==(const Settings &) const = default;
        bool bypass() const;
    };

    Settings settingsFor(const TMixerLevels &levels);
    double coefficient(double cornerHz) const;

    const TMixerDevice &m_device;
    double m_sampleRate;
    Settings m_current;
    // Levels of the last block, and the settings made from them: the shelf coefficients
    // need exp and pow, computed again only when the tone values change.
    TMixerLevels m_lastLevels;
    Settings m_lastSettings;
    bool m_haveLast = false;
    // One-pole low-pass states of the shelves, left and right.
    double m_bassState[2] = {0, 0};
    double m_trebleState[2] = {0, 0};
};
