#!/usr/bin/env python3
"""Derives the polynomial of the dating's exponential (src/fieldwork/density_exp.hpp).

e^r = 1 + r + r^2 q(r) on |r| <= ln2/2, with q of degree 9 interpolating
(e^r - 1 - r) / r^2 at the ten Chebyshev nodes of the interval, in 60-digit
arithmetic (Debian's python3-mpmath).  Prints the coefficients of r^2 .. r^11
rounded to double (hexadecimal) and the polynomial's largest relative error
over the interval before that rounding.
"""
import mpmath as mp

mp.mp.dps = 60
HALF_LN2 = mp.log(2) / 2
DEGREE = 9


def bracket(r):
    if abs(r) < mp.mpf("1e-20"):
        return mp.mpf(1) / 2 + r / 6
    return (mp.exp(r) - 1 - r) / r**2


nodes = [HALF_LN2 * mp.cos(mp.pi * (2 * i + 1) / (2 * (DEGREE + 1))) for i in range(DEGREE + 1)]
coefficients = mp.lu_solve(mp.matrix([[x**j for j in range(DEGREE + 1)] for x in nodes]),
                           mp.matrix([bracket(x) for x in nodes]))
worst = 0
for i in range(4001):
    r = -HALF_LN2 + 2 * HALF_LN2 * i / 4000
    p = 1 + r + r**2 * sum(coefficients[j] * r**j for j in range(DEGREE + 1))
    worst = max(worst, abs(p / mp.exp(r) - 1))
print("largest relative error:", mp.nstr(worst, 3))
for j in range(DEGREE + 1):
    print("r^%d: %s" % (j + 2, float.hex(float(coefficients[j]))))
