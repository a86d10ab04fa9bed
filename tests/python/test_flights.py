"""The module flies the end-to-end flights as vek2sim run flies them: the same flight log, the
same saved scenario, to the bit. Each flight is flown three ways in fresh copies of the
simulator folder: by vek2sim run with its script, by World.run_script with that script, and by
the module's own operations, one call for each command of the script (its expectations checked
by the host, through run_script on the line alone)."""

from __future__ import annotations

from pathlib import Path

import pytest

import vek2
from conftest import FLIGHTS, ROOT, SOURCE, run_cli

HERE = Path(__file__).resolve().parent


def flights() -> list[Path]:
    shipped = [p for p in sorted((SOURCE / "root" / "scenarios").glob("*.scn"))
               if p.with_suffix(".script").exists()]
    return sorted(FLIGHTS.glob("*.scn")) + shipped + sorted((HERE / "flights").glob("*.scn"))


def strip_comment(line: str) -> str:
    """A line without its comment: "#" at the start of a word and all after it."""
    for i, c in enumerate(line):
        if c == "#" and (i == 0 or line[i - 1] in " \t"):
            return line[:i].strip()
    return line.strip()


def fly_by_operations(w: vek2.World, script: Path) -> list[str]:
    """Each command of `script` as the module's call; the failures, as "LINE: message"."""
    failures = []
    for number, raw in enumerate(script.read_text().splitlines(), 1):
        words = raw.split()
        if not words or words[0].startswith("#"):
            continue
        name = words[0].lower()
        # Free text keeps its "#"; every other command loses its comment.
        if name == "type":
            text = raw.strip()[len(words[0]):].strip()
        else:
            words = strip_comment(raw).split()
        args = words[1:]
        try:
            if name == "step":
                w.step(int(args[0]) if args else 1, float(args[1]) if len(args) > 1 else None)
            elif name == "wait":
                w.wait(float(args[0]))
            elif name == "key":
                mods = {a.lower() for a in args[1:]}
                w.key(args[0], shift="shift" in mods, ctrl="ctrl" in mods)
            elif name == "focus":
                w.set_focus(args[0])
            elif name == "type":
                w.type(text)
            elif name == "cancel":
                w.cancel()
            elif name == "thrust":
                w.thrust(args[0], args[1], float(args[2]))
            elif name == "control":
                w.control(args[0], args[1], float(args[2]))
            elif name == "place":
                w.place(args[0], args[1], [float(a) for a in args[2:5]])
            elif name == "dock":
                w.dock(args[0], int(args[1]), args[2], int(args[3]))
            elif name == "undock":
                w.undock(args[0], int(args[1]))
            elif name == "print":
                w.print(args[0])
            elif name == "save":
                w.save(args[0])
            elif name == "expect":
                failures += [f"{number}: {f.message}"
                             for f in w.run_script(text=raw, name=str(script))]
            else:
                raise AssertionError(f"{script.name}:{number}: no operation for {name!r}")
        except vek2.CommandError as e:
            failures.append(f"{number}: {e.message}")
    return failures


def log_lines(events: list[vek2.Event]) -> list[str]:
    return [f"{e.time:.3f} {e.kind}" + (f" {e.args}" if e.args else "") for e in events]


@pytest.mark.parametrize("scn", flights(), ids=lambda p: p.stem)
def test_flight_is_flown_as_vek2sim_flies_it(scn: Path, tmp_path: Path, monkeypatch):
    import shutil

    script = scn.with_suffix(".script")
    runs = {}
    for way in ("cli", "script", "operations"):
        where = tmp_path / way
        shutil.copytree(ROOT, where / "root")
        runs[way] = where
    cli = run_cli(["run", str(scn), "--script", str(script), "--root", "root",
                   "--save", "final.scn"], runs["cli"])
    assert cli.status == 0, cli.err

    for way in ("script", "operations"):
        monkeypatch.chdir(runs[way])
        with vek2.World(scn, root="root") as w:
            if way == "script":
                assert [str(f) for f in w.run_script(script)] == []
            else:
                assert fly_by_operations(w, script) == []
            saved = w.save("final.scn")
            log = log_lines(w.events())
        assert saved == (runs["cli"] / "final.scn").read_text(), way
        assert log == cli.out.splitlines(), way
        for extra in runs["cli"].glob("*.scn"):
            assert (runs[way] / extra.name).read_text() == extra.read_text(), extra.name
