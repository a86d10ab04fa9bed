"""What a world reads back: the flight figures with position, velocity, attitude and turn rate
as numpy arrays, the events since the last read, the crew, and the telemetry with vek2sim's
columns."""

from __future__ import annotations

import csv
import math
from pathlib import Path

import numpy as np
import pytest

import vek2
from conftest import run_cli

# The Moon of root/config/bodies.cfg: mean radius 1737.4 km, a sphere; sidereal rotation
# period 2,360,591.5 s, so it turns at 2 pi / 2360591.5 = 2.66168e-6 rad/s and its equator moves
# east at 2.66168e-6 x 1737400 = 4.6244 m/s.
MOON_RADIUS = 1_737_400.0
MOON_SPIN = 2 * math.pi / 2_360_591.5

LANDED = """\
vessel VEK2-1 VEK2
  landed Moon 0 0 0
  UMMUCREW Capt-Ann_Lee-41-65-74
  UMMUCREW Sci-Cyd_Ro-35-70-70
end
"""
APPROACH = "vessel VEK2-1 VEK2\n  flying Moon 0 0 100 90 0 0 0 2 -10\nend\n"


def test_a_landed_vessel_stands_on_the_turning_ground(sim_root):
    with vek2.World(text=LANDED, root=sim_root) as w:
        w.step(20)
        s = w.state("VEK2-1")
    assert (s.name, s.status, s.body) == ("VEK2-1", "landed", "Moon")
    assert s.line.startswith("VEK2-1 landed alt=")
    # A sphere: the origin is `alt` over the surface, straight out from the centre.
    assert np.linalg.norm(s.position) - MOON_RADIUS == pytest.approx(s.alt, abs=1e-6)
    assert (s.longitude, s.latitude) == pytest.approx((0.0, 0.0), abs=1e-9)
    # At rest on the ground, it moves with the equator and turns with the Moon.
    assert np.linalg.norm(s.velocity) == pytest.approx(MOON_SPIN * np.linalg.norm(s.position),
                                                       rel=1e-9)
    assert np.linalg.norm(s.angular_velocity) == pytest.approx(MOON_SPIN, rel=1e-9)
    R = s.attitude
    assert R.shape == (3, 3)
    assert R @ R.T == pytest.approx(np.eye(3), abs=1e-12)
    assert np.linalg.det(R) == pytest.approx(1.0, abs=1e-12)
    # Its up axis (the frame's y, R's second column) points away from the centre.
    assert R[:, 1] @ s.position / np.linalg.norm(s.position) == pytest.approx(1.0, abs=1e-3)


def test_a_flying_vessel_has_the_scenarios_figures(sim_root):
    with vek2.World(text=APPROACH, root=sim_root) as w:
        s = w.state()
    # The scenario's line: 100 m up, 10 m/s down, 2 m/s east over the ground, facing east.
    assert (s.status, s.alt, s.vs, s.hs, s.hdg) == ("flying", pytest.approx(100),
                                                    pytest.approx(-10), pytest.approx(2),
                                                    pytest.approx(90))
    # Relative to the Moon's centre the ground's 4.6244 m/s east adds to the drift.
    up = s.position / np.linalg.norm(s.position)
    assert s.velocity @ up == pytest.approx(-10, abs=1e-9)
    horizontal = s.velocity - (s.velocity @ up) * up
    assert np.linalg.norm(horizontal) == pytest.approx(
        2 + MOON_SPIN * np.linalg.norm(s.position), rel=1e-9)
    assert s.mass == pytest.approx(60100) and s.prop == pytest.approx(60000)


def test_events_are_those_since_the_last_read(sim_root):
    with vek2.World(text=LANDED, root=sim_root, sound=False) as w:
        first = w.events()
        assert first[0] == vek2.Event(0.0, "created", "VEK2-1 VEK2")
        w.key("G")
        w.step()
        second = w.events()
        assert second[0] == vek2.Event(0.0, "key", "VEK2-1 G")
        assert w.events() == []
        w.print("VEK2-1")
        (state,) = w.events()
        assert (state.kind, state.args) == ("state", w.state("VEK2-1").line)


def test_the_crew_is_who_the_vessel_saves(sim_root):
    with vek2.World(text=LANDED, root=sim_root) as w:
        assert w.crew("VEK2-1") == ["Capt-Ann_Lee-41-65-74", "Sci-Cyd_Ro-35-70-70"]
        w.step()  # the HUD is drawn at the end of a step
        assert "Welcome aboard" in w.hud
        assert w.vessels == ["VEK2-1"] and w.focus == "VEK2-1"


def read_csv(path: Path) -> list[list[str]]:
    with open(path, newline="") as f:
        return list(csv.reader(f))


def test_telemetry_has_the_clis_columns_and_rows(sim_root, in_tmp):
    (in_tmp / "a.scn").write_text(APPROACH)
    script = "key G\nkey K\nthrust VEK2-1 hover 0.09\nwait 12\n"
    (in_tmp / "a.script").write_text(script)
    cli = run_cli(["run", "a.scn", "--script", "a.script", "--root", str(sim_root),
                   "--telemetry", "t.csv", "--every", "0.5"], in_tmp)
    assert cli.status == 0, cli.err
    header, *rows = read_csv(in_tmp / "t.csv")

    with vek2.World(in_tmp / "a.scn", root=sim_root, telemetry=True, every=0.5) as w:
        assert w.run_script(text=script) == []
        table = w.telemetry()
        frame = w.telemetry_frame()
    assert list(table.dtype.names) == header == list(vek2.TELEMETRY_COLUMNS)
    assert list(frame.columns) == header
    assert len(table) == len(rows) > 24  # 12 s on a 0.5 s grid, and the touchdowns
    for got, want in zip(table, rows):
        for column, text in zip(header, want):
            value = got[column]
            assert (value if column in ("vessel", "status") else float(value)) == (
                text if column in ("vessel", "status") else float(text)), column
    assert "touchdown" in cli.out or "crash" in cli.out
