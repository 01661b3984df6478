"""Builds the Python package `arven`: its compiled core `arven._arven` through
the project's CMake (configured with ARVEN_PYTHON=ON for the interpreter that
runs this build), the pure-Python layer from python/arven, and the bundled
demonstration coefficient file as package data.  Everything builds below
build/python of the source tree, so repeated installs rebuild incrementally."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

ROOT = Path(__file__).resolve().parent
BUILD = ROOT / "build" / "python"
BUNDLED_COEFFICIENTS = ROOT / "data" / "ARV_coeff_00.inp"
GLOBAL_MODELS = (ROOT / "data" / "ARCH10k.1", ROOT / "data" / "CALS10k.2",
                 *(ROOT / "data" / f"{stem}_{part}.dat" for stem in ("archkalmag14k", "shadif14k", "bigmudi4k1",
                                                                     "shawq2k") for part in ("t", "c", "ec")))


def project_version():
    """The version of the CMake project, the one the programs print."""
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(arven\b[^)]*\bVERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt: no version in the project() command")
    return match.group(1)


class CMakeExtension(Extension):
    """An extension module built by a CMake target of the same name."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    """Configures the project once in build/python/cmake and builds only the
    module's target; the result is copied to where setuptools expects it."""

    def build_extension(self, ext):
        cmake_build = BUILD / "cmake"
        module_dir = cmake_build / "module"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(cmake_build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DARVEN_PYTHON=ON", "-DARVEN_TESTS=OFF",
            "-DPython_EXECUTABLE=" + sys.executable,
            "-DARVEN_PYTHON_OUTPUT_DIR=" + str(module_dir),
        ]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(cmake_build), "--target", ext.target, "-j", jobs], check=True)
        built = sorted(module_dir.glob(ext.target + ".*.so")) + sorted(module_dir.glob(ext.target + ".so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built module in {module_dir}, found {built}")
        destination = Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], destination)


class BuildPyWithData(build_py):
    """Adds the bundled demonstration coefficient file and the global models
    to the package."""

    def run(self):
        super().run()
        data = Path(self.build_lib) / "arven" / "data"
        data.mkdir(parents=True, exist_ok=True)
        for source in (BUNDLED_COEFFICIENTS, *GLOBAL_MODELS):
            shutil.copyfile(source, data / source.name)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("arven._arven", "_arven")],
    cmdclass={"build_ext": CMakeBuild, "build_py": BuildPyWithData},
    options={"build": {"build_base": str(BUILD / "setuptools")}},
)
