#!/usr/bin/python3
"""Durations of MIDI files read with mido, for cross-checking the reader.

For each file prints, tab-separated: the whole seconds under this program's timing rules
(tempo and time signatures from the first track only, tempo in whole milliseconds per quarter
note with 500 until the first tempo event, each tempo segment truncated, trailing meta and SysEx
events of a track not counted), mido's own length in seconds, and the path.
"""
import sys

import mido


def rule_seconds(midi):
    division = midi.ticks_per_beat
    last = 0
    for track in midi.tracks:
        tick = 0
        times = []
        for msg in track:
            tick += msg.time
            times.append((tick, msg.is_meta or msg.type == "sysex"))
        index = len(times) - 1
        while index > 0 and times[index][1]:
            index -= 1
        if index >= 0:
            last = max(last, times[index][0])
    tempo_ms, tempo_tick, elapsed = 500, 0, 0
    if midi.tracks:
        tick = 0
        for msg in midi.tracks[0]:
            tick += msg.time
            if tick > last:
                break
            if msg.type == "set_tempo":
                elapsed += (tick - tempo_tick) * tempo_ms // division
                tempo_tick, tempo_ms = tick, msg.tempo // 1000
    elapsed += (last - tempo_tick) * tempo_ms // division
    return elapsed // 1000


for path in sys.argv[1:]:
    midi = mido.MidiFile(path)
    print(f"{rule_seconds(midi)}\t{midi.length:.3f}\t{path}")
