"""The package's own behaviour: broadcasting and scalars, argument checks,
broken coefficient files, the model's properties, threads and memory."""

import hashlib
import threading
import time

import numpy as np
import pytest

import arven
from conftest import BUNDLED

FIELD_NAMES = ("dec", "inc", "edec", "einc", "north", "east", "down")


@pytest.mark.parametrize("lat, lon, epoch, shape", [
    (48.0, 2.0, 1000.0, ()),
    ([40.0, 45.0, 50.0], 5.0, 1200, (3,)),
    (np.array([[40.0], [50.0]]), [0.0, 5.0, 10.0], 1500.0, (2, 3)),
    (45.0, 8.0, np.linspace(0, 1900, 8).reshape(2, 2, 2), (2, 2, 2)),
    ([], 5.0, 1000.0, (0,)),
])
def test_field_broadcasts_like_a_ufunc(model, lat, lon, epoch, shape):
    result = model.field(lat, lon, epoch)
    b_lat, b_lon, b_epoch = np.broadcast_arrays(np.asarray(lat, float), np.asarray(lon, float),
                                                np.asarray(epoch, float))
    for name in FIELD_NAMES:
        value = getattr(result, name)
        if shape == ():
            assert type(value) is float
        else:
            assert value.shape == shape and value.dtype == np.float64
    # Each element is the value of a scalar call at its point.
    for index in np.ndindex(shape):
        one = model.field(float(b_lat[index]), float(b_lon[index]), float(b_epoch[index]))
        for name in FIELD_NAMES:
            assert np.asarray(getattr(result, name))[index] == getattr(one, name)


def test_field_in_rows_of_one_latitude_is_the_grid(model):
    # The grid's nodes latitude by latitude, each row sharing its latitude
    # (45 N and 8 E among them, which the model moves): the values of the
    # grid, which walks them longitude by longitude, bit for bit.  Within the
    # region the true declination is the grid's one-argument declination,
    # turned into degrees with the exact factor rather than the report's.
    grid = model.grid(1500.0)
    lat, lon = np.meshgrid(np.arange(35.0, 61.0), np.arange(-15.0, 31.0), indexing="ij")
    r = model.field(lat.ravel(), lon.ravel(), 1500.0)
    def by_latitude(values):
        return values.reshape(46, 26).T.ravel()
    for name in ("inc", "edec", "einc"):
        assert np.array_equal(getattr(r, name), by_latitude(getattr(grid, name))), name
    np.testing.assert_allclose(r.dec, by_latitude(grid.dec), rtol=0, atol=1e-13)


def test_field_components_agree_with_the_direction(model):
    r = model.field(np.linspace(36, 58, 12), np.linspace(-10, 25, 12), np.linspace(0, 1900, 12))
    np.testing.assert_allclose(np.degrees(np.arctan2(r.east, r.north)), r.dec, atol=1e-9)
    np.testing.assert_allclose(np.degrees(np.arctan2(r.down, np.hypot(r.north, r.east))), r.inc, atol=1e-9)


def test_arguments_that_do_not_broadcast_are_refused(model):
    with pytest.raises(ValueError, match="broadcast"):
        model.field([40.0, 41.0], [1.0, 2.0, 3.0], 1000.0)
    with pytest.raises(ValueError):
        model.field("north", 2.0, 1000.0)


NAN = float("nan")


