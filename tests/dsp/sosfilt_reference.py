#!/usr/bin/python3
"""Second-order sections in series run over a signal by scipy.signal.sosfilt, in double.

Reads from stdin the number of sections, then per section b0 b1 b2 a1 a2 (a0 = 1),
then the input samples, all as text; prints the output samples, one a line.
"""
import sys

import numpy as np
from scipy import signal

values = np.array(sys.stdin.read().split(), dtype=np.float64)
count = int(values[0])
sections = values[1:1 + 5 * count].reshape(count, 5)
x = values[1 + 5 * count:]
sos = np.column_stack([sections[:, 0:3], np.ones(count), sections[:, 3:5]])
for y in signal.sosfilt(sos, x):
    print(repr(float(y)))
