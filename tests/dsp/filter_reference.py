#!/usr/bin/python3
"""Reference frequency responses for the filter tests, computed with scipy.signal.

Each argument is one case, KIND:PARAMETERS@FREQUENCIES, numbers separated by commas:

  cookbook:SHAPE,RATE,FREQ,Q,GAINDB       one Audio EQ Cookbook section (freqz)
  cascade:RATE;SHAPE,FREQ,Q,GAINDB;...    cookbook sections in series (sosfreqz)
  onepole:SHAPE,RATE,CUTOFF               a first-order difference equation (freqz)
  shelf:VARIANT,RATE,FREQ,POLEQ,ZEROQ,G   an analog high shelf through the bilinear
                                          transform s = 2 (1 - 1/z) / (1 + 1/z) (bilinear, freqz)

SHAPE is the number of a cookbook shape (0 peaking, 1 high shelf, 2 low shelf, 3 notch,
4 high-pass, 5 low-pass, 6 all-pass, 7 band-pass with 0 dB peak, anything else the
identity) or of a one-pole shape (1 low-pass, 2 low-pass averaging two inputs,
3 high-pass); VARIANT is "poles" (fixed poles, moving zeros) or "zeros" (fixed zeros,
moving poles). Prints the complex response at each frequency in Hz as "real imag",
one line per frequency, case after case.
"""
import sys

import numpy as np
from scipy import signal


def cookbook(shape, rate, freq, q, gain_db):
    """(b, a) of one section, straight from the cookbook's formulas."""
    a_lin = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * np.pi * freq / rate
    cos_w0, sin_w0 = np.cos(w0), np.sin(w0)
    alpha = sin_w0 / (2.0 * q)
    shelf = 2.0 * np.sqrt(a_lin) * alpha
    if shape == 0:
        return ([1 + alpha * a_lin, -2 * cos_w0, 1 - alpha * a_lin],
                [1 + alpha / a_lin, -2 * cos_w0, 1 - alpha / a_lin])
    if shape == 1:
        return ([a_lin * ((a_lin + 1) + (a_lin - 1) * cos_w0 + shelf),
                 -2 * a_lin * ((a_lin - 1) + (a_lin + 1) * cos_w0),
                 a_lin * ((a_lin + 1) + (a_lin - 1) * cos_w0 - shelf)],
                [(a_lin + 1) - (a_lin - 1) * cos_w0 + shelf,
                 2 * ((a_lin - 1) - (a_lin + 1) * cos_w0),
                 (a_lin + 1) - (a_lin - 1) * cos_w0 - shelf])
    if shape == 2:
        return ([a_lin * ((a_lin + 1) - (a_lin - 1) * cos_w0 + shelf),
                 2 * a_lin * ((a_lin - 1) - (a_lin + 1) * cos_w0),
                 a_lin * ((a_lin + 1) - (a_lin - 1) * cos_w0 - shelf)],
                [(a_lin + 1) + (a_lin - 1) * cos_w0 + shelf,
                 -2 * ((a_lin - 1) + (a_lin + 1) * cos_w0),
                 (a_lin + 1) + (a_lin - 1) * cos_w0 - shelf])
    common = [1 + alpha, -2 * cos_w0, 1 - alpha]
    if shape == 3:
        return [1, -2 * cos_w0, 1], common
    if shape == 4:
        return [(1 + cos_w0) / 2, -(1 + cos_w0), (1 + cos_w0) / 2], common
    if shape == 5:
        return [(1 - cos_w0) / 2, 1 - cos_w0, (1 - cos_w0) / 2], common
    if shape == 6:
        return [1 - alpha, -2 * cos_w0, 1 + alpha], common
    if shape == 7:
        return [alpha, 0, -alpha], common
    return [1, 0, 0], [1, 0, 0]


def one_pole(shape, rate, cutoff):
    """(b, a) of y = c x + (1 - c) y1, y = (c / 2)(x + x1) + (1 - c) y1 or y = a (x - x1 + y1)."""
    w = 2.0 * np.pi * cutoff / rate
    c = w / (w + 1.0)
    a = 1.0 / (w + 1.0)
    if shape == 1:
        return [c], [1, -(1 - c)]
    if shape == 2:
        return [c / 2, c / 2], [1, -(1 - c)]
    if shape == 3:
        return [a, -a], [1, -a]
    raise ValueError("unknown one-pole shape %d" % shape)


def shelf(variant, rate, freq, pole_q, zero_q, gain):
    """(b, a) of the analog high shelf H(s), through the bilinear transform at fs = 1."""
    wc = 2.0 * np.pi * freq / rate
    if variant == "poles":
        b_s = [gain, np.sqrt(gain) * wc / zero_q, wc * wc]
        a_s = [1.0, wc / pole_q, wc * wc]
    elif variant == "zeros":
        b_s = [1.0, wc / zero_q, wc * wc]
        a_s = [1.0 / gain, np.sqrt(1.0 / gain) * wc / pole_q, wc * wc]
    else:
        raise ValueError("unknown shelf variant " + variant)
    return signal.bilinear(b_s, a_s, fs=1.0)


def numbers(text):
    return [float(x) for x in text.split(",") if x]


def response(case):
    kind, rest = case.split(":", 1)
    parameters, freqs = rest.split("@")
    freqs = np.array(numbers(freqs))
    if kind == "cascade":
        head, *sections = parameters.split(";")
        rate = float(head)
        sos = []
        for section in sections:
            shape, freq, q, gain_db = numbers(section)
            b, a = cookbook(int(shape), rate, freq, q, gain_db)
            sos.append(np.concatenate([np.array(b) / a[0], np.array(a) / a[0]]))
        return signal.sosfreqz(np.array(sos), worN=freqs, fs=rate)[1]
    if kind == "shelf":
        variant, *values = parameters.split(",")
        rate = float(values[0])
        b, a = shelf(variant, rate, *[float(v) for v in values[1:]])
    else:
        values = numbers(parameters)
        shape, rate = int(values[0]), values[1]
        b, a = (cookbook(shape, rate, *values[2:]) if kind == "cookbook"
                else one_pole(shape, rate, *values[2:]))
    return signal.freqz(b, a, worN=freqs, fs=rate)[1]


def main(argv):
    for case in argv[1:]:
        for h in response(case):
            print(repr(float(h.real)), repr(float(h.imag)))


if __name__ == "__main__":
    main(sys.argv)
