"""Python's lock is let go while a world steps: two threads stepping two worlds finish in about
the time one world takes, on two processors, and each flies as it would alone.

A module's own code (the VEK2's pre- and post-step, its HUD) runs one world at a time, since the
modules keep module-wide tables and write files in the shared simulator folder; only the
motion runs in parallel. So the bound is held for a world whose vessel the simulator defines
from its class file (Rocket.cfg: no module code), and the VEK2's figure is printed beside it."""

from __future__ import annotations

import threading
import time

import vek2

# 10,000 km above the Moon, falling slowly: nothing in the steps below (1,000 s of 0.005 s)
# brings either near the ground.
VEK2 = "vessel V VEK2\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\n  ENGINESTART 1\nend\n"
ROCKET = "vessel V Rocket\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\nend\n"
DT = 0.005


def open_world(root, text: str) -> vek2.World:
    w = vek2.World(text=text, root=root, sound=False, dt=DT)
    w.thrust("V", "main", 0.001)
    return w


def fly(worlds: list[vek2.World], steps: int) -> float:
    """Steps each world on a thread of its own, all starting together; the wall time until
    the last is done, seconds."""
    go = threading.Barrier(len(worlds) + 1)

    def step(w: vek2.World) -> None:
        go.wait()
        w.step(steps)

    threads = [threading.Thread(target=step, args=(w,)) for w in worlds]
    for t in threads:
        t.start()
    go.wait()
    start = time.perf_counter()
    for t in threads:
        t.join()
    return time.perf_counter() - start


def ratio(root, text: str, steps: int) -> float:
    """Two worlds on two threads over one alone, each flying as it flies alone, to the bit."""
    with open_world(root, text) as w:
        fly([w], steps // 4)  # the caches warm
    # The best of three of each: on a shared machine another's work only ever adds time.
    one = two = float("inf")
    for _ in range(3):
        with open_world(root, text) as w:
            one = min(one, fly([w], steps))
            alone = w.save()
        worlds = [open_world(root, text), open_world(root, text)]
        two = min(two, fly(worlds, steps))
        saves = [w.save() for w in worlds]
        for w in worlds:
            w.close()
        assert saves == [alone, alone]
    print(f"\n{text.split()[2]}: one world {one:.3f} s, two worlds on two threads {two:.3f} s, "
          f"ratio {two / one:.2f} (2.00 if they stepped one at a time)")
    return two / one


def test_two_threads_step_two_worlds_at_once(sim_root):
    # A generous bound for a shared machine; stepped one after the other they take 2.
    assert ratio(sim_root, ROCKET, 400_000) < 1.6
    # The VEK2's code runs one world at a time: its figure says how much of a step that is.
    ratio(sim_root, VEK2, 200_000)
