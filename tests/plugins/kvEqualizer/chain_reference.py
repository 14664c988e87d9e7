#!/usr/bin/python3
"""Reference responses of filter chains, computed with scipy.signal.sosfreqz.

Each argument is one case, RATE|CHAIN|F1,F2,...: the chain's complex response
at each frequency in Hz, one "real imag" line per frequency, case after case.

CHAIN lists stages in series, separated by ";":

  bq:SHAPE,FREQ,GAINDB,Q   a second-order section of the Audio EQ Cookbook;
                           SHAPE 0 peaking, 1 high shelf, 2 low shelf, 3 notch,
                           4 high-pass, 5 low-pass, 6 all-pass, 7 band-pass with
                           0 dB peak, anything else the identity
  op:KIND,CUTOFF           a one-pole with w = 2 pi CUTOFF / RATE, not prewarped,
                           c = w / (w + 1): KIND lp  y = c x + (1 - c) y1,
                           lpavg  y = c/2 (x + x1) + (1 - c) y1,
                           hp  y = (1 - c) (x - x1 + y1)
  butter:BTYPE,ORDER,FREQ  scipy.signal.butter's digital Butterworth (BTYPE
                           lowpass or highpass)

An empty chain is the identity.
"""
import sys

import numpy as np
from scipy import signal


def cookbook(shape, rate, freq, gain_db, q):
    """One section as [b0, b1, b2, a0, a1, a2]."""
    big_a = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * np.pi * freq / rate
    cw, sw = np.cos(w0), np.sin(w0)
    alpha = sw / (2.0 * q)
    root = 2.0 * np.sqrt(big_a) * alpha
    plain = [1.0 + alpha, -2.0 * cw, 1.0 - alpha]
    if shape == 0:
        return [1.0 + alpha * big_a, -2.0 * cw, 1.0 - alpha * big_a,
                1.0 + alpha / big_a, -2.0 * cw, 1.0 - alpha / big_a]
    if shape == 1:
        return [big_a * ((big_a + 1.0) + (big_a - 1.0) * cw + root),
                -2.0 * big_a * ((big_a - 1.0) + (big_a + 1.0) * cw),
                big_a * ((big_a + 1.0) + (big_a - 1.0) * cw - root),
                (big_a + 1.0) - (big_a - 1.0) * cw + root,
                2.0 * ((big_a - 1.0) - (big_a + 1.0) * cw),
                (big_a + 1.0) - (big_a - 1.0) * cw - root]
    if shape == 2:
        return [big_a * ((big_a + 1.0) - (big_a - 1.0) * cw + root),
                2.0 * big_a * ((big_a - 1.0) - (big_a + 1.0) * cw),
                big_a * ((big_a + 1.0) - (big_a - 1.0) * cw - root),
                (big_a + 1.0) + (big_a - 1.0) * cw + root,
                -2.0 * ((big_a - 1.0) + (big_a + 1.0) * cw),
                (big_a + 1.0) + (big_a - 1.0) * cw - root]
    if shape == 3:
        return [1.0, -2.0 * cw, 1.0] + plain
    if shape == 4:
        return [(1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0] + plain
    if shape == 5:
        return [(1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0] + plain
    if shape == 6:
        return [1.0 - alpha, -2.0 * cw, 1.0 + alpha] + plain
    if shape == 7:
        return [alpha, 0.0, -alpha] + plain
    return [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]


def one_pole(kind, rate, cutoff):
    w = 2.0 * np.pi * cutoff / rate
    c = w / (w + 1.0)
    if kind == "lp":
        return [c, 0.0, 0.0, 1.0, -(1.0 - c), 0.0]
    if kind == "lpavg":
        return [c / 2.0, c / 2.0, 0.0, 1.0, -(1.0 - c), 0.0]
    if kind == "hp":
        return [1.0 - c, -(1.0 - c), 0.0, 1.0, -(1.0 - c), 0.0]
    raise ValueError("unknown one-pole " + kind)


def sections(rate, chain):
    rows = []
    for stage in filter(None, chain.split(";")):
        kind, _, values = stage.partition(":")
        fields = values.split(",")
        if kind == "bq":
            rows.append(cookbook(int(fields[0]), rate, *(float(v) for v in fields[1:4])))
        elif kind == "op":
            rows.append(one_pole(fields[0], rate, float(fields[1])))
        elif kind == "butter":
            rows.extend(signal.butter(int(fields[1]), float(fields[2]), btype=fields[0],
                                      fs=rate, output="sos").tolist())
        else:
            raise ValueError("unknown stage " + stage)
    if not rows:
        rows.append([1.0, 0.0, 0.0, 1.0, 0.0, 0.0])
    rows = np.array(rows)
    return rows / rows[:, 3:4]


def main(argv):
    for case in argv[1:]:
        rate, chain, freqs = case.split("|")
        rate = float(rate)
        freqs = np.array([float(f) for f in freqs.split(",")])
        _, h = signal.sosfreqz(sections(rate, chain), worN=freqs, fs=rate)
        for value in h:
            print(repr(float(value.real)), repr(float(value.imag)))


if __name__ == "__main__":
    main(sys.argv)
