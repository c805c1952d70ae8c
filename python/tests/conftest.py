"""Fixtures of the package's tests: the built program, whose records the package must equal,
the bundled samples and simulated spectra of known make."""

import json
import logging
import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
PROGRAM = Path(os.environ.get("XRAYUTILS_PROGRAM", ROOT / "build/default/bin/xrayutils"))
EXAMPLES = Path(os.environ.get("XRAYUTILS_EXAMPLES", ROOT / "examples"))
SAMPLE = EXAMPLES / "NiOx-sample.msa"
ICE_CARBON_SAMPLE = EXAMPLES / "NiOx-sample-ice-carbon.msa"

# HyperSpy 1.7 warns that the EMSA files' SIGNALTYPE "EDS" is no signal type of its own.
logging.getLogger("hyperspy").setLevel(logging.ERROR)

# simulate-niox options of the simulated samples: another resolution and noise, a spectrum
# of 4096 channels with ice and carbon and tilts, a short one with a weak Mo line, and Ka
# doublets with a calibration error and dead time.
SIMULATED = {
    "resolution-150": ["--resolution", "150", "--state", "5", "--live-time", "300"],
    "ice-4096": ["--channels", "4096", "--ice", "25", "--carbon", "8", "--x-tilt", "12",
                 "--y-tilt", "-7", "--probe-current", "2.5", "--state", "9"],
    "short-weak": ["--live-time", "20", "--hole-count", "400", "--state", "2"],
    "doublets": ["--doublets", "--zero-offset", "15", "--dead-time", "12", "--live-time", "500",
                 "--state", "4"],
}


def run_program(*args, check=True):
    """The program's standard output for ``args``."""
    done = subprocess.run([str(PROGRAM), *map(str, args)], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"xrayutils {' '.join(map(str, args))} exited with "
                             f"{done.returncode}: {done.stderr}")
    return done.stdout


def program_records(*args):
    """The records of `xrayutils <args> --json`, parsed."""
    return json.loads(run_program(*args, "--json", check=False))


@pytest.fixture(scope="session")
def simulated(tmp_path_factory):
    """name -> path of each simulated sample, written once per session."""
    folder = tmp_path_factory.mktemp("simulated")
    paths = {}
    for name, options in SIMULATED.items():
        paths[name] = folder / f"{name}.msa"
        run_program("simulate-niox", *options, "-o", paths[name])
    return paths


@pytest.fixture(scope="session")
def hs():
    import hyperspy.api

    return hyperspy.api


def assert_records_close(actual, expected, rel=1e-9, where="record"):
    """Key for key equal, numbers within ``rel`` of each other."""
    if isinstance(expected, dict):
        assert isinstance(actual, dict), f"{where}: {actual!r} is no object"
        assert list(actual) == list(expected), f"{where}: keys differ"
        for key in expected:
            assert_records_close(actual[key], expected[key], rel, f"{where}.{key}")
    elif isinstance(expected, float) and not isinstance(actual, bool):
        assert actual == pytest.approx(expected, rel=rel, abs=0), f"{where}"
    else:
        assert actual == expected, f"{where}"
