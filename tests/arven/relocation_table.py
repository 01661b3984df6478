#!/usr/bin/env python3
"""Prints the relocation table of reference_curve_test.cpp: directions and
intensities moved between sites by the classic spherical-trigonometry
formulas of the virtual geomagnetic pole (pole latitude by the arcsine, its
longitude by the arcsine with the quadrant test), computed with numpy apart
from the tool's own vector formulation.  Run with Debian's numpy: /usr/bin/python3 relocation_table.py"""
import numpy as np

# measurement site (lat, lon), curve site (lat, lon), dec, inc, F
CASES = [
    (43.2, 27.9, 42.7, 23.3, 5.0, 60.0, 60.0),      # Varna to Sofia
    (48.85, 2.35, 40.42, -3.70, -12.0, 64.0, 55.0),  # Paris to Madrid
    (38.7, -9.1, 42.7, 23.3, 20.0, 55.0, 70.0),     # Lisbon to Sofia, beyond 1,000 km
    (-33.9, 18.4, -26.2, 28.0, 170.0, -62.0, 30.0),  # southern sites, a declination near the half turn
    (64.1, -21.9, 60.2, 24.9, -35.0, 76.0, 52.0),   # high latitudes
    (35.0, 179.5, 36.0, -178.0, 8.0, 50.0, 45.0),   # across the date line
    (10.0, 40.0, 12.0, 41.0, 150.0, -20.0, 35.0),   # a reversed direction
]


def relocate(slat, slon, tlat, tlon, dec, inc, f):
    r = np.radians
    d, i = r(dec), r(inc)
    p = np.arctan2(2.0, np.tan(i))  # colatitude of the pole from the site: tan I = 2 cot p
    plat = np.arcsin(np.sin(r(slat)) * np.cos(p) + np.cos(r(slat)) * np.sin(p) * np.cos(d))
    beta = np.arcsin(np.sin(p) * np.sin(d) / np.cos(plat))
    if np.cos(p) >= np.sin(r(slat)) * np.sin(plat):
        plon = r(slon) + beta
    else:
        plon = r(slon) + np.pi - beta
    # the dipole's direction at the curve's site
    cp = np.sin(r(tlat)) * np.sin(plat) + np.cos(r(tlat)) * np.cos(plat) * np.cos(plon - r(tlon))
    q = np.arccos(cp)
    inc2 = np.degrees(np.arctan(2.0 / np.tan(q)))
    cd = (np.sin(plat) - np.sin(r(tlat)) * cp) / (np.cos(r(tlat)) * np.sin(q))
    dec2 = np.degrees(np.arccos(np.clip(cd, -1.0, 1.0)))
    if np.sin(plon - r(tlon)) < 0.0:
        dec2 = -dec2
    f2 = f * np.sqrt((1.0 + 3.0 * np.sin(r(tlat)) ** 2) / (1.0 + 3.0 * np.sin(r(slat)) ** 2))
    plon_deg = (np.degrees(plon) + 180.0) % 360.0 - 180.0
    return np.degrees(plat), plon_deg, dec2, inc2, f2


for c in CASES:
    plat, plon, dec2, inc2, f2 = relocate(*c)
    inputs = ", ".join(repr(float(x)) for x in c)
    outputs = ", ".join("%.17g" % x for x in (plat, plon, dec2, inc2, f2))
    print("    {%s, %s}," % (inputs, outputs))
