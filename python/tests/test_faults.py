"""Hostile inputs from Python: model files that are pipes, devices or hold
bytes that are not text, models without a field, dating values at and beyond
their bounds, and Ctrl-C during a long call.  Each is refused or ended
promptly with a message, never a hang, a NaN, an empty message or a raw
control byte."""

import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import arven

# A global model (linear splines over 0 to 20 AD, degree 1) with `values` as
# its nine Gauss coefficients.
def global_model_bytes(values):
    return b"0 20 2\n1 0 3\n0 0 10 20 20\n" + values + b"\n"


def run_python(script, *arguments, timeout=60):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(script), *map(str, arguments)],
                          capture_output=True, text=True, timeout=timeout)


@pytest.mark.parametrize("kind, content, shown", [
    ("global", global_model_bytes(b"1 2 3 4 \xff\xfe\x1b[31m\x07 6 7 8 9"), "'\\xFF\\xFE\\x1B[31m\\x07'"),
    ("global", global_model_bytes(b"1 2 3 4 1.5Downed 6 7 8 9"), "'1.5Downed'"),
    ("regional", b"1.0 2.0 \xff\xfe\x1b[31m 4.0\n", "\\xFF\\xFE\\x1B[31m"),
])
def test_messages_quote_bytes_escaped_and_unchanged(tmp_path, kind, content, shown):
    path = tmp_path / "bad\x1bname.model"
    path.write_bytes(content)
    with pytest.raises(arven.ModelFileError) as raised:
        arven.GlobalModel(path) if kind == "global" else arven.Model(path)
    message = str(raised.value)
    assert shown in message
    assert "bad\\x1Bname.model" in message
    assert not any(ord(c) < 0x20 or ord(c) == 0x7F for c in message), message


def test_models_without_a_field_are_refused(tmp_path):
    path = tmp_path / "zero.model"
    path.write_bytes(global_model_bytes(b"0 0 0 0 0 0 0 0 0"))
    with pytest.raises(arven.ModelFileError, match="all 9 Gauss coefficients are zero: the model has no field"):
        arven.GlobalModel(path)
    path.write_bytes(global_model_bytes(b"0 0 0 0 0 0 30000 0 0"))
    model = arven.GlobalModel(path)
    assert model.field(10.0, 10.0, 15.0).f > 0.0
    with pytest.raises(ValueError, match="the field vanishes at epoch 5"):
        model.field(10.0, 10.0, 5.0)


def test_pipes_and_devices_never_hang(tmp_path):
    # In a child process: a hang ends in the timeout, not in a stuck suite.
    pipe = tmp_path / "model.fifo"
    os.mkfifo(pipe)
    done = run_python("""
        import sys
        import arven
        for make in (arven.GlobalModel, arven.Model):
            for path in sys.argv[1:]:
                try:
                    make(path)
                    print("loaded", path)
                except arven.ModelFileError as error:
                    print(error)
        """, pipe, "/dev/zero", timeout=30)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 4 and not any(line.startswith("loaded") for line in lines), done.stdout
    assert "model.fifo: line 1: the first line must begin with" in lines[0]
    assert lines[1] == "/dev/zero: is a device, not a model file"
    assert "model.fifo" in lines[2]
    assert "'/dev/zero' is a device" in lines[3]


# Each long call of the package, at a site and epochs both models hold.  (A
# regional curve takes about 0.05 microseconds an epoch: one that fits in
# memory ends within a fraction of a second, too soon to be interrupted.)
LONG_CALLS = ["regional field", "regional date", "global field", "global curve", "global date"]


@pytest.mark.parametrize("call", LONG_CALLS)
def test_ctrl_c_ends_a_long_call_promptly(call):
    # The call is sized from a short one to take about three seconds (at
    # most 2e6 points, for memory); SIGINT comes 0.2 s after it starts.
    # Without the checks for signals inside the call, KeyboardInterrupt
    # would come only when the call ends.
    done = run_python("""
        import os, signal, sys, threading, time
        import numpy as np
        import arven
        regional, arch = arven.Model(), arven.Model("ARCH10k.1")
        def call(kind, n):
            lat, lon = np.full(n, 48.0), np.full(n, 2.0)
            epochs = np.linspace(0.0, 1900.0, n)
            return {
                "regional field": lambda: regional.field(lat, lon, epochs),
                "regional date": lambda: arven.date(regional, 48.0, 2.0, 10.0, 62.0, 2.5, epochs=epochs),
                "global field": lambda: arch.field(lat, lon, epochs),
                "global curve": lambda: arch.curve(48.0, 2.0, epochs),
                "global date": lambda: arven.date(arch, 48.0, 2.0, f=60.0, f_error=3.0, epochs=epochs),
            }[kind]
        kind = sys.argv[1]
        short = call(kind, 20000)
        short()  # once to warm up, once to time
        started = time.monotonic()
        short()
        per_point = (time.monotonic() - started) / 20000
        n = int(min(3.0 / per_point, 2e6))
        long = call(kind, n)
        sent = []
        def interrupt():
            sent.append(time.monotonic())
            os.kill(os.getpid(), signal.SIGINT)
        threading.Timer(0.2, interrupt).start()
        started = time.monotonic()
        try:
            long()
            print("finished", time.monotonic() - started)
        except KeyboardInterrupt:
            print("interrupted", time.monotonic() - sent[0], n * per_point)
        """, call, timeout=120)
    assert done.returncode == 0, done.stderr
    outcome, delay, expected = done.stdout.split()
    assert outcome == "interrupted", done.stdout
    # Without the checks the interrupt would land only as the call ends,
    # about `expected` seconds in; half of that leaves room for a loaded
    # machine, where the call's own sizing is rough.
    assert float(expected) > 0.5 and float(delay) < 0.5 * float(expected), done.stdout


@pytest.mark.parametrize("measurement, refusal", [
    (dict(f=60.0, f_error=1e-200), "--f-error must be at least 0.01 microtesla"),
    (dict(f=1e200, f_error=3.0), "--f must be a positive number of microtesla, at most 1000"),
    (dict(f=1e-300, f_error=1e-300), "--f-error must be at least 0.01 microtesla"),
    (dict(dec=10.0, inc=60.0, a95=1e-300), "--a95 must be at least 0.01 degrees"),
    (dict(f=1000.0, f_error=0.01), None),
    (dict(f=1e-300, f_error=0.01), None),
    (dict(f=60.0, f_error=1e300), None),
    (dict(dec=10.0, inc=89.999999, a95=0.01, f=1000.0, f_error=0.01), None),
    (dict(dec=10.0, inc=60.0, a95=0.01, model_sigma=(1e300, 1e300, 1e300)), None),
])
def test_global_dating_at_the_extremes_never_gives_nan(measurement, refusal):
    # The bounds the options allow give finite densities with intervals;
    # beyond them the values are refused, never dated into NaN.
    arch = arven.Model("ARCH10k.1")
    if refusal is not None:
        with pytest.raises(ValueError, match=refusal):
            arven.date(arch, 48.0, 2.0, **measurement)
        return
    dating = arven.date(arch, 48.0, 2.0, **measurement)
    for density in (dating.p, dating.p_f, dating.p_dec, dating.p_inc):
        assert density is None or np.all(np.isfinite(density))
    assert dating.intervals and abs(np.trapz(dating.p, dating.epochs) - 1.0) < 1e-9
