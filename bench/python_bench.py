#!/usr/bin/env python3
"""The vek2 Python module's figures for docs/python.md (not part of ctest or pytest):

1. Per-step cost of stepping from Python against vek2sim run, for a 1,000-step flight of one
   VEK2: each side's stepping time is what a 21,000-step run takes more than a 1,000-step one,
   over 20,000, so that starting the program and loading the scenario fall out; best of five.
   Python steps in one call (World.step(1000)) and, for a guidance loop, one call a step.
2. Two worlds stepped on two threads at once against one alone, best of three: Rocket worlds
   (a class from its file alone, no module code) and VEK2 worlds (whose modules' code runs one
   world at a time). 2.00 would be no overlap at all.
3. A sweep's throughput on a local cluster of 1, 2, 4, ... workers (landings of
   examples/landing_sweep.py), against N times one worker's.

    PYTHONPATH=build/default/lib/python3/dist-packages python3 bench/python_bench.py [MAX_WORKERS]
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import vek2

SOURCE = Path(__file__).resolve().parents[1]
VEK2SIM = Path(vek2.__file__).resolve().parents[4] / "bin" / "vek2sim"
# A copy of the simulator folder, since a run without sound leaves its log there.
ROOT = Path(tempfile.mkdtemp(prefix="vek2-bench-")) / "root"
SCENARIO = "vessel V VEK2\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\n  ENGINESTART 1\nend\n"


def cli_seconds(folder: Path, steps: int) -> float:
    (folder / "b.script").write_text(f"key G\nthrust V hover 0.25\nstep {steps}\n")
    start = time.perf_counter()
    subprocess.run([str(VEK2SIM), "run", "b.scn", "--script", "b.script", "--no-sound",
                    "--root", str(ROOT)],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def python_seconds(steps: int, one_call: bool) -> float:
    with vek2.World(text=SCENARIO, root=ROOT, sound=False) as w:
        w.key("G")
        w.thrust("V", "hover", 0.25)
        start = time.perf_counter()
        if one_call:
            w.step(steps)
        else:
            for _ in range(steps):
                w.step()
        return time.perf_counter() - start


def per_step() -> None:
    best = lambda f: min(f() for _ in range(5))  # noqa: E731
    with tempfile.TemporaryDirectory() as d:
        folder = Path(d)
        (folder / "b.scn").write_text(SCENARIO)
        cli = (best(lambda: cli_seconds(folder, 21000)) - best(lambda: cli_seconds(folder, 1000))) / 20000
    one = best(lambda: python_seconds(1000, True)) / 1000
    loop = best(lambda: python_seconds(1000, False)) / 1000
    print(f"per step: vek2sim run {cli * 1e6:.3f} us; World.step(1000) {one * 1e6:.3f} us "
          f"({100 * (one / cli - 1):+.1f} %); World.step() a call {loop * 1e6:.3f} us "
          f"({100 * (loop / cli - 1):+.1f} %)")


THREADS_VEK2 = "vessel V VEK2\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\n  ENGINESTART 1\nend\n"
THREADS_ROCKET = "vessel V Rocket\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\nend\n"


def thread_world(text: str) -> vek2.World:
    w = vek2.World(text=text, root=ROOT, sound=False, dt=0.005)
    w.thrust("V", "main", 0.001)
    return w


def fly_on_threads(worlds: list[vek2.World], steps: int) -> float:
    """Steps each world on a thread of its own, all starting together; seconds until the last
    is done."""
    go = threading.Barrier(len(worlds) + 1)
    threads = [threading.Thread(target=lambda w=w: (go.wait(), w.step(steps))) for w in worlds]
    for t in threads:
        t.start()
    go.wait()
    start = time.perf_counter()
    for t in threads:
        t.join()
    return time.perf_counter() - start


def two_threads() -> None:
    for name, text, steps in (("Rocket", THREADS_ROCKET, 400_000), ("VEK2", THREADS_VEK2, 200_000)):
        with thread_world(text) as w:
            fly_on_threads([w], steps // 4)  # the caches warm
        # On a shared machine another's work only ever adds time.
        one = two = float("inf")
        for _ in range(3):
            with thread_world(text) as w:
                one = min(one, fly_on_threads([w], steps))
            worlds = [thread_world(text), thread_world(text)]
            two = min(two, fly_on_threads(worlds, steps))
            for w in worlds:
                w.close()
        print(f"two worlds on two threads, {name}: one alone {one:.3f} s, two {two:.3f} s, "
              f"ratio {two / one:.2f} (2.00 if they stepped one at a time)")


def scaling(max_workers: int) -> None:
    import distributed

    sys.path.insert(0, str(SOURCE / "examples"))
    import landing_sweep

    cases = [landing_sweep.initial_state(i) for i in range(1000, 1400)]
    base = None
    n = 1
    while n <= max_workers:
        with distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            vek2.sweep(landing_sweep.land, cases[:n * 4], client, progress=False)  # warm
            start = time.perf_counter()
            results = vek2.sweep(landing_sweep.land, cases, client, progress=False)
            rate = len(cases) / (time.perf_counter() - start)
        assert all(r.ok for r in results)
        base = base or rate
        print(f"{n:2d} workers: {rate:7.1f} landings/s, {rate / (n * base):.0%} of linear")
        n *= 2


if __name__ == "__main__":
    os.environ.setdefault("PYTHONWARNINGS", "ignore::DeprecationWarning")
    shutil.copytree(vek2.default_root(), ROOT)
    per_step()
    two_threads()
    scaling(int(sys.argv[1]) if len(sys.argv) > 1 else os.cpu_count() or 1)
