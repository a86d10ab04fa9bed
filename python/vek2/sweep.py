"""Sweeps: one flight function over many cases, on a ``dask.distributed`` cluster.

A flight is a function of one case (a dict of its inputs: initial altitude, velocities, a thrust
bias, a seed, ...) that opens a :class:`vek2.World`, flies it and returns a dict of results. It
must be a pure function of its case: no wall clock, randomness only from a generator seeded by
the case (``numpy.random.default_rng(case["seed"])``), so that a case's results are the same
whichever worker flies it. The simulator itself repeats a flight exactly.
"""

from __future__ import annotations

import os
import sys
import time
import traceback
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Callable, Iterable, Mapping, TextIO, Union

if TYPE_CHECKING:
    import distributed
    import pandas

Case = Mapping[str, Any]
Flight = Callable[[Case], Mapping[str, Any]]


@dataclass
class CaseResult:
    """What came of one case."""

    #: The case's position in the list of cases.
    index: int
    #: The case's inputs, as given.
    case: dict[str, Any]
    #: True when the flight returned; False when it raised (or its worker died).
    ok: bool
    #: The flight's results (empty when it failed).
    result: dict[str, Any] = field(default_factory=dict)
    #: The exception as ``Type: message`` when it failed, else empty.
    error: str = ""
    #: The traceback of the failure, when there is one.
    traceback: str = ""


def _fly_case(flight: Flight, index: int, case: Case) -> CaseResult:
    """Flies one case and keeps its failure: a case that raises is a result, never lost."""
    inputs = dict(case)
    try:
        result = flight(inputs)
        if not isinstance(result, Mapping):
            raise TypeError(
                f"the flight returned {type(result).__name__}, not a dict of results"
            )
        return CaseResult(index, inputs, True, dict(result))
    except Exception as e:  # every failure of a case is reported with its inputs
        return CaseResult(
            index, inputs, False, {}, f"{type(e).__name__}: {e}", traceback.format_exc()
        )


class _Progress:
    """A one-line progress bar on a terminal stream: cases done, failed, and time taken."""

    def __init__(self, total: int, stream: TextIO | None, width: int = 30) -> None:
        self.total, self.stream, self.width = total, stream, width
        self.done = self.failed = 0
        self.start = time.monotonic()
        self.shown_at = 0.0

    def add(self, ok: bool) -> None:
        self.done += 1
        self.failed += 0 if ok else 1
        now = time.monotonic()
        if now - self.shown_at >= 0.1 or self.done == self.total:
            self.shown_at = now
            self.show(now)

    def show(self, now: float) -> None:
        if self.stream is None:
            return
        filled = self.width * self.done // max(1, self.total)
        bar = "#" * filled + "-" * (self.width - filled)
        failed = f", {self.failed} failed" if self.failed else ""
        self.stream.write(
            f"\rvek2 sweep [{bar}] {self.done}/{self.total}{failed} {now - self.start:.1f} s"
        )
        if self.done == self.total:
            self.stream.write("\n")
        self.stream.flush()


def run_serial(
    flight: Flight, cases: Iterable[Case], *, progress: Union[bool, TextIO] = False
) -> list[CaseResult]:
    """Flies the cases one after the other in this process: the reference a sweep's results
    equal, case for case."""
    cases = list(cases)
    bar = _Progress(len(cases), _stream(progress))
    out = []
    for i, case in enumerate(cases):
        out.append(_fly_case(flight, i, case))
        bar.add(out[-1].ok)
    return out


def _stream(progress: Union[bool, TextIO]) -> TextIO | None:
    if progress is True:
        return sys.stderr
    return progress or None


def sweep(
    flight: Flight,
    cases: Iterable[Case],
    client: Union["distributed.Client", str, None] = None,
    *,
    workers: int | None = None,
    progress: Union[bool, TextIO] = True,
) -> list[CaseResult]:
    """Flies ``flight`` for every case on a ``dask.distributed`` cluster; the results in the
    order of the cases, a :class:`CaseResult` each. A case that raises, or whose worker dies,
    is in the results as failed, with its inputs and the error.

    ``client`` is a ``distributed.Client``, or a scheduler's address (``"tcp://host:8786"``)
    to reach a cluster beyond this machine, or None for a local cluster of ``workers`` worker
    processes (default: the machine's processors), one thread each, made for the sweep and
    closed after it. Every worker must be able to import ``vek2`` and the module that
    defines ``flight`` (a function of the ``__main__`` script travels by value).
    ``progress`` shows a progress bar on standard error (or on the stream given).
    """
    import distributed

    cases = list(cases)
    own_cluster = None
    own_client = None
    if client is None:
        # One thread a worker: a process has one working folder, which its worlds share.
        own_cluster = distributed.LocalCluster(
            n_workers=workers or os.cpu_count() or 1,
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
        )
        client = own_client = distributed.Client(own_cluster)
    elif isinstance(client, str):
        client = own_client = distributed.Client(client)
    try:
        futures = client.map(
            _fly_case, [flight] * len(cases), range(len(cases)), cases, pure=False
        )
        where = {f.key: i for i, f in enumerate(futures)}
        results: list[CaseResult | None] = [None] * len(cases)
        bar = _Progress(len(cases), _stream(progress))
        for future in distributed.as_completed(futures):
            i = where[future.key]
            try:
                results[i] = future.result()
            except Exception as e:  # the worker died, or the case could not be sent
                results[i] = CaseResult(
                    i, dict(cases[i]), False, {}, f"{type(e).__name__}: {e}",
                    traceback.format_exc(),
                )
            bar.add(results[i].ok)
        return [r for r in results if r is not None]
    finally:
        if own_client is not None:
            own_client.close()
        if own_cluster is not None:
            own_cluster.close()


def results_frame(results: Iterable[CaseResult]) -> "pandas.DataFrame":
    """The results as a pandas DataFrame: a row per case, its inputs, its results, ``ok`` and
    ``error``."""
    import pandas

    rows = []
    for r in results:
        row: dict[str, Any] = {"index": r.index}
        row.update(r.case)
        row.update(r.result)
        row["ok"] = r.ok
        row["error"] = r.error
        rows.append(row)
    return pandas.DataFrame(rows).set_index("index") if rows else pandas.DataFrame()
