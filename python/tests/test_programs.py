"""The package gives the very numbers the programs print: the grid report's
digits, `arven curve`'s table, `arven date`'s densities and intervals, and the
programs' one-line error messages."""

import math
from decimal import ROUND_HALF_UP, Context, Decimal

import numpy as np
import pytest

import arven

ERROR_PREFIX = "arven: error: "


def report_field(x, width, decimals):
    """x as the report's Fw.d field: rounded half away from zero first to 17
    significant digits, then to `decimals`; no digit before the point below 1;
    no sign on a value shown as zero; asterisks when too wide."""
    value = Context(prec=17, rounding=ROUND_HALF_UP).plus(Decimal(x))
    value = value.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    text = f"{abs(value):.{decimals}f}"
    if text.startswith("0."):
        text = text[1:]
    if value != 0 and x < 0:
        text = "-" + text
    return ("*" * width if len(text) > width else text).rjust(width)


def arven_fixed(x, decimals):
    """x as `arven` writes it: %.*f, never a minus sign on a zero."""
    text = f"{x:.{decimals}f}"
    return text[1:] if text.startswith("-") and float(text) == 0 else text


def csv_table(text):
    """The rows of a CSV table after its '#' comment lines, as dicts by column name."""
    lines = [line for line in text.splitlines() if line and not line.startswith("#")]
    names = lines[0].split(",")
    return [dict(zip(names, line.split(","))) for line in lines[1:]]


@pytest.mark.parametrize("epoch", ["0", "2.5", "1234.567", "1900"])
def test_grid_prints_as_the_report(model, run_gridrun, epoch):
    records = run_gridrun(epoch)
    heading = next(i for i, r in enumerate(records) if r.lstrip().startswith("Lat"))
    rows = records[heading + 1: heading + 1 + 1196]
    grid = model.grid(float(epoch))
    widths = [("lat", 7), ("lon", 8), ("dec", 10), ("inc", 11), ("edec", 12), ("einc", 12)]
    ours = ["".join(report_field(getattr(grid, name)[i], w, 2) for name, w in widths) for i in range(1196)]
    assert ours == rows
    assert records[heading + 1 + 1196].strip() == ""


SITES = [(48.85, 2.35), (45.0, 8.0), (37.98, 23.73), (64.0, -8.0), (52.0, 8.0)]


@pytest.mark.parametrize("lat, lon", SITES)
def test_field_and_curve_equal_arven_curve(model, run_arven, lat, lon):
    done = run_arven("curve", "--lat", lat, "--lon", lon, "--from", 0, "--to", 1900, "--step", 12.5)
    assert done.returncode == 0, done.stderr
    rows = csv_table(done.stdout)
    epochs = np.array([float(r["epoch"]) for r in rows])
    assert len(epochs) == 153
    decimals = {"dec": 2, "inc": 2, "edec": 2, "einc": 2, "north": 1, "east": 1, "down": 1}
    for result in (model.field(lat, lon, epochs), model.curve(lat, lon, epochs)):
        for name, d in decimals.items():
            assert [arven_fixed(v, d) for v in getattr(result, name)] == [r[name] for r in rows], name


@pytest.mark.parametrize("lat, lon, dec, inc, a95, epochs, arguments", [
    (48.85, 2.35, 10.0, 62.0, 2.5, None, []),
    (41.9, 12.5, -5.0, 55.0, 4.0, np.arange(500.0, 1500.5, 0.5), ["--from", 500, "--to", 1500, "--step", 0.5]),
    (50.0, 10.0, 170.0, -40.0, 3.0, None, []),   # far from the model at every epoch
])
def test_date_equals_arven_date(model, run_arven, tmp_path, lat, lon, dec, inc, a95, epochs, arguments):
    done = run_arven("date", "--lat", lat, "--lon", lon, "--dec", dec, "--inc", inc, "--a95", a95,
                     "--out", "densities.csv", *arguments)
    assert done.returncode == 0, done.stderr
    rows = csv_table((tmp_path / "densities.csv").read_text())
    result = arven.date(model, lat, lon, dec, inc, a95, epochs)
    # Epochs with the precision of the step: whole years, or one decimal for half years.
    decimals = 0 if all(float(t).is_integer() for t in result.epochs) else 1
    assert [arven_fixed(t, decimals) for t in result.epochs] == [r["epoch"] for r in rows]
    for name in ("p_dec", "p_inc", "p"):
        assert [f"{v:.6e}" for v in getattr(result, name)] == [r[name] for r in rows], name
    # The combined intervals as `arven date` prints them.
    combined = next(line for line in done.stdout.splitlines() if line.strip().startswith("combined:"))
    first, last = result.epochs[0], result.epochs[-1]
    def year(t):  # years before 1 AD as BC: BC year = 1 - astronomical year
        return arven_fixed(1 - t if t < 1 else t, decimals)

    def era(t):
        return " BC" if t < 1 else " AD"

    # Each interval with its probability.
    text = ", ".join(year(i.start) + (era(i.start) if era(i.start) != era(i.end) else "") +
                     (" (range start)" if i.start == first else "") + " - " + year(i.end) + era(i.end) +
                     (" (range end)" if i.end == last else "") + f" ({100 * i.mass:.1f} %)" for i in result.hpd)
    assert result.intervals
    assert combined.split(":", 1)[1].strip() == text
    assert result.summary == done.stdout


@pytest.mark.parametrize("call, arguments, error", [
    (lambda m: m.curve(10.0, 80.0), ["curve", "--lat", 10, "--lon", 80], ValueError),
    (lambda m: m.field(48.0, 2.0, 2500.0), ["map", "--epoch", 2500], ValueError),
    (lambda m: m.grid(-1.0), ["map", "--epoch", -1], ValueError),
    (lambda m: m.curve(48.0, 2.0, [100.0, 1950.0]), ["map", "--epoch", 1950], ValueError),
    (lambda m: arven.Model("short.inp"),
     ["curve", "--lat", 48, "--lon", 2, "--coef", "short.inp"], arven.ModelFileError),
    (lambda m: arven.Model("absent.inp"),
     ["curve", "--lat", 48, "--lon", 2, "--coef", "absent.inp"], arven.ModelFileError),
])
def test_errors_carry_the_programs_messages(model, run_arven, tmp_path, monkeypatch, call, arguments, error):
    # Relative file names, so that the messages name them as the program does.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "short.inp").write_text("1.0 2.0 3.0\n")
    with pytest.raises(error) as raised:
        call(model)
    done = run_arven(*arguments)
    assert done.returncode == 1
    assert done.stderr.startswith(ERROR_PREFIX) and done.stderr.count("\n") == 1
    assert str(raised.value) == done.stderr[len(ERROR_PREFIX):].rstrip("\n")
