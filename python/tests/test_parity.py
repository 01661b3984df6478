"""The package at parity with the tool: the dating's summaries (intervals
with their masses, mode, median, fit), the level, the default epochs, model
names, pickling for multiprocessing, and dating many samples with the batch
engine, each compared with what `arven` prints."""

import multiprocessing
import pickle

import numpy as np
import pytest

import arven


def _combined_line(text):
    return next(line for line in text.splitlines() if line.startswith("  combined:")).split(":", 1)[1].strip()


@pytest.mark.parametrize("level", [0.95, 0.68])
def test_dating_carries_what_the_tool_prints(model, run_arven, level):
    dating = arven.date(model, 48.85, 2.35, dec=5.0, inc=62.0, a95=2.5, level=level)
    done = run_arven("date", "--lat", 48.85, "--lon", 2.35, "--dec", 5, "--inc", 62, "--a95", 2.5,
                     "--level", level)
    assert done.returncode == 0, done.stderr
    assert dating.summary == done.stdout
    assert dating.level == level
    # Each interval with its mass, as the summary writes it.
    texts = [f"{i.start:.0f} - {i.end:.0f} AD ({100 * i.mass:.1f} %)" for i in dating.hpd]
    assert ", ".join(texts) == _combined_line(done.stdout)
    assert [(i.start, i.end) for i in dating.hpd] == dating.intervals
    assert level - 0.01 <= sum(i.mass for i in dating.hpd) <= 1.0
    assert f"mode {dating.mode:.0f} AD, median {dating.median:.0f} AD" in done.stdout
    assert f"combined {dating.min_chi2:.2f} (p = {dating.p_value:.3f}" in done.stdout
    assert set(dating.fit) == {"combined", "dec", "inc"}
    assert any(i.start <= dating.mode <= i.end for i in dating.hpd)


def test_global_defaults_and_fields_match_the_tool(run_arven):
    arch = arven.Model("arch10K.1")  # names match as the tool matches them
    assert arch.name == "ARCH10k.1"
    dating = arven.date(arch, 37.98, 23.73, f=68.0, f_error=3.0, level=0.9)
    done = run_arven("date", "--model", "arch10k.1", "--lat", 37.98, "--lon", 23.73, "--f", 68, "--f-error", 3,
                     "--level", 0.9)
    assert done.returncode == 0, done.stderr
    assert dating.summary == done.stdout.replace("arch10k.1", "ARCH10k.1")
    assert dating.epochs[0] == 0.0 and dating.epochs[-1] == 1900.0, "the tool's default epochs"
    assert dating.hpd_f and dating.hpd == [i for i in dating.hpd]
    assert set(dating.fit) == {"combined", "f"}
    curve = arch.curve(37.98, 23.73)
    assert curve.epochs[0] == 0.0 and curve.epochs[-1] == 1900.0
    np.testing.assert_allclose(curve.f_nanotesla, np.hypot(np.hypot(curve.north, curve.east), curve.down))
    np.testing.assert_array_equal(curve.f_microtesla, curve.f)


def test_a_name_that_is_no_model_says_which_models_there_are():
    with pytest.raises(arven.ModelFileError, match="expected ARVEN.MA.3, ARCH10k.1, CALS10k.2"):
        arven.Model("cals10k")
    assert arven.Model("cals10k.2").name == "CALS10k.2"


def _mode_in_worker(model):
    return arven.date(model, 48.85, 2.35, dec=5.0, inc=62.0, a95=2.5).mode


def test_models_pickle_by_path_and_checksum(model, tmp_path):
    for original in (model, arven.Model("CALS10k.2")):
        copy = pickle.loads(pickle.dumps(original))
        assert type(copy) is type(original) and copy.sha256 == original.sha256 and copy.path == original.path
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        assert pool.map(_mode_in_worker, [model, model]) == [_mode_in_worker(model)] * 2
    # A file changed since pickling is refused.
    own = tmp_path / "coef.inp"
    own.write_bytes(open(model.path, "rb").read())
    pickled = pickle.dumps(arven.Model(own))
    own.write_bytes(open(model.path, "rb").read() + b"\n")
    with pytest.raises(arven.ModelFileError, match="changed since the model was pickled"):
        pickle.loads(pickled)


def test_date_many_runs_the_batch_engine(model, run_arven, tmp_path):
    table = {"lat": [48.85, 40.42, 48.85, 35.7], "lon": [2.35, 356.3, 2.35, 139.7],
             "dec": [5.0, 3.0, -2.0, 0.0], "inc": [62.0, 55.0, 63.0, 50.0], "a95": [2.5, 3.0, 2.0, 3.0]}
    rows = arven.date_many(model, table, level=0.9)
    assert len(rows["mode"]) == 4
    (tmp_path / "samples.csv").write_text(
        "id,lat,lon,dec,inc,a95\n" + "".join(f"s{k},{table['lat'][k]},{table['lon'][k]},{table['dec'][k]},"
                                             f"{table['inc'][k]},{table['a95'][k]}\n" for k in range(4)))
    done = run_arven("date", "--batch", "samples.csv", "--level", 0.9)
    lines = [line for line in done.stdout.splitlines() if line.startswith("s")]
    assert len(lines) == 3, done.stderr  # the site in Japan lies outside the model's cap
    assert "row skipped" in done.stderr
    for k in range(3):
        assert f"{rows['mode'][k]:.0f}" in lines[k].split(",")
        assert rows["intervals"][k] in lines[k]
        single = arven.date(model, table["lat"][k], table["lon"][k] % 360 if table["lon"][k] < 180 else
                            table["lon"][k] - 360, table["dec"][k], table["inc"][k], table["a95"][k], level=0.9)
        assert rows["hpd"][k] == single.hpd
        assert rows["mode"][k] == single.mode and rows["p_value"][k] == single.p_value
    assert rows["problem"][3] and np.isnan(rows["mode"][3])
    assert list(rows["problem"][:3]) == ["", "", ""]


def test_date_many_with_a_global_model_dates_each_row_as_date_does():
    arch = arven.Model("ARCH10k.1")
    table = {"lat": [37.98, 35.7], "lon": [23.73, 139.7], "dec": [-3.0, np.nan], "inc": [61.0, np.nan],
             "a95": [3.0, np.nan], "f": [68.0, 50.0], "f_error": [3.0, 2.0]}
    rows = arven.date_many(arch, table)
    both = arven.date(arch, 37.98, 23.73, -3.0, 61.0, 3.0, f=68.0, f_error=3.0)
    alone = arven.date(arch, 35.7, 139.7, f=50.0, f_error=2.0)
    assert rows["hpd"][0] == both.hpd and rows["hpd"][1] == alone.hpd
    assert list(rows["mode"]) == [both.mode, alone.mode]
