"""The extension under the vek2 package; use vek2.World, which wraps it."""

import numpy as np
import numpy.typing as npt

MAX_STEP_LENGTH: float
TELEMETRY_HEADER: str

class VesselState:
    """A vessel's flight figures and motion at one moment."""

    name: str
    #: "landed" (on the ground, resting or settling on its springs) or "flying".
    status: str
    #: The body it is on or near ("Moon").
    body: str
    #: The state line after "state": "NAME landed alt=2.0 agl=0.00 vs=0.00 ...".
    line: str
    #: Height of the origin over the surface, m (geodetic on an ellipsoid).
    alt: float
    #: Height of the lowest touchdown point over the surface, m, 0 or more.
    agl: float
    #: Vertical speed relative to the ground, m/s, up positive.
    vs: float
    #: Speed over the ground along the local horizontal, m/s.
    hs: float
    #: Degrees of the forward axis above the horizon, -90 to 90.
    pitch: float
    #: Degrees turned about the forward axis, right side down positive, -180 to 180.
    bank: float
    #: Degrees of the forward axis from north toward east, 0 to 360.
    hdg: float
    #: Empty mass and propellant, kg.
    mass: float
    #: Propellant in all tanks, kg.
    prop: float
    #: Air density at the origin's height, kg/m^3 (0 where there is no air).
    rho: float
    #: Speed through the air over the local speed of sound (0 where there is no air).
    mach: float
    #: Longitude and latitude of the point under the vessel, degrees.
    longitude: float
    latitude: float
    #: Levels of the main, retro and hover thruster groups, 0 to 1.
    main: float
    retro: float
    hover: float
    #: Position relative to the body's centre, global axes, m, shape (3,).
    position: npt.NDArray[np.float64]
    #: Velocity relative to the body, global axes, m/s, shape (3,).
    velocity: npt.NDArray[np.float64]
    #: Rotation from the vessel frame (x right, y up, z forward) to global axes, shape (3, 3).
    attitude: npt.NDArray[np.float64]
    #: Angular velocity about the vessel's own axes, rad/s, shape (3,).
    angular_velocity: npt.NDArray[np.float64]

class Failure:
    file: str
    line: int
    message: str

class World:
    def __init__(
        self, scenario: str, text: bytes, from_text: bool, name: str, root: str, dt: float,
        sound: bool, threads: int, telemetry_path: str, every: float, echo: bool,
    ) -> None: ...
    def close(self) -> None: ...
    @property
    def closed(self) -> bool: ...
    def command(self, name: str, words: list[str], rest: str = "") -> None: ...
    def step(self, steps: int, dt: float) -> None: ...
    def wait(self, seconds: float) -> None: ...
    def run_script_text(self, file: str, text: bytes) -> list[Failure]: ...
    def state(self, vessel: str) -> VesselState: ...
    def hud(self) -> str: ...
    def debug(self) -> str: ...
    def vessels(self) -> list[str]: ...
    def focus(self) -> str: ...
    def time(self) -> float: ...
    @property
    def dt(self) -> float: ...
    def crew(self, vessel: str) -> list[str]: ...
    def events(self) -> list[str]: ...
    def save(self) -> str: ...
    def flush_telemetry(self) -> bool: ...
