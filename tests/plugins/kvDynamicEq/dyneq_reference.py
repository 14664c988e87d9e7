#!/usr/bin/python3
"""Reference responses of the dynamic equaliser's linear path, computed with scipy.signal.

Below the side chains' knees every band's gain is 1, so the output is a fixed sum
of band-pass filters:

  H(f) = DRY + sum over bands of C * Hbp(f; FREQ, Q)

Hbp is the band-pass with 0 dB peak gain: the analog prototype
(w0 / Q) s / (s^2 + (w0 / Q) s + w0^2), with w0 prewarped to 2 fs tan(pi FREQ / fs),
through the bilinear transform (scipy.signal.bilinear), so that its peak stays at FREQ.

Usage: dyneq_reference.py RATE DRY FREQ,Q,C[;FREQ,Q,C...] F1,F2,...
Prints the complex response at each frequency in Hz as "real imag", one line each.
"""
import sys

import numpy as np
from scipy import signal


def band_pass(rate, freq, q):
    w0 = 2.0 * rate * np.tan(np.pi * freq / rate)
    return signal.bilinear([w0 / q, 0.0], [1.0, w0 / q, w0 * w0], fs=rate)


def main(argv):
    rate, dry = float(argv[1]), float(argv[2])
    freqs = np.array([float(f) for f in argv[4].split(",")])
    h = np.full(len(freqs), dry, dtype=complex)
    for band in filter(None, argv[3].split(";")):
        freq, q, c = (float(v) for v in band.split(","))
        b, a = band_pass(rate, freq, q)
        h += c * signal.freqz(b, a, worN=freqs, fs=rate)[1]
    for value in h:
        print(repr(float(value.real)), repr(float(value.imag)))


if __name__ == "__main__":
    main(sys.argv)
