#!/usr/bin/env python3
"""1,000 landings of the VEK2 on the Moon from dispersed initial states, under a simple guidance
law, on a Dask cluster; draws a touchdown-speed histogram and a touchdown-point scatter.

    PYTHONPATH=BUILD/lib/python3/dist-packages python3 examples/landing_sweep.py
    ... --workers 8                     a local cluster of 8 worker processes
    ... --scheduler tcp://HOST:8786     a cluster already running elsewhere
    ... --cases 200 --out plots/        fewer cases, plots into another folder

Each case starts the VEK2 at longitude 0, latitude 0, flying, its gear coming down: at a
height, coming down, drifting, its hover engine's thrust off its nominal value by a factor, all
drawn from a generator seeded by the case's number. The guidance law, every 0.25 s: turn the
nose to the drift and kill it on the retro engine; hold a vertical speed of -(1 + 0.08 agl) m/s,
at most 12 m/s down, on the hover engine. The hover engine pushes the 60,100 kg vessel at
16.64 m/s^2 at full level (1,000,000 N), so the level that balances the Moon's 1.625 m/s^2 is
0.0977; the retro engine gives 33.3 m/s^2 at full level.
"""

from __future__ import annotations

import argparse
import math
import os
import sys
from pathlib import Path

import numpy as np

import vek2

MOON_RADIUS = 1_737_400.0  # m, root/config/bodies.cfg
GRAVITY = 1.625  # m/s^2 at the Moon's surface
HOVER_ACCEL = 16.64  # m/s^2 at hover level 1 (1,000,000 N over 60,100 kg)
RETRO_ACCEL = 33.3  # m/s^2 at retro level 1
GUIDANCE_EVERY = 5  # steps of 0.05 s between guidance updates
MAX_TIME = 240.0  # s of simulation time before a case gives up


def initial_state(seed: int) -> dict:
    """The dispersed start of case `seed`."""
    rng = np.random.default_rng(seed)
    return {
        "seed": seed,
        "alt": float(rng.normal(400, 60)),  # m
        "vs": float(rng.normal(-12, 2)),  # m/s, down negative
        "vn": float(rng.normal(0, 2)),  # m/s north over the ground
        "ve": float(rng.normal(0, 2)),  # m/s east
        "thrust_bias": float(rng.normal(1.0, 0.03)),  # the hover engine's true over nominal
    }


def land(case: dict) -> dict:
    """Flies one case to touchdown; where and how fast it came down."""
    heading = math.degrees(math.atan2(case["ve"], case["vn"])) % 360
    text = (
        "vessel V VEK2\n"
        f"  flying Moon 0 0 {case['alt']:.3f} {heading:.3f} 0 0 "
        f"{case['vn']:.4f} {case['ve']:.4f} {case['vs']:.4f}\n"
        "  ENGINESTART 1\n"
        "end\n"
    )
    # With the sound add-on: without it each vessel notes so in ROOT/OrbiterSound_Log.txt.
    with vek2.World(text=text, root=case.get("root")) as w:
        w.key("G")  # gear down
        touchdown = None
        while touchdown is None and w.time < MAX_TIME:
            s = w.state("V")
            target = -min(12.0, 1.0 + 0.08 * s.agl)
            want = GRAVITY + 0.8 * (target - s.vs)  # m/s^2 up
            hover = np.clip(want / HOVER_ACCEL, 0, 1) * case["thrust_bias"]
            w.thrust("V", "hover", float(np.clip(hover, 0, 1)))
            w.thrust("V", "retro", float(np.clip(0.3 * s.hs / RETRO_ACCEL, 0, 0.05)))
            w.step(GUIDANCE_EVERY)
            for e in w.events():
                if e.kind in ("touchdown", "crash") and touchdown is None:
                    touchdown = (e.kind, float(e.args.split()[-1]), e.time)
        s = w.state("V")
    if touchdown is None:
        raise RuntimeError(f"no touchdown in {MAX_TIME:.0f} s (alt {s.alt:.1f} m)")
    kind, speed, when = touchdown
    return {
        "touchdown_speed": speed,  # m/s
        "crashed": kind == "crash",
        "time": when,  # s
        "north": math.radians(s.latitude) * MOON_RADIUS,  # m from the start
        "east": math.radians(s.longitude) * MOON_RADIUS,
        "prop_used": 60000.0 - s.prop,  # kg
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases", type=int, default=1000)
    parser.add_argument("--workers", type=int, default=None, help="local worker processes")
    parser.add_argument("--scheduler", default=None, help="a Dask scheduler's address")
    parser.add_argument("--out", type=Path, default=Path("."), help="folder for the plots")
    args = parser.parse_args()

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    cases = [initial_state(i) for i in range(args.cases)]
    results = vek2.sweep(land, cases, args.scheduler, workers=args.workers)
    frame = vek2.results_frame(results)
    failed = frame[~frame["ok"]]
    for i, row in failed.iterrows():
        print(f"case {i} failed: {row['error']}", file=sys.stderr)
    done = frame[frame["ok"]]
    speeds = done["touchdown_speed"].astype(float)
    print(f"{len(done)} landed, {len(failed)} failed; touchdown speed mean {speeds.mean():.2f} "
          f"m/s, 99th percentile {speeds.quantile(0.99):.2f} m/s; "
          f"{int(done['crashed'].sum())} crashed")

    args.out.mkdir(parents=True, exist_ok=True)
    fig, ax = plt.subplots(figsize=(6, 4))
    ax.hist(speeds, bins=40, color="tab:blue")
    ax.set_xlabel("touchdown speed (m/s)")
    ax.set_ylabel("landings")
    ax.set_title(f"VEK2: {len(done)} landings on the Moon")
    fig.tight_layout()
    fig.savefig(args.out / "touchdown_speed.png", dpi=100)

    fig, ax = plt.subplots(figsize=(5, 5))
    ax.scatter(done["east"], done["north"], s=4, c=speeds, cmap="viridis")
    ax.set_xlabel("east of the start (m)")
    ax.set_ylabel("north of the start (m)")
    ax.set_aspect("equal")
    ax.set_title("touchdown points")
    fig.tight_layout()
    fig.savefig(args.out / "touchdown_points.png", dpi=100)
    print(f"plots in {os.fspath(args.out)}: touchdown_speed.png, touchdown_points.png")
    return 0 if failed.empty else 1


if __name__ == "__main__":
    sys.exit(main())
