"""Reference curves from Python: the same intervals and summary as
`arven date --curve`, relocation against an independent computation through
the virtual geomagnetic pole, and refused files raised with their line."""

import numpy as np
import pytest

import arven
from conftest import SOURCE

CURVES = SOURCE / "tests" / "arven" / "curves"


@pytest.fixture(scope="module")
def bulgaria():
    return arven.ReferenceCurve.read(inc=CURVES / "Bulgaria_I.ref", f=CURVES / "Bulgaria_F.ref", site=(42.7, 23.3))


def test_curves_read_as_the_tool_reads_them(bulgaria):
    series = bulgaria.series
    assert sorted(series) == ["f", "inc"]
    inc = series["inc"]
    assert len(inc["epochs"]) == 7894
    assert (inc["epochs"][0], inc["values"][0], inc["sigmas"][0]) == (-5999.0, 63.221, 6.553)
    assert (inc["epochs"][-1], inc["values"][-1], inc["sigmas"][-1]) == (1894.0, 57.438, 1.77)


def test_dating_gives_the_tools_intervals_and_summary(bulgaria, run_arven):
    dating = arven.date(bulgaria, 43.2, 27.9, dec=5.0, inc=60.0, a95=3.0, f=60.0, f_error=3.0)
    done = run_arven("date", "--curve-inc", CURVES / "Bulgaria_I.ref", "--curve-f", CURVES / "Bulgaria_F.ref",
                     "--curve-site", "42.7,23.3", "--lat", 43.2, "--lon", 27.9, "--dec", 5, "--inc", 60, "--a95", 3,
                     "--f", 60, "--f-error", 3)
    assert done.returncode == 0, done.stderr
    assert dating.summary == done.stdout
    assert dating.p_dec is None and dating.intervals_dec == []
    assert dating.epochs[0] == -5999.0 and dating.epochs[-1] == 1894.0
    assert dating.relocated["distance_km"] == pytest.approx(378.444485, abs=1e-5)
    # The intervals written in the summary are the dating's own.
    line = next(l for l in done.stdout.splitlines() if l.startswith("  combined:"))
    assert line.count(" %)") == len(dating.intervals)


def test_relocation_through_the_pole_agrees_with_numpy():
    curve = arven.ReferenceCurve.read(inc=CURVES / "Bulgaria_I.ref", f=CURVES / "Bulgaria_F.ref",
                                      site=(42.7, 23.3))
    slat, slon, dec, inc, f = 38.7, -9.1, 20.0, 55.0, 70.0
    tlat, tlon = 42.7, 23.3
    r = np.radians
    p = np.arctan2(2.0, np.tan(r(inc)))
    plat = np.arcsin(np.sin(r(slat)) * np.cos(p) + np.cos(r(slat)) * np.sin(p) * np.cos(r(dec)))
    beta = np.arcsin(np.sin(p) * np.sin(r(dec)) / np.cos(plat))
    plon = r(slon) + beta if np.cos(p) >= np.sin(r(slat)) * np.sin(plat) else r(slon) + np.pi - beta
    cp = np.sin(r(tlat)) * np.sin(plat) + np.cos(r(tlat)) * np.cos(plat) * np.cos(plon - r(tlon))
    moved_inc = np.degrees(np.arctan(2.0 * cp / np.sqrt(1.0 - cp * cp)))
    moved_dec = np.degrees(np.arccos((np.sin(plat) - np.sin(r(tlat)) * cp) / (np.cos(r(tlat)) * np.sqrt(1 - cp * cp))))
    moved_dec = moved_dec if np.sin(plon - r(tlon)) >= 0 else -moved_dec
    moved_f = f * np.sqrt((1 + 3 * np.sin(r(tlat)) ** 2) / (1 + 3 * np.sin(r(slat)) ** 2))
    dating = curve.date(slat, slon, dec=dec, inc=inc, a95=3.0, f=f, f_error=3.0, epochs=np.arange(0.0, 1800.0))
    assert dating.relocated["dec"] == pytest.approx(moved_dec, abs=1e-9)
    assert dating.relocated["inc"] == pytest.approx(moved_inc, abs=1e-9)
    assert dating.relocated["f"] == pytest.approx(moved_f, abs=1e-9)
    assert "warning: the measurement was moved 2750 km" in dating.summary
    # At the curves' own site nothing moves.
    here = curve.date(tlat, tlon, dec=dec, inc=inc, a95=3.0, f=f, f_error=3.0)
    assert (here.relocated["dec"], here.relocated["inc"], here.relocated["f"]) == (dec, inc, f)


def test_refusals():
    with pytest.raises(arven.ModelFileError, match=r"Bulgaria_D.ref:5604: .*spreadsheet error value #REF!"):
        arven.ReferenceCurve.read(CURVES / "Bulgaria")
    with pytest.raises(arven.ModelFileError, match=r"Mioara_FR_I.ref:1: .*separated by ';'"):
        arven.ReferenceCurve.read(inc=CURVES / "Mioara_FR_I.ref")
    curve = arven.ReferenceCurve.read(f=CURVES / "EurW_2017_F.ref")
    with pytest.raises(ValueError, match="a direction is dated on a declination or an inclination curve"):
        curve.date(47.0, 2.0, dec=1.0, inc=60.0, a95=3.0)
    with pytest.raises(ValueError, match="epochs must lie|outside the reference curve"):
        curve.date(47.0, 2.0, f=60.0, f_error=3.0, epochs=[1900.0, 1960.0])
    with pytest.raises(ValueError, match="model_sigma"):
        arven.date(curve, 47.0, 2.0, f=60.0, f_error=3.0, model_sigma=(1.0, 1.0, 1.0))
