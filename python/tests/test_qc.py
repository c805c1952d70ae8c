"""The QC history read from Python equals what `xrayutils qc` lists, and is only read."""

import json
import subprocess

import pytest

import xrayutils
from conftest import PROGRAM, run_program


@pytest.fixture(scope="module")
def history(tmp_path_factory):
    """A history of two detectors: three weeks of EDS-1 (ice growing), one of EDS-2."""
    folder = tmp_path_factory.mktemp("qc")
    database = folder / "qc.sqlite"
    weeks = []
    for week, ice in enumerate((0, 10, 30), start=1):
        weeks.append(folder / f"week{week}.msa")
        run_program("simulate-niox", "--live-time", 1000, "--state", week, "--ice", ice,
                    "--acquired", f"2026-01-{week * 7:02d}T09:00", "-o", weeks[-1])
    run_program("qc", "--db", database, "add", "--detector", "EDS-1", "--thickness", 50, *weeks)
    run_program("qc", "--db", database, "add", "--detector", "EDS-2", weeks[0])
    return database


def program_error(*args):
    done = subprocess.run([str(PROGRAM), *map(str, args)], capture_output=True, text=True)
    assert done.returncode == 1
    return done.stderr.strip().removeprefix("xrayutils: ")


def test_entries_equal_qc_list_json(history):
    with xrayutils.QcHistory(history) as qc:
        assert qc.detectors() == ["EDS-1", "EDS-2"]
        for detector in qc.detectors():
            expected = json.loads(run_program("qc", "--db", history, "list", "--detector",
                                              detector, "--json"))
            assert qc.entries(detector) == expected
        ice = [entry["contamination"] for entry in qc.entries("EDS-1")]
        assert ice[0] is None and 20 < ice[2]["ice_nm"]["value"] < 40


def test_a_dataframe_has_a_column_per_number_and_a_row_per_entry(history):
    frame = xrayutils.QcHistory(history).to_dataframe("EDS-1")
    assert list(frame.index) == [1, 2, 3]
    assert str(frame["acquired"].dtype).startswith("datetime64")
    entries = xrayutils.QcHistory(history).entries("EDS-1")
    assert list(frame["energy_resolution.fwhm_mn_ka_ev"]) == \
        [entry["energy_resolution"]["fwhm_mn_ka_ev"] for entry in entries]
    assert frame.loc[3, "contamination.ice_nm.value"] == \
        entries[2]["contamination"]["ice_nm"]["value"]


def test_reading_leaves_the_file_and_its_folder_as_they_were(history):
    before = history.read_bytes()
    files = sorted(history.parent.iterdir())
    with xrayutils.QcHistory(history) as qc:
        qc.entries("EDS-1")
    assert history.read_bytes() == before and sorted(history.parent.iterdir()) == files


def test_what_is_no_history_is_refused_with_the_programs_message(history, tmp_path):
    with pytest.raises(FileNotFoundError, match="There is no QC database at"):
        xrayutils.QcHistory(tmp_path / "none.sqlite")
    assert not (tmp_path / "none.sqlite").exists()
    other = tmp_path / "other.sqlite"
    other.write_text("not a database\n")
    with pytest.raises(ValueError) as raised:
        xrayutils.QcHistory(other)
    assert str(raised.value) == program_error("qc", "--db", other, "list", "--detector", "X")
    assert other.read_text() == "not a database\n"
    qc = xrayutils.QcHistory(history)
    with pytest.raises(ValueError) as raised:
        qc.entries("EDS-9")
    assert str(raised.value) == program_error("qc", "--db", history, "list", "--detector",
                                              "EDS-9")
    qc.close()
    with pytest.raises(ValueError, match="closed"):
        qc.detectors()
