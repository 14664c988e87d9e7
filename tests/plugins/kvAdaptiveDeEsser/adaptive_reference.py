#!/usr/bin/python3
"""Steady gains of the adaptive de-esser for a lone tone, computed with scipy.signal.

The detector splits the signal at SPLIT with a second-order low-pass and
high-pass (Q 0.508: analog prototypes wc^2 / (s^2 + (wc / Q) s + wc^2) and
s^2 / (...), wc prewarped to 2 fs tan(pi SPLIT / fs), through the bilinear
transform). For a tone both peak levels follow the same amplitude, so the level
ratio is e = |Hhp(f)| / |Hlp(f)| x 10^(-THRESHOLD / 20) whatever the amplitude.

The linear gain computer (knee 3 dB, threshold 1, ratio 20, whose slope factor
is 0.67247) settles at the reduction r = 0 for e < 10^(-3/20), 0.67247 / 10^(3/20)
below e = 1 and 0.67247 e from there; the gain is g = 1 / (1 + r). Scaled by
depth = sqrt(REDUCTION / 100) and held above -24 dB, G = max(10^(-24/20),
1 + depth (g - 1)) is the high gain of the shelf

  H(s) = (G s^2 + sqrt(G) (wc / 0.508) s + wc^2) / (s^2 + (wc / 0.508) s + wc^2)

with wc = 2 pi SPLIT / fs and s = 2 (1 - z^-1) / (1 + z^-1) (bilinear at fs 1,
not prewarped).

Usage: adaptive_reference.py RATE SPLIT THRESHOLD_DB REDUCTION F1,F2,...
Prints for each tone frequency: e, G and the tone's gain |H(f)|, one line each.
"""
import sys

import numpy as np
from scipy import signal

Q = 0.508
KNEE = 10.0 ** (3.0 / 20.0)
RATIO_FACTOR = 0.67247


def split_filters(rate, split):
    wc = 2.0 * rate * np.tan(np.pi * split / rate)
    den = [1.0, wc / Q, wc * wc]
    return signal.bilinear([wc * wc], den, fs=rate), signal.bilinear([1.0, 0.0, 0.0], den, fs=rate)


def response(ba, f, rate):
    return abs(signal.freqz(ba[0], ba[1], worN=[f], fs=rate)[1][0])


def main(argv):
    rate, split, threshold_db, reduction = (float(v) for v in argv[1:5])
    freqs = [float(f) for f in argv[5].split(",")]
    low, high = split_filters(rate, split)
    wc = 2.0 * np.pi * split / rate
    for f in freqs:
        e = response(high, f, rate) / response(low, f, rate) * 10.0 ** (-threshold_db / 20.0)
        if e < 1.0 / KNEE:
            r = 0.0
        elif e < 1.0:
            r = RATIO_FACTOR / KNEE
        else:
            r = RATIO_FACTOR * e
        g = 1.0 / (1.0 + r)
        big_g = max(10.0 ** (-24.0 / 20.0), 1.0 + np.sqrt(reduction / 100.0) * (g - 1.0))
        shelf = signal.bilinear([big_g, np.sqrt(big_g) * wc / Q, wc * wc], [1.0, wc / Q, wc * wc], fs=1.0)
        print(repr(e), repr(big_g), repr(response(shelf, f / rate, 1.0)))


if __name__ == "__main__":
    main(sys.argv)
