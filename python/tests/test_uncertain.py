"""The global models with published uncertainties: their errors against a
Monte-Carlo estimate from coefficients drawn from their distributions, the
calibration of their datings, the warning of datings without model error,
and the comparison of several models."""

import csv
import importlib.util
import math

import numpy as np
import pytest

import arven
from conftest import SOURCE

DATA = SOURCE / "data"
STEMS = {"ArchKalmag14k.r": "archkalmag14k", "SHA.DIF.14k": "shadif14k", "BIGMUDI4k.1": "bigmudi4k1",
         "SHAWQ2k": "shawq2k"}


def _reference():
    """The independent evaluation (numpy, Schmidt semi-normalised functions)."""
    path = SOURCE / "tests" / "global" / "reference" / "make_field_reference.py"
    spec = importlib.util.spec_from_file_location("make_field_reference", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


REFERENCE = _reference()


class Table:
    """A tabulated model read with numpy: coefficients and one-sigma
    uncertainties in nT, interpolated linearly between the epochs."""

    def __init__(self, name):
        stem = DATA / STEMS[name]
        self.epochs = np.loadtxt(f"{stem}_t.dat")
        self.gauss = 1000.0 * np.loadtxt(f"{stem}_c.dat")
        self.sigma = 1000.0 * np.loadtxt(f"{stem}_ec.dat")
        self.lmax = int(round(math.sqrt(self.gauss.shape[1] + 1))) - 1

    def at(self, epoch):
        interp = lambda table: np.array([np.interp(epoch, self.epochs, column) for column in table.T])
        return interp(self.gauss), interp(self.sigma)

    def design(self, lat, lon):
        """3 x terms: the north, east and down field of each unit coefficient, nT per nT."""
        terms = self.gauss.shape[1]
        columns = []
        for i in range(terms):
            unit = np.zeros(terms)
            unit[i] = 1.0
            columns.append(REFERENCE.field_of_gauss(unit, self.lmax, lat, lon))
        return np.array(columns).T


def angles(b):
    """(dec, inc, F) of components b[3, n] (nT); F in microtesla."""
    north, east, down = b
    h = np.hypot(north, east)
    return np.degrees(np.arctan2(east, north)), np.degrees(np.arctan2(down, h)), np.sqrt(h * h + down * down) / 1000.0


def test_bundled_models_load_with_their_spans_and_errors():
    spans = {"ArchKalmag14k.r": (-12000.0, 1950.0), "SHA.DIF.14k": (-12000.0, 1900.0),
             "BIGMUDI4k.1": (-2000.0, 2000.0), "SHAWQ2k": (-100.0, 1900.0)}
    assert set(arven.UNCERTAIN_MODELS) == set(spans)
    for name, span in spans.items():
        model = arven.Model(name.lower())
        assert isinstance(model, arven.GlobalModel) and model.name == name
        assert model.has_uncertainty and model.epoch_range == span
        curve = model.curve(40.0, 0.0, [span[0], span[1]])
        assert np.all(curve.sigma_dec > 0) and np.all(curve.sigma_inc > 0) and np.all(curve.sigma_f > 0)
        with pytest.raises(ValueError, match=f"span .* {span[0]:g} to {span[1]:g}"):
            model.field(40.0, 0.0, span[1] + 1.0)
    assert not arven.Model("ARCH10k.1").has_uncertainty
    assert not hasattr(arven.Model("ARCH10k.1").curve(40.0, 0.0, [0.0, 1.0]), "sigma_dec")


# Sites and epochs of the Monte-Carlo check: a well-constrained and a poorly
# constrained place, an early and a late epoch of each model.
MC_CASES = [(name, lat, lon, epoch) for name, epochs in (
    ("ArchKalmag14k.r", (-3000.0, 1500.0)), ("SHA.DIF.14k", (-5000.0, 1200.0)),
    ("BIGMUDI4k.1", (-1000.0, 1500.0)), ("SHAWQ2k", (100.0, 1700.0)))
    for lat, lon in ((41.9, 12.5), (-33.9, 151.2)) for epoch in epochs]


@pytest.mark.parametrize("name, lat, lon, epoch", MC_CASES)
def test_propagated_errors_match_draws_of_the_coefficients(name, lat, lon, epoch, record_property):
    table = Table(name)
    mean, sigma = table.at(epoch)
    draws = np.random.default_rng(23).normal(mean, sigma, size=(40000, mean.size))
    dec, inc, f = angles(table.design(lat, lon) @ draws.T)
    centre = math.degrees(math.atan2(np.mean(np.sin(np.radians(dec))), np.mean(np.cos(np.radians(dec)))))
    dec = centre + (dec - centre + 180.0) % 360.0 - 180.0
    curve = arven.Model(name).curve(lat, lon, [epoch])
    worst = 0.0
    for drawn, propagated in ((np.std(dec), curve.sigma_dec[0]), (np.std(inc), curve.sigma_inc[0]),
                              (np.std(f), curve.sigma_f[0])):
        worst = max(worst, abs(propagated / drawn - 1.0))
    record_property("worst_relative_difference", worst)
    print(f"{name} at {lat}, {lon}, {epoch}: worst relative difference {worst:.4f}")
    # First order is exact for the components, an approximation for D, I
    # and F: it holds to a few percent while the errors are small against
    # the field, and loosens where they are not (ArchKalmag14k.r before 2000
    # BC: sigma_F above a fifth of F, sigma_D about 14 degrees).
    limit = 0.03 if curve.sigma_f[0] < 0.1 * curve.f[0] else 0.06
    assert worst < limit, (name, lat, lon, epoch, worst)


def test_field_agrees_with_the_reference_table():
    with open(SOURCE / "tests" / "global" / "reference" / "field_reference.csv") as f:
        rows = [row for row in csv.reader(line for line in f if not line.startswith("#"))][1:]
    for name in STEMS:
        table = np.array([[float(v) for v in row[1:]] for row in rows if row[0] == name])
        assert len(table) > 100
        r = arven.Model(name).field(table[:, 0], table[:, 1], table[:, 2])
        for k, got in enumerate((r.north, r.east, r.down)):
            want = table[:, 3 + k]
            assert np.all(np.abs(got - want) <= 1e-9 * np.maximum(np.abs(want), 0.01 * table[:, 8]))


def test_dating_without_model_error_says_its_intervals_are_too_narrow(run_arven, tmp_path):
    args = ["--lat", 40.42, "--lon", -3.7, "--dec", 5, "--inc", 55, "--a95", 3, "--f", 55, "--f-error", 3]
    for name in ("ARCH10k.1", "CALS10k.2"):
        density = tmp_path / f"{name}.csv"
        done = run_arven("date", "--model", name, *args, "--out", density)
        assert done.returncode == 0, done.stderr
        python = arven.date(arven.Model(name), 40.42, -3.7, 5, 55, 3, np.arange(0.0, 1901.0), f=55, f_error=3)
        for output in (done.stdout, density.read_text(), python.summary):
            assert "ignore the model's own error and are too narrow" in output
            assert "ArchKalmag14k.r, SHA.DIF.14k, BIGMUDI4k.1, SHAWQ2k" in output
    for name in STEMS:
        done = run_arven("date", "--model", name, *args)
        assert done.returncode == 0, done.stderr
        assert "too narrow" not in done.stdout and "the model's own one-sigma errors" in done.stdout
        python = arven.date(arven.Model(name), 40.42, -3.7, 5, 55, 3, np.arange(0.0, 1901.0), f=55, f_error=3)
        assert python.summary == done.stdout


def test_curve_and_map_carry_the_model_errors(run_arven):
    done = run_arven("curve", "--model", "SHAWQ2k", "--lat", 41.9, "--lon", 12.5, "--from", 1000, "--to", 1100,
                     "--step", 50)
    assert done.returncode == 0, done.stderr
    rows = [line.split(",") for line in done.stdout.splitlines() if not line.startswith("#")]
    assert rows[0][-3:] == ["sigma_dec", "sigma_inc", "sigma_f"]
    curve = arven.Model("SHAWQ2k").curve(41.9, 12.5, [1000.0, 1050.0, 1100.0])
    for row, sd, si, sf in zip(rows[1:], curve.sigma_dec, curve.sigma_inc, curve.sigma_f):
        assert row[-3:] == [f"{sd:.3f}", f"{si:.3f}", f"{sf:.3f}"]
    done = run_arven("map", "--model", "BIGMUDI4k.1", "--epoch", 500, "--region", "0,10,40,50", "--spacing", 5)
    assert done.returncode == 0, done.stderr
    rows = [line.split(",") for line in done.stdout.splitlines() if not line.startswith("#")]
    assert rows[0] == ["lat", "lon", "dec", "inc", "f", "sigma_dec", "sigma_inc", "sigma_f"] and len(rows) == 10
    assert all(float(v) > 0 for row in rows[1:] for v in row[5:])
    done = run_arven("curve", "--model", "SHAWQ2k", "--lat", 41.9, "--lon", 12.5, "--from", -200, "--to", 100)
    assert done.returncode == 1 and "[-100, 1900]" in done.stderr


def test_comparison_from_the_tool_and_from_python_agree(run_arven, tmp_path):
    models = ["ArchKalmag14k.r", "SHAWQ2k", "ARCH10k.1"]
    table, picture = tmp_path / "compare.csv", tmp_path / "compare.svg"
    done = run_arven("compare", *sum((["--model", m] for m in models), []), "--lat", 40.42, "--lon", -3.7,
                     "--step", 50, "--out", table, "--svg", picture)
    assert done.returncode == 0, done.stderr
    ours = arven.compare(models, 40.42, -3.7, step=50.0, svg=tmp_path / "python.svg")
    # The same but for the command and the installed files' directory.
    strip = lambda text: [line for line in text.splitlines() if not line.startswith(("# command", "# model"))]
    assert strip(ours.csv) == strip(table.read_text())
    assert ours.epochs[0] == -100.0 and ours.epochs[-1] == 1900.0
    header = [line for line in ours.csv.splitlines() if line.startswith("epoch,")][0].split(",")
    assert len(header) == 1 + 6 * len(models)
    first = [line for line in ours.csv.splitlines() if line.startswith("-100.00,")][0].split(",")
    assert first[-3:] == ["", "", ""]  # ARCH10k.1 publishes no uncertainty
    assert float(first[1]) == pytest.approx(ours.curves["ArchKalmag14k.r"].dec[0], abs=0.006)
    assert picture.read_text().count("<polygon") == 2 * 3  # two models with bands, three panels
    assert (tmp_path / "python.svg").read_text().count("<polyline") == 3 * 3
    failed = run_arven("compare", "--model", "SHAWQ2k", "--model", "bigmudi4k.1", "--lat", 0, "--lon", 0,
                       "--from", -1000)
    assert failed.returncode == 1 and "[-100, 1900]" in failed.stderr
    with pytest.raises(ValueError, match="at least two models"):
        arven.compare(["SHAWQ2k"], 0.0, 0.0)


# The calibration of the datings: true epochs drawn uniformly from the epochs
# dated over, the true field drawn from the model's coefficient
# distributions at that epoch, the measurement drawn about it with its own
# errors; the 95 % intervals must then hold the true epoch about 95 % of the
# time.  The coverage and the mean total width of the intervals are recorded.
CALIBRATION_TRIALS = 600


@pytest.mark.parametrize("name", list(STEMS))
def test_intervals_hold_the_true_epoch_95_percent_of_the_time(name, record_property):
    table = Table(name)
    model = arven.Model(name)
    lat, lon = 41.9, 12.5
    design = table.design(lat, lon)
    epochs = np.arange(max(table.epochs[0], -1000.0), min(table.epochs[-1], 1900.0) + 1.0, 5.0)
    rng = np.random.default_rng(2023)
    a95, f_error = 3.0, 2.0
    sigma_i = a95 / 2.448
    covered, widths = 0, []
    for _ in range(CALIBRATION_TRIALS):
        truth = float(rng.choice(epochs))
        mean, sigma = table.at(truth)
        dec, inc, f = (float(v[0]) for v in angles(design @ rng.normal(mean, sigma)[:, None]))
        inc_measured = inc + sigma_i * rng.normal()
        dec_measured = dec + sigma_i / math.cos(math.radians(inc_measured)) * rng.normal()
        f_measured = f + f_error * rng.normal()
        dating = arven.date(model, lat, lon, dec_measured, inc_measured, a95, epochs, f=f_measured,
                            f_error=f_error)
        covered += any(start <= truth <= end for start, end in dating.intervals)
        widths.append(sum(end - start for start, end in dating.intervals))
    coverage = covered / CALIBRATION_TRIALS
    record_property("coverage", coverage)
    record_property("mean_interval_width_years", float(np.mean(widths)))
    print(f"{name}: coverage {coverage:.3f}, mean width {np.mean(widths):.0f} years")
    assert abs(coverage - 0.95) < 0.03, coverage


def test_exports_take_the_model_errors(run_arven, tmp_path):
    done = run_arven("curve", "--model", "BIGMUDI4k.1", "--lat", 41.9, "--lon", 12.5, "--from", 1000, "--to", 1002,
                     "--format", "chronomodel", "--out", tmp_path / "rome")
    assert done.returncode == 0, done.stderr
    curve = arven.Model("BIGMUDI4k.1").curve(41.9, 12.5, [1000.0, 1001.0, 1002.0])
    rows = [line.split(",") for line in (tmp_path / "rome_F.ref").read_text().splitlines() if line[0] != "#"]
    assert [row[2] for row in rows] == [f"{s:.3f}" for s in curve.sigma_f]
    stated = run_arven("curve", "--model", "BIGMUDI4k.1", "--lat", 41.9, "--lon", 12.5, "--from", 1000, "--to", 1000,
                       "--model-sigma", "0,4,0", "--format", "chronomodel", "--out", tmp_path / "stated")
    assert stated.returncode == 0, stated.stderr
    row = [line for line in (tmp_path / "stated_I.ref").read_text().splitlines() if line[0] != "#"][0]
    assert row.split(",")[2] == f"{math.hypot(curve.sigma_inc[0], 4.0):.3f}"
    refused = run_arven("curve", "--model", "ARCH10k.1", "--lat", 41.9, "--lon", 12.5, "--format", "chronomodel",
                        "--out", tmp_path / "arch")
    assert refused.returncode == 1 and "publishes none" in refused.stderr


def test_a_changed_bundled_file_is_refused(tmp_path):
    for part in ("t", "c", "ec"):
        (tmp_path / f"shawq2k_{part}.dat").write_bytes((DATA / f"shawq2k_{part}.dat").read_bytes())
    assert arven._arven.GlobalModel(str(tmp_path), "SHAWQ2k", True).has_uncertainty
    damaged = bytearray((DATA / "shawq2k_ec.dat").read_bytes())
    damaged[20] = ord("9") if damaged[20] != ord("9") else ord("8")
    (tmp_path / "shawq2k_ec.dat").write_bytes(bytes(damaged))
    with pytest.raises(arven.ModelFileError, match="shawq2k_ec.dat: the file of the bundled model SHAWQ2k was changed"):
        arven._arven.GlobalModel(str(tmp_path), "SHAWQ2k", True)
