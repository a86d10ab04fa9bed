"""The vek2 module's tests: run with the package of a build tree on PYTHONPATH
(BUILD/lib/python3/dist-packages), as scripts/test runs them. Each test that flies a world
flies it in a copy of the simulator folder, as the end-to-end flights do, since the crew add-on
writes its files there."""

from __future__ import annotations

import os
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

import vek2

SOURCE = Path(__file__).resolve().parents[2]
FLIGHTS = SOURCE / "tests" / "e2e" / "flights"
# The build tree the package was imported from: PREFIX/lib/python3/dist-packages/vek2.
PREFIX = Path(vek2.__file__).resolve().parents[4]
VEK2SIM = PREFIX / "bin" / "vek2sim"
ROOT = Path(vek2.default_root())


@dataclass
class CliRun:
    status: int
    out: str
    err: str


def run_cli(args: list[str], cwd: Path) -> CliRun:
    """vek2sim with `args`, started in `cwd`."""
    p = subprocess.run(
        [str(VEK2SIM), *args], cwd=cwd, capture_output=True, text=True, timeout=120
    )
    return CliRun(p.returncode, p.stdout, p.stderr)


@pytest.fixture
def sim_root(tmp_path: Path) -> Path:
    """A fresh copy of the built simulator folder."""
    root = tmp_path / "root"
    shutil.copytree(ROOT, root)
    return root


@pytest.fixture
def in_tmp(tmp_path: Path):
    """The test runs in its own temporary folder, where the user's relative paths go."""
    old = os.getcwd()
    os.chdir(tmp_path)
    yield tmp_path
    os.chdir(old)
