"""Python's lock is let go while a world steps, and two threads stepping two worlds at once each
fly as that world flies alone, to the bit. How long they take together against one alone is a
figure of bench/python_bench.py, not of these tests."""

from __future__ import annotations

import sys
import threading

import vek2

# 10,000 km above the Moon, falling slowly: nothing in the steps below (at most 1,000 s of
# 0.005 s) brings either near the ground. Rocket.cfg defines its class from the file alone; the
# VEK2 runs its module's code, one world at a time.
VEK2 = "vessel V VEK2\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\n  ENGINESTART 1\nend\n"
ROCKET = "vessel V Rocket\n  flying Moon 0 0 10000000 90 0 0 0 2 -10\nend\n"
DT = 0.005


def open_world(root, text: str) -> vek2.World:
    w = vek2.World(text=text, root=root, sound=False, dt=DT)
    w.thrust("V", "main", 0.001)
    return w


def test_the_lock_is_let_go_while_a_world_steps(sim_root):
    # With a switch interval of an hour, Python never takes its lock from a thread that holds
    # it: this thread runs again before the stepping thread is done only if the step lets go.
    with open_world(sim_root, ROCKET) as w:
        started, done = threading.Event(), threading.Event()

        def step() -> None:
            started.set()
            w.step(200_000)
            done.set()

        interval = sys.getswitchinterval()
        sys.setswitchinterval(3600)
        try:
            t = threading.Thread(target=step)
            t.start()
            started.wait()
            ran_while_stepping = not done.is_set()
            t.join()
        finally:
            sys.setswitchinterval(interval)
        assert ran_while_stepping


def test_two_threads_step_two_worlds_each_as_alone(sim_root):
    for text, steps in ((ROCKET, 20_000), (VEK2, 20_000)):
        with open_world(sim_root, text) as w:
            w.step(steps)
            alone = w.save()
        worlds = [open_world(sim_root, text), open_world(sim_root, text)]
        go = threading.Barrier(len(worlds))
        threads = [threading.Thread(target=lambda w=w: (go.wait(), w.step(steps)))
                   for w in worlds]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        saves = [w.save() for w in worlds]
        for w in worlds:
            w.close()
        assert saves == [alone, alone], text.split()[2]