@pytest.mark.parametrize("call", [
    lambda m: m.field(NAN, 2.0, 1000.0),
    lambda m: m.field(48.0, NAN, 1000.0),
    lambda m: m.field(48.0, 2.0, NAN),
    lambda m: m.field(48.0, 2.0, -0.5),
    lambda m: m.field(48.0, 2.0, 1900.5),
    lambda m: m.field(95.0, 2.0, 1000.0),
    lambda m: m.field(48.0, 200.0, 1000.0),
    lambda m: m.field(10.0, 80.0, 1000.0),                        # outside the cap
    lambda m: m.field([48.0, 49.0, 50.0], 2.0, [1000.0, NAN, 1000.0]),   # one bad point among good ones
    lambda m: m.field([48.0, 49.0, -10.0], 2.0, 1000.0),
    lambda m: m.curve(NAN, 2.0),
    lambda m: m.curve(48.0, 2.0, [1000.0, NAN]),
    lambda m: m.curve(48.0, 2.0, [[1000.0, 1001.0]]),
    lambda m: m.grid(NAN),
    lambda m: m.grid(1900.01),
    lambda m: arven.date(m, 48.0, 2.0, NAN, 60.0, 3.0),
    lambda m: arven.date(m, 48.0, 2.0, 10.0, 60.0, NAN),
    lambda m: arven.date(m, 48.0, 2.0, 10.0, 60.0, 0.0),
    lambda m: arven.date(m, 48.0, 2.0, 10.0, 60.0, 3.0, [1000.0]),
    lambda m: arven.date(m, 48.0, 2.0, 10.0, 60.0, 3.0, [1000.0, 2000.0]),
    lambda m: arven.date(m, -10.0, 2.0, 10.0, 60.0, 3.0),
    lambda m: arven.date(m, 48.0, 2.0, 10.0, 60.0, 3.0, [0.0, 10.0, 5.0, 20.0]),   # would weigh 5..10 negatively
    lambda m: arven.date(m, 48.0, 2.0, 10.0, 60.0, 3.0, [0.0, 10.0, 10.0, 20.0]),
    lambda m: arven.Model(str(BUNDLED) + "\0.bak"),   # no file name holds a NUL
    lambda m: arven.Model(b"/tmp/coefficients.inp"),
])
def test_out_of_range_and_nan_raise_value_error(model, call):
    with pytest.raises(ValueError):
        call(model)


def test_scalar_epochs_of_a_curve(model):
    one = model.curve(48.85, 2.35, 1500.0)
    assert one.dec.shape == (1,) and one.epochs.tolist() == [1500.0]
    every_year = model.curve(48.85, 2.35)
    assert every_year.epochs.tolist() == list(range(0, 1901))
    assert every_year.dec[1500] == one.dec[0]


def test_model_properties(model, tmp_path):
    assert model.path.endswith("ARV_coeff_00.inp")
    assert model.sha256 == hashlib.sha256(BUNDLED.read_bytes()).hexdigest()
    assert model.epochs.tolist() == [5.0 * r for r in range(381)]
    assert model.cap_pole == (45.0, 8.0) and model.cap_half_angle == 40.0
    assert model.epoch_range == (0.0, 1900.0)
    assert model.kind == "regional"
    assert model.is_demonstration
    # A copy elsewhere is still the demonstration fit; a changed value is not.
    copy = tmp_path / "copy.inp"
    copy.write_bytes(BUNDLED.read_bytes())
    assert arven.Model(copy).is_demonstration and arven.Model(str(copy)).path == str(copy)
    changed = tmp_path / "changed.inp"
    changed.write_text(BUNDLED.read_text().replace("E", "e", 1) + " ")
    own = arven.Model(changed)
    assert not own.is_demonstration
    assert own.field(48.0, 2.0, 1000.0).dec == model.field(48.0, 2.0, 1000.0).dec


def test_own_coefficients_change_the_field(model, tmp_path):
    doubled = tmp_path / "doubled.inp"
    values = np.array(BUNDLED.read_text().split(), dtype=float)[:381 * 18] * 2.0
    doubled.write_text("\n".join(f"{v!r}" for v in values) + "\n")
    twice = arven.Model(doubled).field(48.0, 2.0, 1000.0)
    once = model.field(48.0, 2.0, 1000.0)
    assert twice.north == pytest.approx(2.0 * once.north, rel=1e-12)
    assert twice.dec == pytest.approx(once.dec, abs=1e-12)


@pytest.mark.parametrize("content, message", [
    ("1.0 2.0 3.0\n", "cannot read coefficient file"),
    ("1.0 2.0 north 4.0\n", "cannot read coefficient file"),
    ("", "cannot read coefficient file"),
    ("1.0 " * 40 + "1e999\n", "value 41 of 6858"),
    (None, "does not exist"),
    ("directory", "is a directory"),
])
def test_broken_file_raises_and_the_interpreter_goes_on(model, tmp_path, capfd, content, message):
    path = tmp_path / "coefficients.inp"
    if content == "directory":
        path.mkdir()
    elif content is not None:
        path.write_text(content)
    with pytest.raises(arven.ModelFileError, match=message) as raised:
        arven.Model(path)
    assert isinstance(raised.value, OSError)
    assert str(path) in str(raised.value) and "\n" not in str(raised.value)
    assert not path.exists() if content is None else True   # a missing file is never created
    # The interpreter goes on, nothing was printed, and the package still works.
    assert arven.Model().field(48.0, 2.0, 1000.0).dec == model.field(48.0, 2.0, 1000.0).dec
    assert capfd.readouterr() == ("", "")


