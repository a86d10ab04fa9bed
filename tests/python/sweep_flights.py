"""Flights for the sweep tests, in a module of their own so that the sweep's worker processes
import them (they start with this process's sys.path)."""

from __future__ import annotations

import numpy as np

import vek2


def short_descent(case: dict) -> dict:
    """A VEK2 coming down on its hover engine for 4 s from the case's altitude and vertical
    speed, the level disturbed by the case's seed: where it ends up."""
    rng = np.random.default_rng(case["seed"])
    text = (f"vessel V VEK2\n  flying Moon 0 0 {case['alt']} 90 0 0 0 0 {case['vs']}\n"
            "  ENGINESTART 1\nend\n")
    with vek2.World(text=text, root=case["root"], sound=False) as w:
        for _ in range(8):
            w.thrust("V", "hover", float(np.clip(0.1 + rng.normal(0, 0.02), 0, 1)))
            w.wait(0.5)
        s = w.state("V")
        return {"alt": s.alt, "vs": s.vs, "line": s.line}


def fails_on_seed_13(case: dict) -> dict:
    if case["seed"] == 13:
        raise ValueError("seed 13 is unlucky")
    return short_descent(case)
