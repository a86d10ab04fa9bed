"""Bad input raises vek2.Error carrying the file, line and message that vek2sim prints (after
"vek2sim: "); a command that cannot be carried out raises vek2.CommandError and the world goes
on; nothing takes the interpreter down."""

from __future__ import annotations

import math
from pathlib import Path

import pytest

import vek2
from conftest import run_cli

GOOD_SCENARIO = "vessel VEK2-1 VEK2\n  landed Moon 0 0 0\nend\n"

# name, scenario text, script text (None: no script), the line at fault.
BAD_INPUT = [
    ("unknown class", "vessel A Nope\nend\n", None, 1),
    ("malformed host line", "vessel A VEK2\n  landed Moon east 0 0\nend\n", None, 2),
    ("block never ended", "# a comment\nvessel A VEK2\n  landed Moon 0 0 0\n", None, 2),
    ("unknown command", GOOD_SCENARIO, "step\nstep 2\nfly away\n", 3),
    ("negative step count", GOOD_SCENARIO, "# first\nstep -1\n", 2),
    ("thrust beyond full", GOOD_SCENARIO, "thrust VEK2-1 main 2\n", 1),
    ("unknown key", GOOD_SCENARIO, "\nkey F1\n", 2),
]


@pytest.mark.parametrize("case", BAD_INPUT, ids=[c[0] for c in BAD_INPUT])
def test_bad_input_raises_what_vek2sim_prints(case, sim_root: Path, in_tmp: Path):
    name, scenario, script, line = case
    scn = in_tmp / "bad.scn"
    scn.write_text(scenario)
    args = ["run", str(scn), "--root", str(sim_root)]
    if script is not None:
        (in_tmp / "bad.script").write_text(script)
        args += ["--script", str(in_tmp / "bad.script")]
    cli = run_cli(args, in_tmp)
    assert cli.status == 2, cli.err

    with pytest.raises(vek2.Error) as raised:
        with vek2.World(scn, root=sim_root) as w:
            if script is not None:
                w.run_script(in_tmp / "bad.script")
    e = raised.value
    assert not isinstance(e, vek2.CommandError)
    assert "vek2sim: " + str(e) == cli.err.strip()
    assert e.line == line
    assert e.file.endswith("bad.script" if script is not None else "bad.scn")


def test_scenario_text_errors_name_the_text(sim_root: Path):
    with pytest.raises(vek2.Error) as raised:
        vek2.World(text="vessel A VEK2\n  pos 1 2\nend\n", name="mine.scn", root=sim_root)
    assert (raised.value.file, raised.value.line) == ("mine.scn", 2)


def test_a_missing_file_or_folder_is_bad_input(sim_root: Path, in_tmp: Path):
    with pytest.raises(vek2.Error, match="nowhere.scn"):
        vek2.World(in_tmp / "nowhere.scn", root=sim_root)
    with pytest.raises(vek2.Error, match="cannot enter the simulator folder"):
        vek2.World(text=GOOD_SCENARIO, root=in_tmp / "no-such-root")
    with vek2.World(text=GOOD_SCENARIO, root=sim_root) as w:
        with pytest.raises(vek2.Error, match="cannot read the script"):
            w.run_script(in_tmp / "nowhere.script")


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda w: w.thrust("nobody", "main", 1), 'no vessel "nobody" to thrust'),
        (lambda w: w.state("nobody"), 'no vessel "nobody"'),
        (lambda w: w.type("Ann"), "no input box is open"),
        (lambda w: w.cancel(), "no input box is open to cancel"),
        (lambda w: w.undock("VEK2-1", 0), "nothing is docked at port 0 of VEK2-1"),
        (lambda w: w.place("VEK2-1", "nobody", (1, 0, 0)), 'no vessel "nobody" to place'),
    ],
)
def test_a_command_that_cannot_be_carried_out_leaves_the_world_going(sim_root, call, message):
    with vek2.World(text=GOOD_SCENARIO, root=sim_root) as w:
        before = w.save()
        with pytest.raises(vek2.CommandError, match=message):
            call(w)
        assert w.save() == before
        w.step(2)
        assert w.time == pytest.approx(0.1)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda w: w.step(-1), "0 or more"),
        (lambda w: w.step(1, dt=11), "from 0 to 10"),
        (lambda w: w.thrust("VEK2-1", "sideways", 1), "sideways"),
        (lambda w: w.thrust("VEK2-1", "main", math.nan), "nan"),
        (lambda w: w.control("VEK2-1", "elevator", -1.5), "-1.5"),
        (lambda w: w.key("shift"), "unknown key"),
        (lambda w: w.telemetry(), "no telemetry"),
        (lambda w: w.run_script(text="expect weather sunny\n"), "unknown expectation"),
    ],
)
def test_bad_arguments_raise_errors(sim_root, call, message):
    with vek2.World(text=GOOD_SCENARIO, root=sim_root) as w:
        with pytest.raises(vek2.Error, match=message) as raised:
            call(w)
        assert not isinstance(raised.value, vek2.CommandError)


def test_a_word_cannot_smuggle_in_another_command(sim_root):
    # Each argument is one word of one command: a line end in a name names no vessel, and
    # starts no "key E".
    with vek2.World(text=GOOD_SCENARIO, root=sim_root) as w:
        with pytest.raises(vek2.CommandError):
            w.thrust("VEK2-1\nkey E", "main", 1)
        assert w.vessels == ["VEK2-1"]
        assert [e.kind for e in w.events()].count("key") == 0


def test_failed_expectations_come_back_with_their_lines(sim_root):
    with vek2.World(text=GOOD_SCENARIO, root=sim_root) as w:
        failures = w.run_script(text="step\nexpect vessel Ghost\nexpect crew VEK2-1 0\n"
                                     "expect state VEK2-1 status = flying\n", name="mine.script")
    assert [(f.file, f.line) for f in failures] == [("mine.script", 2), ("mine.script", 4)]
    assert all(isinstance(f, vek2.CommandError) for f in failures)


def test_a_closed_world_refuses_everything(sim_root):
    w = vek2.World(text=GOOD_SCENARIO, root=sim_root)
    w.close()
    w.close()
    assert w.closed
    for call in (lambda: w.step(), lambda: w.state("VEK2-1"), lambda: w.save(),
                 lambda: w.key("G"), lambda: w.events(), lambda: w.hud):
        with pytest.raises(vek2.Error, match="closed"):
            call()


def test_worlds_open_at_once_share_one_simulator_folder(sim_root, tmp_path):
    import shutil

    other = tmp_path / "other"
    shutil.copytree(sim_root, other)
    with vek2.World(text=GOOD_SCENARIO, root=sim_root):
        with pytest.raises(vek2.Error, match="share one simulator folder"):
            vek2.World(text=GOOD_SCENARIO, root=other)
        with vek2.World(text=GOOD_SCENARIO, root=sim_root) as second:
            second.step()
    # All closed: another folder may be used now.
    with vek2.World(text=GOOD_SCENARIO, root=other) as w:
        w.step()


def test_the_working_folder_is_the_users_between_operations(sim_root, in_tmp):
    with vek2.World(text=GOOD_SCENARIO, root=sim_root) as w:
        w.step(3)
        assert Path.cwd() == in_tmp
        w.save("here.scn")
    assert (in_tmp / "here.scn").exists()