def work(model):
    """A mix of the package's computations, as a tuple of arrays."""
    rng = np.random.default_rng(7)
    lat = rng.uniform(38.0, 55.0, 2000)
    lon = rng.uniform(-5.0, 20.0, 2000)
    field = model.field(lat, lon, rng.uniform(0.0, 1900.0, 2000))
    curve = model.curve(41.9, 12.5, np.arange(0.0, 1900.5, 0.5))
    dating = arven.date(model, 48.85, 2.35, 10.0, 62.0, 2.5)
    grid = model.grid(1234.5)
    return (*(getattr(field, n) for n in FIELD_NAMES), *(getattr(curve, n) for n in FIELD_NAMES),
            dating.p, np.array(dating.intervals), grid.dec, grid.einc)


def test_threads_give_the_single_threaded_results(model):
    expected = work(model)
    results = [None] * 6
    errors = []

    def worker(k):
        try:
            for _ in range(3):
                results[k] = work(model if k % 2 else arven.Model())
        except Exception as error:   # reported below, with the thread's number
            errors.append((k, error))

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    for got in results:
        assert all(np.array_equal(a, b) for a, b in zip(got, expected))


def resident_kib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def test_repeated_calls_do_not_grow_memory(model, tmp_path):
    broken = tmp_path / "broken.inp"
    broken.write_text("1 2 3")

    def round_of_calls():
        work(model)
        arven.Model()
        with pytest.raises(arven.ModelFileError):
            arven.Model(broken)
        with pytest.raises(ValueError):
            model.field([48.0, -10.0], 2.0, 1000.0)

    for _ in range(20):
        round_of_calls()
    before = resident_kib()
    for _ in range(200):
        round_of_calls()
    # Each round allocates a few hundred KiB of results; a leak of even one
    # result per round would add tens of MiB.
    assert resident_kib() - before < 8 * 1024


def test_results_convert_to_pandas(model):
    pandas = pytest.importorskip("pandas")
    field = model.field([40.0, 45.0, 50.0], 5.0, 1200.0)
    frame = field.to_dataframe()
    assert list(frame.columns) == list(FIELD_NAMES) and len(frame) == 3
    assert np.array_equal(frame["down"].to_numpy(), field.down)
    assert len(model.field(48.0, 2.0, 1000.0).to_dataframe()) == 1
    curve = model.curve(48.85, 2.35, [1000.0, 1500.0]).to_dataframe()
    assert list(curve.columns) == ["epochs", *FIELD_NAMES] and curve["epochs"].tolist() == [1000.0, 1500.0]
    assert len(model.grid(1500.0).to_dataframe()) == 1196
    dating = arven.date(model, 48.85, 2.35, 10.0, 62.0, 2.5)
    assert np.array_equal(dating.to_dataframe()["p"].to_numpy(), dating.p)
    assert isinstance(frame, pandas.DataFrame)


def test_computations_let_other_threads_run(model):
    """While one thread evaluates half a million points, another thread runs
    Python code all along: the evaluation does not hold the interpreter's lock."""
    lat = np.full(500_000, 48.0)
    lon = np.linspace(-5.0, 20.0, 500_000)
    span = {}

    def evaluate():
        span["start"] = time.perf_counter()
        model.field(lat, lon, 1500.0)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=evaluate)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    during = [t for t in ticks if span["start"] <= t <= span["end"]]
    edges = [span["start"], *during, span["end"]]
    longest_gap = max(b - a for a, b in zip(edges, edges[1:]))
    # Held, the lock would stop this thread for the whole evaluation.
    assert longest_gap < 0.5 * (span["end"] - span["start"])
