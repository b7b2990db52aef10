/*
 * Generates a dense General MIDI file entirely in memory for the playback benchmarks. It writes
 * the header and then one track per channel, with the tempo only in the first track. Each
 * sixteenth step of a track writes all its note-ons at one time and all its note-offs a sixteenth
 * later.
 */
#pragma once

#include <cstdint>
#include <vector>

// A busy General MIDI arrangement for measurements: sixteen channels (drums on 10), chords
// and runs in sixteenth notes at 140 beats a minute, with volume and pitch-bend sweeps. Each
// channel is a track of a format 1 file. bars sets the length (about 1.7 s a bar); channels
// (1..16) how many of the channels play.
inline std::vector<std::uint8_t> denseGeneralMidiFile(int bars, int channels = 16)
{
    // 480 ticks per quarter, so a sixteenth is 120 ticks.
    constexpr int kDivision = 480;
    constexpr int kSixteenth = kDivision / 4;
    auto be = [](std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(std::uint8_t(value >> (8 * i)));
    };
    // Fills the buffer low group first, then pushes it in reverse. Five bytes cover 32 bits. For
    // 120 the output is the single byte 0x78.
    auto vlq = [](std::vector<std::uint8_t> &out, std::uint32_t value) {
        std::uint8_t buffer[5];
        int n = 0;
        buffer[n++] = value & 0x7F;
        while (value >>= 7)
            buffer[n++] = 0x80 | (value & 0x7F);
        while (n)
            out.push_back(buffer[--n]);
    };

    // Chunk length 6 and format 1; the track count (channels) and the division follow.
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    be(file, std::uint32_t(channels), 2);
    be(file, kDivision, 2);
    const int steps = bars * 16;
    for (int channel = 0; channel < channels; ++channel) {
        std::vector<std::uint8_t> body;
        if (channel == 0)
            body.insert(body.end(), {0x00, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B}); // 140 bpm
        const std::uint8_t status = std::uint8_t(channel);
        body.insert(body.end(),
                    {0x00, std::uint8_t(0xC0 | status), std::uint8_t((channel * 8 + 1) % 128)});
        const bool drums = channel == 9;
        // Drums get two voices, channels 0, 3, 6, … get three-note chords, and the rest one note.
        const int voices = drums ? 2 : (channel % 3 == 0 ? 3 : 1);
        for (int step = 0; step < steps; ++step) {
            // Controllers and bend move every beat.
            if (step % 4 == 0) {
                body.insert(body.end(), {0x00, std::uint8_t(0xB0 | status), 7,
                                         std::uint8_t(70 + (step / 4) % 40)});
                // On beat 0, (0 - 4) * 200 gives 8192 - 800 = 7392, sent as low 7 bits 96 then
                // high bits 57. Over an 8-beat cycle the bend runs from 7392 to 8792.
                const int bend = 8192 + ((step / 4) % 8 - 4) * 200;
                body.insert(body.end(), {0x00, std::uint8_t(0xE0 | status),
                                         std::uint8_t(bend & 0x7F), std::uint8_t(bend >> 7)});
            }
            for (int v = 0; v < voices; ++v) {
                // The note-off loop below computes the key the same way, so each off matches its
                // on.
                const int key = drums ? (v == 0 ? 42 : (step % 4 == 0 ? 36 : 38))
                                      : 36 + (channel * 5 + step * 2 + v * 4) % 48;
                body.push_back(0x00);
                body.insert(body.end(), {std::uint8_t(0x90 | status), std::uint8_t(key),
                                         std::uint8_t(70 + (step * 7 + v * 13) % 50)});
            }
            for (int v = 0; v < voices; ++v) {
                const int key = drums ? (v == 0 ? 42 : (step % 4 == 0 ? 36 : 38))
                                      : 36 + (channel * 5 + step * 2 + v * 4) % 48;
                // Only the first note-off carries the sixteenth delta. All voices end together,
                // and the next step's note-ons, at delta 0, start at that time.
                vlq(body, v == 0 ? kSixteenth : 0);
                body.insert(body.end(), {std::uint8_t(0x80 | status), std::uint8_t(key), 0});
            }
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        be(file, std::uint32_t(body.size()), 4);
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}
