"""Times the package's model.field over 10^6 random points of the cap at one
epoch and model.curve at every year, per point, for comparison with the C++
loops they wrap (bench_field_arrays, whose CPU column is the figure to
compare).  Run with the installed package:
    build/venv/bin/python python/bench/bench_python.py"""

import time

import numpy as np

import arven

POINTS = 1_000_000


def points_in_cap(n, radius, seed=20261212):
    """Points spread evenly over the sphere within `radius` degrees of the cap
    pole (45 N, 8 E): latitude and longitude, degrees."""
    rng = np.random.default_rng(seed)
    lat0, lon0 = np.radians(45.0), np.radians(8.0)
    d = np.arccos(1.0 - rng.uniform(size=n) * (1.0 - np.cos(np.radians(radius))))
    azimuth = rng.uniform(0.0, 2.0 * np.pi, size=n)
    phi = np.arcsin(np.sin(lat0) * np.cos(d) + np.cos(lat0) * np.sin(d) * np.cos(azimuth))
    lam = lon0 + np.arctan2(np.sin(azimuth) * np.sin(d) * np.cos(lat0), np.cos(d) - np.sin(lat0) * np.sin(phi))
    return np.degrees(phi), np.degrees(lam)


def best_of(repeats, call):
    """The shortest processor time of `repeats` calls, seconds (processor
    time, since the machine may be shared)."""
    times = []
    for _ in range(repeats):
        start = time.process_time()
        call()
        times.append(time.process_time() - start)
    return min(times)


def main():
    model = arven.Model()
    lat, lon = points_in_cap(POINTS, 39.0)
    field = best_of(3, lambda: model.field(lat, lon, 1500.0))
    print(f"model.field, {POINTS} points at one epoch: {field:.3f} s, {field / POINTS * 1e9:.0f} ns per point")
    epochs = np.arange(0.0, 1901.0)
    curve = best_of(200, lambda: model.curve(48.85, 2.35, epochs))
    print(f"model.curve, {len(epochs)} epochs: {curve * 1e6:.0f} us, {curve / len(epochs) * 1e9:.0f} ns per epoch")


if __name__ == "__main__":
    main()
