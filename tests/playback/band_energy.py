"""Prints, for each file of interleaved stereo float32 samples at 44.1 kHz, the energy above
4 kHz and below 200 Hz in decibels, as measured by numpy's FFT (an independent peer of the
mixer's filters): one line "high low" a file."""
import sys

import numpy as np

RATE = 44100

for path in sys.argv[1:]:
    samples = np.fromfile(path, dtype="<f4").astype(np.float64).reshape(-1, 2)
    spectrum = np.abs(np.fft.rfft(samples, axis=0)) ** 2
    power = spectrum.sum(axis=1)
    freqs = np.fft.rfftfreq(samples.shape[0], 1.0 / RATE)
    high = power[freqs > 4000].sum()
    low = power[(freqs > 0) & (freqs < 200)].sum()
    print(f"{10 * np.log10(high):.3f} {10 * np.log10(low):.3f}")
