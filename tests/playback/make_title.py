"""Writes a short two-track title with tempo changes and prints its length in seconds as mido
computes it (an independent reader of the file)."""
import sys

import mido

path = sys.argv[1]
mid = mido.MidiFile(type=1, ticks_per_beat=384)
conductor = mido.MidiTrack()
conductor.append(mido.MetaMessage("set_tempo", tempo=600000, time=0))
conductor.append(mido.MetaMessage("set_tempo", tempo=450000, time=384 * 4))
conductor.append(mido.MetaMessage("set_tempo", tempo=700001, time=384 * 3))
mid.tracks.append(conductor)

melody = mido.MidiTrack()
melody.append(mido.Message("program_change", channel=0, program=0, time=0))
melody.append(mido.Message("control_change", channel=0, control=7, value=110, time=0))
keys = [60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 55]
for key in keys:
    melody.append(mido.Message("note_on", channel=0, note=key, velocity=100, time=0))
    melody.append(mido.Message("note_off", channel=0, note=key, velocity=0, time=360))
    melody.append(mido.Message("note_on", channel=9, note=36, velocity=110, time=24))
    melody.append(mido.Message("note_off", channel=9, note=36, velocity=0, time=0))
melody.append(mido.MetaMessage("end_of_track", time=192))
mid.tracks.append(melody)
mid.save(path)
print(f"{mid.length:.6f}")
