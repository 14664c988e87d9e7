#!/usr/bin/python3
"""Steady gains of the de-esser for a lone tone, computed with scipy.signal.

The detection band-pass has 0 dB peak gain: the analog prototype
(w0 / Q) s / (s^2 + (w0 / Q) s + w0^2), w0 prewarped to 2 fs tan(pi FREQ / fs),
through the bilinear transform. A tone of amplitude AMPLITUDE reaches the side
chain at the peak level e = AMPLITUDE |Hbp(f)|.

The linear gain computer (threshold t = 10^(THRESHOLD / 20), knee k = 10^(3/20),
ratio = max(REDUCTION / 100 x 20, 1)) settles at the reduction r = 0 for
e < t / k, c / k below t and c e / t from t on, with the slope factor
c = (1 - 1 / ratio) (0.70710677 - u^5), u = 0.70710677 - (ratio - 3) / 18; the
gain is g = 1 / (1 + r).

The modes then give, for the tone:
  wideband  g
  bell      |1 - (1 - g) Hbp(f)|
  shelf     |H(f)| of the high shelf, not prewarped (wc = 2 pi FREQ / fs, Q 0.707,
            s = 2 (1 - z^-1) / (1 + z^-1), bilinear at fs 1):
            H(s) = (s^2 + (wc / Q) s + wc^2) / ((1 / g) s^2 + sqrt(1 / g) (wc / Q) s + wc^2)
  listen    |Hbp(f)|, the detection signal itself

Usage: deesser_reference.py MODE RATE FREQ Q THRESHOLD_DB REDUCTION AMPLITUDE F1,F2,...
Prints the gain of each tone frequency, one line each.
"""
import sys

import numpy as np
from scipy import signal

KNEE = 10.0 ** (3.0 / 20.0)
SHELF_Q = 0.707


def ratio_factor(ratio):
    u = 0.70710677 - (ratio - 3.0) / 18.0
    return (1.0 - 1.0 / ratio) * (0.70710677 - u**5)


def steady_gain(e, threshold_db, reduction):
    t = 10.0 ** (threshold_db / 20.0)
    c = ratio_factor(max(reduction / 100.0 * 20.0, 1.0))
    if e < t / KNEE:
        r = 0.0
    elif e < t:
        r = c / KNEE
    else:
        r = c * e / t
    return 1.0 / (1.0 + r)


def at(b, a, f, fs):
    return signal.freqz(b, a, worN=[f], fs=fs)[1][0]


def main(argv):
    mode = argv[1]
    rate, freq, q, threshold_db, reduction, amplitude = (float(v) for v in argv[2:8])
    w0 = 2.0 * rate * np.tan(np.pi * freq / rate)
    bp = signal.bilinear([w0 / q, 0.0], [1.0, w0 / q, w0 * w0], fs=rate)
    wc = 2.0 * np.pi * freq / rate
    for f in (float(v) for v in argv[8].split(",")):
        hbp = at(bp[0], bp[1], f, rate)
        g = steady_gain(amplitude * abs(hbp), threshold_db, reduction)
        if mode == "wideband":
            value = g
        elif mode == "bell":
            value = abs(1.0 - (1.0 - g) * hbp)
        elif mode == "shelf":
            b, a = signal.bilinear([1.0, wc / SHELF_Q, wc * wc],
                                   [1.0 / g, np.sqrt(1.0 / g) * wc / SHELF_Q, wc * wc], fs=1.0)
            value = abs(at(b, a, f / rate, 1.0))
        else:
            value = abs(hbp)
        print(repr(float(value)))


if __name__ == "__main__":
    main(sys.argv)
