#!/usr/bin/python3
"""Writes field_reference.csv: the field of the bundled global models at sites
on every continent, near both poles and at the date line, at epochs across the
models' span including both ends.  The tabulated models (coefficients in
microtesla at listed epochs) are interpolated linearly between their epochs
with numpy.interp.

It is an independent computation of what the global library evaluates: the
B-splines come from scipy.interpolate, the associated Legendre functions from
scipy.special (whose Condon-Shortley phase is removed here and whose Schmidt
semi-normalisation is applied here), the geodetic position and the local frame
are computed from the WGS84 ellipsoid here.

Run from the repository root with Debian's python3-numpy and python3-scipy:
    /usr/bin/python3 tests/global/reference/make_field_reference.py
Every input and output is written in the shortest form that reads back as the
same double.
"""

import math
import os

import numpy as np
from scipy.interpolate import BSpline
from scipy.special import lpmn

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "..", "data")

REFERENCE_RADIUS = 6371200.0        # m
WGS84_A = 6378137.0                 # m
WGS84_F = 1.0 / 298.257223563
WGS84_E2 = WGS84_F * (2.0 - WGS84_F)

SITES = [
    # Europe
    (48.85, 2.35), (37.98, 23.73), (64.13, -21.9), (41.9, 12.5),
    # Africa
    (-33.9, 18.4), (30.04, 31.24), (-1.29, 36.82), (14.7, -17.45),
    # Asia
    (39.9, 116.4), (28.6, 77.2), (35.68, 139.69), (31.78, 35.22), (62.03, 129.73),
    # North America
    (19.43, -99.13), (35.69, -105.94), (61.22, -149.9),
    # South America
    (-12.05, -77.04), (-34.6, -58.38), (-54.8, -68.3),
    # Oceania
    (-33.87, 151.21), (-36.85, 174.76), (19.6, -155.5),
    # Antarctica
    (-77.85, 166.67), (-78.46, 106.84),
    # near the poles
    (89.9, 0.0), (89.9, 123.4), (-89.5, -45.0), (-89.9, 170.0),
    # the date line, the equator and the prime meridian
    (0.0, 180.0), (-17.7, -180.0), (65.0, 179.999), (52.0, -179.5), (0.0, 0.0),
]

# Both ends of the span, a knot (-7970), epochs between knots, year 0.
EPOCHS = [-8000.0, -7970.0, -6123.25, -5000.0, -3500.0, -2000.0, -1000.75, -1.0,
          0.0, 250.5, 1000.0, 1500.0, 1899.9, 1950.0, 1990.0]
CALS_EPOCHS = [-8000.0, -4321.5, 0.0, 1000.0, 1990.0]

# The tabulated models: their file stem and epochs at both ends, on a
# tabulated epoch and between two.
TABULATED = [
    ("ArchKalmag14k.r", "archkalmag14k", [-12000.0, -11987.5, -5000.25, 0.0, 1234.5, 1950.0]),
    ("SHA.DIF.14k", "shadif14k", [-12000.0, -7777.7, 1.0, 1899.3, 1900.0]),
    ("BIGMUDI4k.1", "bigmudi4k1", [-2000.0, -1995.5, 0.0, 1001.0, 2000.0]),
    ("SHAWQ2k", "shawq2k", [-100.0, -87.5, 0.0, 1012.3, 1900.0]),
]


def read_model(path):
    """(order, lmax, knots, coefficients[spline, term]) of a model file."""
    with open(path) as f:
        header = f.readline().split()
        order = int(header[2])
        numbers = [float(t.replace("D", "E").replace("d", "e")) for t in f.read().split()]
    lmax, zero, splines = int(numbers[0]), int(numbers[1]), int(numbers[2])
    assert zero == 0
    terms = lmax * (lmax + 2)
    knots = np.array(numbers[3:3 + splines + order])
    coefficients = np.array(numbers[3 + splines + order:]).reshape(splines, terms)
    assert coefficients.shape == (splines, terms)
    return order, lmax, knots, coefficients


class Tabulated:
    """A tabulated model: coefficients (nT) interpolated linearly in time."""

    def __init__(self, stem):
        self.epochs = np.loadtxt(os.path.join(DATA, stem + "_t.dat"))
        self.coefficients = 1000.0 * np.loadtxt(os.path.join(DATA, stem + "_c.dat"))
        terms = self.coefficients.shape[1]
        self.lmax = int(round(math.sqrt(terms + 1))) - 1
        assert self.lmax * (self.lmax + 2) == terms

    def gauss(self, epoch):
        assert self.epochs[0] <= epoch <= self.epochs[-1]
        return np.array([np.interp(epoch, self.epochs, column) for column in self.coefficients.T])


