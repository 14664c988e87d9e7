#!/usr/bin/python3
"""Reference values for WindowMethodTest.cpp, computed with numpy and scipy.

  fft N...                        numpy's FFT of the test signal of each length N
  window (CUTOFF COUNT RATE)...   the textbook window-method low-pass of each design

Prints one value per line (complex values as "real imag"), one result after the other.
"""
import sys

import numpy as np
from scipy.signal import get_window


def test_signal(n):
    # Small integers over 64: exact in single precision, built the same way in C++.
    k = np.arange(n)
    return ((k * 37 + 11) % 101 - 50) / 64 + 1j * (((k * 53 + 7) % 97) - 48) / 64


def window_method(cutoff, count, rate):
    # Bin edges in single precision, as the design defines them.
    cutoff, rate = np.float32(cutoff), np.float32(rate)
    width = rate / np.float32(count)
    low_end = min(count, max(0, int(np.ceil(cutoff / width))))
    high_start = min(count, max(0, int(np.ceil((rate - cutoff) / width))))
    ideal = np.zeros(count)
    ideal[:low_end] = 1.0
    ideal[high_start:] = 1.0
    impulse = np.real(np.fft.ifft(ideal))
    centred = np.roll(impulse, -(count // 2))
    return centred * get_window("hann", count)  # periodic Hann


def main(argv):
    if argv[1] == "fft":
        for n in argv[2:]:
            for x in np.fft.fft(test_signal(int(n))):
                print(repr(x.real), repr(x.imag))
    elif argv[1] == "window":
        args = argv[2:]
        for i in range(0, len(args), 3):
            for x in window_method(float(args[i]), int(args[i + 1]), float(args[i + 2])):
                print(repr(float(x)))
    else:
        sys.exit("unknown mode " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
