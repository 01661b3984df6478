"""The global models from Python: the same numbers as the independent
reference table and as `arven --model`, dating with intensity, and refusals."""

import csv

import numpy as np
import pytest

import arven
from conftest import SOURCE

REFERENCE = SOURCE / "tests" / "global" / "reference" / "field_reference.csv"


@pytest.fixture(scope="module")
def arch():
    return arven.Model("ARCH10k.1")


def test_names_choose_the_model():
    assert isinstance(arven.Model("ARCH10k.1"), arven.GlobalModel)
    cals = arven.Model("CALS10k.2")
    assert cals.kind == "global" and cals.name == "CALS10k.2"
    assert cals.sha256 == "2696265282f68a7cbc05436b11fa79523c629d3611edc4cad157e95c02475608"
    assert cals.epoch_range == (-8000.0, 1990.0)
    assert arven.Model("ARVEN.MA.3").kind == "regional"
    assert arven.Model("ARVEN.MA.3").sha256 == arven.Model().sha256


def test_field_agrees_with_the_reference_table():
    with open(REFERENCE) as f:
        rows = [row for row in csv.reader(line for line in f if not line.startswith("#"))][1:]
    models = {name: arven.Model(name) for name in ("ARCH10k.1", "CALS10k.2")}
    for name, model in models.items():
        table = np.array([[float(v) for v in row[1:]] for row in rows if row[0] == name])
        r = model.field(table[:, 0], table[:, 1], table[:, 2])
        scale = np.maximum(np.abs(table[:, 3:6]), 0.01 * table[:, 8:9])
        for k, component in enumerate((r.north, r.east, r.down)):
            assert np.all(np.abs(component - table[:, 3 + k]) <= 1e-9 * scale[:, k])
        np.testing.assert_allclose(r.f, table[:, 8] / 1000.0, rtol=1e-9)
        np.testing.assert_allclose(r.dec, table[:, 6], atol=1e-7)


@pytest.mark.parametrize("name", ["ARCH10k.1", "SHAWQ2k"])
def test_field_at_points_is_the_curve_bit_for_bit(name):
    # Runs of one epoch and epochs that change from point to point: the
    # points prepare an epoch only where it changes.
    model = arven.Model(name)
    epochs = np.array([1000.0, 1000.0, 1000.0, 1500.0, 1000.0, 1500.0, 1500.0, 0.0, -0.0, 1800.25])
    lat, lon = 41.9, 12.5
    r = model.field(np.full(epochs.size, lat), np.full(epochs.size, lon), epochs)
    curve = model.curve(lat, lon, epochs)
    for column in ("dec", "inc", "f", "north", "east", "down"):
        assert getattr(r, column).tobytes() == getattr(curve, column).tobytes(), column


def test_curve_is_what_arven_prints(arch, run_arven):
    done = run_arven("curve", "--model", "ARCH10k.1", "--lat", -33.9, "--lon", 18.4, "--from", -2000, "--to", 1900,
                     "--step", 100)
    assert done.returncode == 0, done.stderr
    rows = [line.split(",") for line in done.stdout.splitlines() if not line.startswith("#")][1:]
    curve = arch.curve(-33.9, 18.4, np.arange(-2000.0, 1901.0, 100.0))
    assert len(rows) == len(curve.epochs) == 40
    for row, dec, inc, f in zip(rows, curve.dec, curve.inc, curve.f):
        assert row[1:4] == [f"{dec:.2f}", f"{inc:.2f}", f"{f:.3f}"]


def test_dating_with_intensity_is_what_arven_prints(arch, run_arven):
    args = dict(lat=37.98, lon=23.73, dec=-3.0, inc=61.0, a95=3.0)
    epochs = np.arange(-3000.0, 1901.0)
    dating = arven.date(arch, **args, epochs=epochs, f=68.0, f_error=3.0)
    done = run_arven("date", "--model", "ARCH10k.1", "--lat", 37.98, "--lon", 23.73, "--dec", -3, "--inc", 61,
                     "--a95", 3, "--f", 68, "--f-error", 3, "--from", -3000, "--to", 1900)
    assert done.returncode == 0, done.stderr
    assert dating.summary == done.stdout
    assert dating.p_f is not None and dating.intervals_f
    assert abs(np.trapz(dating.p, dating.epochs) - 1.0) < 1e-9

    alone = arven.date(arch, 37.98, 23.73, f=68.0, f_error=3.0, epochs=epochs, model_sigma=(0, 0, 3))
    assert alone.p_dec is None and alone.p_inc is None
    np.testing.assert_array_equal(alone.p, alone.p_f)
    assert "model uncertainty as stated" in alone.summary


@pytest.mark.parametrize("call, message", [
    (lambda m: m.field(10.0, 10.0, -8001.0), "outside the span"),
    (lambda m: m.field(91.0, 10.0, 0.0), "latitude 91 is outside"),
    (lambda m: arven.date(m, 10.0, 10.0, f=50.0), "both f and f_error"),
    (lambda m: arven.date(m, 10.0, 10.0, dec=1.0, inc=2.0), "all of dec, inc and a95"),
    (lambda m: arven.date(m, 10.0, 10.0), "a direction"),
    (lambda m: arven.date(m, 10.0, 10.0, f=50.0, f_error=-1.0), "--f-error must be at least 0.01"),
    (lambda m: arven.date(arven.Model(), 48.0, 2.0, 0.0, 60.0, 2.0, f=50.0, f_error=1.0), "global model"),
])
def test_arguments_out_of_range_are_refused(arch, call, message):
    with pytest.raises(ValueError, match=message):
        call(arch)


def test_a_broken_model_file_is_refused(tmp_path):
    path = tmp_path / "broken.model"
    path.write_text("0 20 2\n1 0 3\n0 0 10 20\n")
    with pytest.raises(arven.ModelFileError, match="broken.model: the file ends before knot 5 of the 5"):
        arven.GlobalModel(path)
