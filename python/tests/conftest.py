"""Shared fixtures of the package's tests: the programs of the build tree to
compare against, and scratch coefficient files.

The tests import the installed package; ARVEN_BUILD_DIR names the CMake build
directory holding the programs (default: build/ of the source tree)."""

import os
import subprocess
from pathlib import Path

import pytest

import arven

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ARVEN_BUILD_DIR", SOURCE / "build"))
BUNDLED = SOURCE / "data" / "ARV_coeff_00.inp"


def pytest_sessionstart(session):
    # The package under test must be an installed one, not the source tree's.
    package = Path(arven.__file__).resolve()
    if SOURCE / "python" in package.parents:
        raise pytest.UsageError(f"arven was imported from the source tree ({package}); install it first")


def program(name):
    path = BUILD / "tools" / name / name
    if not path.is_file():
        raise pytest.UsageError(f"{path} is missing; build the programs first (scripts/test.sh)")
    return path


@pytest.fixture(scope="session")
def model():
    return arven.Model()


@pytest.fixture
def run_arven(tmp_path):
    """Runs `arven` with the given arguments in a scratch directory; returns
    the completed process (text mode)."""

    def run(*args):
        return subprocess.run([str(program("arven")), *map(str, args)], cwd=tmp_path,
                              capture_output=True, text=True, timeout=120)

    return run


@pytest.fixture
def run_gridrun(tmp_path):
    """Runs `gridrun` at `epoch` in a scratch directory with the bundled
    coefficient file; returns the report's records (without line ends)."""

    def run(epoch):
        (tmp_path / "ARV_coeff_00.inp").write_bytes(BUNDLED.read_bytes())
        done = subprocess.run([str(program("gridrun"))], cwd=tmp_path, input=f"{epoch}\n",
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        return (tmp_path / "grid_arven.ma.3.dat").read_bytes().decode("ascii").split("\r\n")

    return run