def schmidt_legendre(lmax, theta):
    """P[m, n] and dP/dtheta[m, n] at colatitude theta (radians), Schmidt
    semi-normalised, without the Condon-Shortley phase."""
    x = math.cos(theta)
    p, dp_dx = lpmn(lmax, lmax, x)       # includes (-1)^m
    p = np.array(p)
    dp = -math.sin(theta) * np.array(dp_dx)
    for m in range(lmax + 1):
        for n in range(m, lmax + 1):
            norm = (-1.0) ** m
            if m > 0:
                norm *= math.sqrt(2.0 * math.factorial(n - m) / math.factorial(n + m))
            p[m, n] *= norm
            dp[m, n] *= norm
    return p, dp


def field(model, latitude, longitude, epoch):
    """(north, east, down) in nT at a geodetic site, height 0."""
    if isinstance(model, Tabulated):
        lmax, gauss = model.lmax, model.gauss(epoch)
    else:
        order, lmax, knots, coefficients = model
        gauss = BSpline(knots, coefficients, order - 1, extrapolate=False)(epoch)
    assert not np.isnan(gauss).any()
    return field_of_gauss(gauss, lmax, latitude, longitude)


def field_of_gauss(gauss, lmax, latitude, longitude):
    """(north, east, down) in nT at a geodetic site, height 0, of the Gauss
    coefficients `gauss` (nT, degree 1 to lmax)."""

    phi = math.radians(latitude)
    lam = math.radians(longitude)
    normal_radius = WGS84_A / math.sqrt(1.0 - WGS84_E2 * math.sin(phi) ** 2)
    p = normal_radius * math.cos(phi)
    z = normal_radius * (1.0 - WGS84_E2) * math.sin(phi)
    r = math.hypot(p, z)
    theta = math.atan2(p, z)

    legendre, dlegendre = schmidt_legendre(lmax, theta)
    b_r = b_theta = b_phi = 0.0
    k = 0
    for n in range(1, lmax + 1):
        scale = (REFERENCE_RADIUS / r) ** (n + 2)
        for m in range(0, n + 1):
            g = gauss[k]
            k += 1
            h = 0.0
            if m > 0:
                h = gauss[k]
                k += 1
            c, s = math.cos(m * lam), math.sin(m * lam)
            b_r += (n + 1) * scale * (g * c + h * s) * legendre[m, n]
            b_theta -= scale * (g * c + h * s) * dlegendre[m, n]
            b_phi += scale * m * (g * s - h * c) * legendre[m, n] / math.sin(theta)

    # Spherical components to Earth-centred Cartesian, then onto the geodetic
    # north, east and down unit vectors.
    st, ct, sl, cl = math.sin(theta), math.cos(theta), math.sin(lam), math.cos(lam)
    r_hat = np.array([st * cl, st * sl, ct])
    theta_hat = np.array([ct * cl, ct * sl, -st])
    phi_hat = np.array([-sl, cl, 0.0])
    b = b_r * r_hat + b_theta * theta_hat + b_phi * phi_hat
    sp, cp = math.sin(phi), math.cos(phi)
    north_hat = np.array([-sp * cl, -sp * sl, cp])
    east_hat = np.array([-sl, cl, 0.0])
    down_hat = np.array([-cp * cl, -cp * sl, -sp])
    return float(b @ north_hat), float(b @ east_hat), float(b @ down_hat)


def main():
    rows = []
    models = [(name, read_model(os.path.join(DATA, name)), epochs)
              for name, epochs in (("ARCH10k.1", EPOCHS), ("CALS10k.2", CALS_EPOCHS))]
    models += [(name, Tabulated(stem), epochs) for name, stem, epochs in TABULATED]
    for name, model, epochs in models:
        for latitude, longitude in SITES:
            for epoch in epochs:
                north, east, down = field(model, latitude, longitude, epoch)
                declination = math.degrees(math.atan2(east, north))
                inclination = math.degrees(math.atan2(down, math.hypot(north, east)))
                intensity = math.sqrt(north * north + east * east + down * down)
                rows.append((name, latitude, longitude, epoch, north, east, down,
                             declination, inclination, intensity))
    with open(os.path.join(HERE, "field_reference.csv"), "w") as out:
        out.write("# Field of the global models at geodetic sites (WGS84, height 0), written by\n"
                  "# make_field_reference.py; north, east, down and F in nT, D and I in degrees.\n")
        out.write("model,latitude,longitude,epoch,north,east,down,declination,inclination,intensity\n")
        for row in rows:
            out.write(row[0] + "," + ",".join(repr(float(v)) for v in row[1:]) + "\n")


if __name__ == "__main__":
    main()
