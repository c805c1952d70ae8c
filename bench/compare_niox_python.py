#!/usr/bin/python3
"""Times xrayutils.evaluate_niox from Python against the same evaluations from C++.

1000 spectra of 4096 channels (`xrayutils simulate-niox --channels 4096 --doublets --state K`,
K = 1 to 1000) are evaluated with every evaluation and a film thickness of 50 nm: from Python as
numpy arrays with their calibration and acquisition values, from C++ by the record library
(bench_niox's BM_RecordEvaluations1000, the same spectra read as the program reads them).
Prints both times per 1000 spectra and their ratio; exits with 1 when Python takes more
than 1.5 times as long.

    /usr/bin/python3 bench/compare_niox_python.py [BUILD_DIR]   (default build/default)
"""

import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build/default"
sys.path.insert(0, str(BUILD / "python"))

import numpy as np  # noqa: E402

import xrayutils  # noqa: E402

SPECTRA = 1000
ROUNDS = 5
TARGET = 1.5


def simulated_arrays(folder):
    """The 1000 spectra as plain numpy arrays, and the keyword arguments describing them."""
    arrays = []
    for k in range(1, SPECTRA + 1):
        path = Path(folder) / f"sim{k}.msa"
        subprocess.run([str(BUILD / "bin/xrayutils"), "simulate-niox", "--channels", "4096",
                        "--doublets", "--state", str(k), "-o", str(path)], check=True,
                       stdout=subprocess.DEVNULL)
        arrays.append(np.array(xrayutils.read_emsa(path).counts))
    header = xrayutils.read_emsa(path).metadata
    values = {key: header[key] for key in ("offset_kev", "step_kev", "beam_kv", "live_time_s",
                                           "real_time_s", "probe_current_na", "x_tilt_deg",
                                           "y_tilt_deg")}
    return arrays, values


def python_seconds(arrays, values):
    """The best of ROUNDS passes over all spectra."""
    best = float("inf")
    for _ in range(ROUNDS):
        start = time.perf_counter()
        for counts in arrays:
            xrayutils.evaluate_niox(counts, thickness_nm=50, evaluations="all", **values)
        best = min(best, time.perf_counter() - start)
    return best


def cpp_seconds():
    """The best of ROUNDS repetitions of BM_RecordEvaluations1000."""
    done = subprocess.run(
        [str(BUILD / "bench/bench_niox"), "--benchmark_filter=BM_RecordEvaluations1000$",
         "--benchmark_format=json", f"--benchmark_repetitions={ROUNDS}"],
        check=True, capture_output=True, text=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    with tempfile.TemporaryDirectory() as folder:
        arrays, values = simulated_arrays(folder)
        sample = xrayutils.evaluate_niox(xrayutils.read_emsa(Path(folder) / "sim1.msa"),
                                         thickness_nm=50).to_dict()
    from_array = xrayutils.evaluate_niox(arrays[0], thickness_nm=50, **values).to_dict()
    assert {k: v for k, v in from_array.items() if k not in ("file", "name", "spectrum")} == \
        {k: v for k, v in sample.items() if k not in ("file", "name", "spectrum")}, \
        "the arrays are not evaluated as their files"
    python = python_seconds(arrays, values)
    cpp = cpp_seconds()
    ratio = python / cpp
    print(f"evaluate_niox, {SPECTRA} spectra of 4096 channels, every evaluation")
    print(f"  Python (numpy arrays):    {python * 1000:8.1f} ms")
    print(f"  C++ (record library):     {cpp * 1000:8.1f} ms")
    print(f"  ratio: {ratio:.2f} (target: at most {TARGET})")
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    sys.exit(main())
