"""Sweeps on Dask: a case's results do not depend on which worker flies it, and a case that
raises is in the results as failed, with its inputs."""

from __future__ import annotations

import io

import pytest

import vek2
from sweep_flights import fails_on_seed_13, short_descent

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def cases(root, n: int) -> list[dict]:
    return [{"alt": 200 + 10 * i, "vs": -5 - 0.1 * i, "seed": i, "root": str(root)}
            for i in range(n)]


def test_a_sweep_on_two_workers_equals_the_serial_run(client, sim_root):
    todo = cases(sim_root, 40)
    bar = io.StringIO()
    swept = vek2.sweep(short_descent, todo, client, progress=bar)
    serial = vek2.run_serial(short_descent, todo)
    assert [r.ok for r in swept] == [True] * 40
    assert [(r.index, r.case, r.result) for r in swept] == \
           [(r.index, r.case, r.result) for r in serial]
    # Every case flew its own flight.
    assert len({r.result["line"] for r in swept}) == 40
    assert "40/40" in bar.getvalue()
    frame = vek2.results_frame(swept)
    assert list(frame.index) == list(range(40)) and frame["ok"].all()


def test_a_case_that_raises_is_reported_with_its_inputs(client, sim_root):
    todo = cases(sim_root, 16)
    results = vek2.sweep(fails_on_seed_13, todo, client, progress=False)
    assert len(results) == 16
    (failed,) = [r for r in results if not r.ok]
    assert failed.index == 13 and failed.case == todo[13]
    assert failed.error == "ValueError: seed 13 is unlucky"
    assert "fails_on_seed_13" in failed.traceback and failed.result == {}
    frame = vek2.results_frame(results)
    assert frame.loc[13, "error"] == failed.error and not frame.loc[13, "ok"]
