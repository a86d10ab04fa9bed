"""Fly the VEK2 from Python: worlds of the same host library that ``vek2sim`` runs.

A :class:`World` is what ``vek2sim run`` flies: a scenario loaded into the simulator, stepped,
given the script's commands (keys, thrust, control surfaces, input boxes, place, dock, undock)
and read (flight figures, the HUD line, the crew, the flight log's events, the scenario as
saved, the telemetry). The same scenario and commands give the same flight, to the bit, as
``vek2sim run`` with a script.

:func:`sweep` flies many cases of a flight over a ``dask.distributed`` cluster.

Units are SI throughout: metres, seconds, kilograms, m/s; angles of the flight figures in
degrees, as the state line gives them.
"""

from __future__ import annotations

import csv
import os
import shutil
import tempfile
from pathlib import Path
from typing import TYPE_CHECKING, NamedTuple, Sequence, Union

import numpy as np

from . import _vek2
from ._vek2 import VesselState
from .errors import CommandError, Error
from .sweep import CaseResult, results_frame, run_serial, sweep

if TYPE_CHECKING:
    import pandas

__all__ = [
    "World",
    "VesselState",
    "Event",
    "Error",
    "CommandError",
    "CaseResult",
    "sweep",
    "run_serial",
    "results_frame",
    "default_root",
    "TELEMETRY_COLUMNS",
    "THRUSTER_GROUPS",
    "CONTROL_SURFACES",
]

#: The telemetry's columns, as ``vek2sim run --telemetry`` writes them.
TELEMETRY_COLUMNS: tuple[str, ...] = tuple(_vek2.TELEMETRY_HEADER.split(","))

#: The thruster groups that :meth:`World.thrust` takes.
THRUSTER_GROUPS: tuple[str, ...] = (
    "main", "retro", "hover", "pitchup", "pitchdown", "yawleft", "yawright", "bankleft",
    "bankright", "left", "right", "up", "down", "forward", "back",
)

#: The control surface kinds that :meth:`World.control` takes.
CONTROL_SURFACES: tuple[str, ...] = (
    "elevator", "rudder", "aileron", "flap", "elevatortrim", "ruddertrim",
)

#: The default step length, seconds (``vek2sim run``'s ``--dt``).
DEFAULT_STEP = 0.05

# The telemetry's text columns; every other one is a number.
_TEXT_COLUMNS = ("vessel", "status")

PathLike = Union[str, "os.PathLike[str]"]


def default_root() -> str:
    """The simulator folder that comes with the package: ``share/vek2`` of the tree the
    package lies in (the build tree or an installed one), as ``vek2sim`` finds its own."""
    here = Path(__file__).resolve().parent  # PREFIX/lib/python3/dist-packages/vek2
    return str((here / ".." / ".." / ".." / ".." / "share" / "vek2").resolve())


class Event(NamedTuple):
    """One line of the flight log."""

    #: Simulation time, seconds (as the log prints it, to the millisecond).
    time: float
    #: The event: ``created``, ``hud``, ``key``, ``thrust``, ``touchdown``, ``crash``, ...
    kind: str
    #: The rest of the line ("VEK2-1 9.66" for a crash at 9.66 m/s), possibly empty.
    args: str

    @staticmethod
    def parse(line: str) -> "Event":
        time, _, rest = line.partition(" ")
        kind, _, args = rest.partition(" ")
        return Event(float(time), kind, args)


def _text(source: Union[str, bytes]) -> bytes:
    return source.encode() if isinstance(source, str) else bytes(source)


