"""The package as installed: its type stubs match the compiled core, every
public name is documented, and the Python examples of the README and of the
package's reference page run as written."""

import ast
import inspect
import os
import re
import subprocess
import sys
from pathlib import Path

import arven
from arven import _arven
from conftest import SOURCE


def stub_names():
    """Top-level names (constants, functions, classes) of the core's stub and the
    members of each class."""
    tree = ast.parse((Path(_arven.__file__).parent / "_arven.pyi").read_text())
    names, members = set(), {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names.add(node.name)
            members[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)} - {"__init__"}
        elif isinstance(node, ast.FunctionDef):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names, members


def test_stubs_match_the_compiled_core():
    names, members = stub_names()
    assert names == {n for n in dir(_arven) if not n.startswith("_")}
    for cls, declared in members.items():
        assert declared == {n for n in vars(getattr(_arven, cls)) if not n.startswith("_")}, cls


def test_every_public_name_is_documented():
    assert (Path(arven.__file__).parent / "py.typed").exists()
    for name in arven.__all__:
        obj = getattr(arven, name)
        if inspect.isclass(obj) or inspect.isfunction(obj):
            assert inspect.getdoc(obj), name
    for cls in (arven.Model, arven.GlobalModel, arven.Field, arven.GlobalField, arven.Grid, arven.Dating):
        for member, obj in vars(cls).items():
            if not member.startswith("_") and (inspect.isfunction(obj) or isinstance(obj, property)):
                assert inspect.getdoc(obj), f"{cls.__name__}.{member}"
    assert "nT" in inspect.getdoc(arven.Model.field) and "degrees" in inspect.getdoc(arven.Model.field)


def test_documented_python_examples_run_as_written(tmp_path):
    blocks = []
    for page in ("README.md", "docs/python.md"):
        found = re.findall(r"```python\n(.*?)```", (SOURCE / page).read_text(), re.S)
        assert found, page
        blocks += found
    environment = dict(os.environ, MPLBACKEND="Agg")
    for code in blocks:
        done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=environment,
                              capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stderr
    assert (tmp_path / "paris.png").stat().st_size > 1000