class World:
    """One simulated world, opened from a scenario.

    ``scenario`` is a scenario file, or a bare name looked up in ``ROOT/scenarios`` with
    ``.scn`` added (``"approach"``), as ``vek2sim run SCENARIO`` takes it; or give the scenario
    itself as ``text`` (``name`` is then the file name its messages give). ``root`` is the
    simulator folder (default: :func:`default_root`). ``dt`` is the step length in seconds
    (default 0.05, at most 10). ``sound=False`` leaves the sound add-on out, as ``--no-sound``
    does. ``threads`` is how many threads move the vessels (0: as ``vek2sim`` chooses).
    ``telemetry=True`` records the telemetry every ``every`` seconds of simulation time (read
    it with :meth:`telemetry`). ``echo=True`` also prints the flight log on standard output as
    ``vek2sim`` does.

    Bad input raises :class:`Error` with the file, line and message that ``vek2sim`` would
    print. Worlds open at once in one process share one simulator folder (the process has one
    working folder, which is the simulator folder while an operation runs); they may be
    stepped on several threads at once, and Python's lock is let go while a world steps.
    """

    def __init__(
        self,
        scenario: PathLike | None = None,
        *,
        text: Union[str, bytes, None] = None,
        name: str = "<text>",
        root: PathLike | None = None,
        dt: float = DEFAULT_STEP,
        sound: bool = True,
        threads: int = 0,
        telemetry: bool = False,
        every: float = 0.1,
        echo: bool = False,
    ) -> None:
        if (scenario is None) == (text is None):
            raise Error("a world needs either a scenario file or a scenario text")
        if telemetry and not every > 0:
            raise Error(f"every {every}: telemetry rows need an interval above 0 seconds")
        if threads < 0:
            raise Error(f"threads {threads}: 0 (automatic) or more")
        self._telemetry_dir: str | None = None
        telemetry_path = ""
        if telemetry:
            self._telemetry_dir = tempfile.mkdtemp(prefix="vek2-telemetry-")
            telemetry_path = os.path.join(self._telemetry_dir, "telemetry.csv")
        root_path = os.path.abspath(os.fspath(root)) if root is not None else default_root()
        try:
            self._w = _vek2.World(
                os.fspath(scenario) if scenario is not None else "",
                _text(text) if text is not None else b"",
                text is not None,
                name,
                root_path,
                float(dt),
                bool(sound),
                int(threads),
                telemetry_path,
                float(every),
                bool(echo),
            )
        except BaseException:
            self._remove_telemetry()
            raise

    # --- Life ------------------------------------------------------------------------------

    def close(self) -> None:
        """Deletes every vessel through its module and closes the world; every operation on it
        then raises :class:`Error`. Closing twice does nothing."""
        w = getattr(self, "_w", None)
        if w is not None:
            w.close()
        self._remove_telemetry()

    def _remove_telemetry(self) -> None:
        if getattr(self, "_telemetry_dir", None):
            shutil.rmtree(self._telemetry_dir, ignore_errors=True)
            self._telemetry_dir = None

    def __enter__(self) -> "World":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    @property
    def closed(self) -> bool:
        """True once the world is closed."""
        return self._w.closed

    # --- Time ------------------------------------------------------------------------------

    def step(self, n: int = 1, dt: float | None = None) -> None:
        """``n`` steps (0 or more) of ``dt`` seconds (0 to 10; default: the world's step
        length), as the script's ``step N DT``. Python's lock is let go while it steps, and a
        keyboard interrupt stops it between slices of steps."""
        self._w.step(int(n), -1.0 if dt is None else float(dt))

    def wait(self, seconds: float) -> None:
        """Steps of the world's step length until ``seconds`` of simulation time have passed,
        as the script's ``wait``."""
        self._w.wait(float(seconds))

    @property
    def time(self) -> float:
        """Simulation time, seconds."""
        return self._w.time()

    @property
    def dt(self) -> float:
        """The world's step length, seconds."""
        return self._w.dt

    # --- Commands --------------------------------------------------------------------------

    def key(self, key: str, shift: bool = False, ctrl: bool = False) -> None:
        """A buffered key press for the focus vessel: ``"A"``-``"Z"``, ``"0"``-``"9"`` or
        ``"ESC"`` (letter case ignored)."""
        words = [key] + (["shift"] if shift else []) + (["ctrl"] if ctrl else [])
        self._w.command("key", words)

    def set_focus(self, vessel: str) -> None:
        """Gives ``vessel`` the input focus."""
        self._w.command("focus", [vessel])

    @property
    def focus(self) -> str:
        """The name of the vessel that has the input focus, empty when none has."""
        return self._w.focus()

    def type(self, text: str) -> None:
        """Answers the open input box with ``text``; :class:`CommandError` when none is open (a
        box opens during the step after the key that asks for it)."""
        self._w.command("type", [], text)

    def cancel(self) -> None:
        """Closes the open input box without an answer."""
        self._w.command("cancel", [])

    def thrust(self, vessel: str, group: str, level: float) -> None:
        """Holds a thruster group of ``vessel`` at ``level`` (0 to 1) until it is changed; the
        groups are :data:`THRUSTER_GROUPS`."""
        self._w.command("thrust", [vessel, group, repr(float(level))])

    def control(self, vessel: str, surface: str, level: float) -> None:
        """Deflects every control surface of a kind (:data:`CONTROL_SURFACES`) of ``vessel``,
        ``level`` -1 to 1."""
        self._w.command("control", [vessel, surface, repr(float(level))])

    def place(self, vessel: str, ref: str, point: Sequence[float]) -> None:
        """Puts ``vessel`` at ``point`` (x, y, z metres) in ``ref``'s vessel frame, moving
        with ``ref``."""
        x, y, z = (repr(float(c)) for c in point)
        self._w.command("place", [vessel, ref, x, y, z])

    def dock(self, vessel: str, port: int, other: str, other_port: int) -> None:
        """Docks port ``other_port`` of ``other`` to port ``port`` of ``vessel`` (``other``
        is moved to ``vessel``)."""
        self._w.command("dock", [vessel, str(int(port)), other, str(int(other_port))])

    def undock(self, vessel: str, port: int) -> None:
        """Undocks what is docked at port ``port`` of ``vessel``."""
        self._w.command("undock", [vessel, str(int(port))])

    def print(self, vessel: str) -> None:
        """Writes a ``state`` event with the vessel's flight figures into the flight log, as the
        script's ``print``."""
        self._w.command("print", [vessel])

    def run_script(
        self, path: PathLike | None = None, *, text: Union[str, bytes, None] = None,
        name: str = "<script>",
    ) -> list[Error]:
        """Runs a script file (or ``text``) as ``vek2sim run --script`` does, every command of it.
        A script that is not well formed raises :class:`Error` and nothing runs. Returns the
        commands that failed (expectations that did not hold, commands that could not be
        carried out), each as a :class:`CommandError` with the script's file and the line;
        empty when all held. Its ``save`` commands take their files from the folder where the
        world was opened."""
        if (path is None) == (text is None):
            raise Error("run_script needs either a script file or a script text")
        if path is not None:
            name = os.fspath(path)
            try:
                with open(path, "rb") as f:
                    text = f.read()
            except OSError as e:
                raise Error(f"cannot read the script: {e.strerror}", name) from None
        failures = self._w.run_script_text(name, _text(text))
        return [CommandError(f.message, f.file, f.line) for f in failures]

    # --- Reading ---------------------------------------------------------------------------

    def state(self, vessel: str | None = None) -> VesselState:
        """The flight figures of ``vessel`` (default: the focus vessel) now, as the state line
        gives them, with where it is and how it moves as numpy arrays."""
        return self._w.state(vessel if vessel is not None else self.focus)

    @property
    def vessels(self) -> list[str]:
        """The names of the vessels there are, in the world's order."""
        return self._w.vessels()

    @property
    def hud(self) -> str:
        """The text that the focus vessel's HUD shows now (empty when none)."""
        return self._w.hud()

    @property
    def debug(self) -> str:
        """The debug line now."""
        return self._w.debug()

    def crew(self, vessel: str) -> list[str]:
        """The crew aboard ``vessel``, one ``FUNCTION-NAME-AGE-PULSE-WEIGHT`` entry each
        (``"Capt-Ann_Lee-41-65-74"``), as the vessel would save them now."""
        return self._w.crew(vessel)

    def events(self) -> list[Event]:
        """The flight log's events since the last call (or since the world was opened)."""
        return [Event.parse(line) for line in self._w.events()]

    def save(self, path: PathLike | None = None) -> str:
        """The world as a scenario text, as ``vek2sim run --save`` writes it; written to
        ``path`` too when one is given (whole or not at all)."""
        text = self._w.save()
        if path is not None:
            path = os.fspath(path)
            scratch = f"{path}.vek2-save"
            with open(scratch, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            os.replace(scratch, path)
        return text

    # --- Telemetry -------------------------------------------------------------------------

    def _telemetry_rows(self) -> list[list[str]]:
        if not self._w.flush_telemetry():
            raise Error("this world records no telemetry: open it with telemetry=True")
        assert self._telemetry_dir is not None
        with open(os.path.join(self._telemetry_dir, "telemetry.csv"), newline="") as f:
            rows = list(csv.reader(f))
        return rows[1:]

    def telemetry(self) -> np.ndarray:
        """The telemetry so far as a numpy structured array with ``vek2sim``'s columns
        (:data:`TELEMETRY_COLUMNS`): a row per vessel on the ``every`` grid and at each
        touchdown, lift-off and crash, with the figures to the decimals the CLI writes."""
        rows = self._telemetry_rows()
        width = max([1] + [len(r[1]) for r in rows])
        dtype = [
            (c, f"U{width}" if c == "vessel" else "U6" if c == "status" else "f8")
            for c in TELEMETRY_COLUMNS
        ]
        out = np.empty(len(rows), dtype=dtype)
        for i, r in enumerate(rows):
            out[i] = tuple(
                v if c in _TEXT_COLUMNS else float(v) for c, v in zip(TELEMETRY_COLUMNS, r)
            )
        return out

    def telemetry_frame(self) -> "pandas.DataFrame":
        """The telemetry so far as a pandas DataFrame with ``vek2sim``'s columns."""
        import pandas

        return pandas.DataFrame.from_records(self.telemetry())

