"""Spectra as the package takes them, and what it refuses, with the program's messages."""

import os

import numpy as np
import pytest

import xrayutils
from conftest import SAMPLE, program_records


def test_read_emsa_narrows_as_the_import_and_shares_its_counts():
    spectrum = xrayutils.read_emsa(SAMPLE)
    counts = spectrum.counts
    assert counts.dtype == np.float64 and counts.shape == (2048,)
    assert not counts.flags.writeable and not counts.flags.owndata
    assert np.shares_memory(counts, spectrum.counts)
    assert np.array_equal(counts, counts.astype(np.float32))
    assert spectrum.step_kev == np.float32(0.01) and spectrum.offset_kev == 0.0
    assert spectrum.metadata["beam_kv"] == 200.0 and spectrum.metadata["acquired"] == \
        "2026-01-01T12:00:00"
    assert (spectrum.file, spectrum.name) == (str(SAMPLE), "NiOx-sample")


def test_an_array_is_narrowed_like_a_file():
    counts = np.array([1.0 + 2.0**-30, 3.0, 1e10 + 1.0] * 10)
    spectrum = xrayutils.Spectrum.from_array(counts, offset_kev=0.1, step_kev=0.01)
    assert np.array_equal(spectrum.counts, counts.astype(np.float32))
    assert spectrum.offset_kev == np.float32(0.1)
    assert spectrum.metadata["offset_kev"] == 0.1


@pytest.mark.parametrize("make, error", [
    (lambda tmp: tmp / "missing.msa", FileNotFoundError),
    (lambda tmp: tmp, IsADirectoryError),
])
def test_files_that_cannot_be_opened_raise_oserror_with_the_programs_message(tmp_path, make,
                                                                              error):
    path = make(tmp_path)
    with pytest.raises(error) as raised:
        xrayutils.read_emsa(path)
    assert str(raised.value) == program_records("niox", path)[0]["error"]


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_a_file_that_may_not_be_read_raises_permissionerror(tmp_path):
    path = tmp_path / "locked.msa"
    path.write_bytes(SAMPLE.read_bytes())
    path.chmod(0)
    with pytest.raises(PermissionError):
        xrayutils.read_emsa(path)


@pytest.mark.parametrize("text", ["", "#FORMAT : EMSA/MAS Spectral Data File\n1\n2\n",
                                  "#NPOINTS : 0\n#SPECTRUM :\n#ENDOFDATA :\n"])
def test_files_without_a_spectrum_raise_valueerror_with_the_programs_message(tmp_path, text):
    path = tmp_path / "bad.msa"
    path.write_text(text)
    with pytest.raises(ValueError) as raised:
        xrayutils.read_emsa(path)
    assert str(raised.value) == program_records("niox", path)[0]["error"]


@pytest.mark.parametrize("counts, values, message", [
    (np.ones((2, 2048)), {}, r"1-D; this array has shape \(2, 2048\)"),
    (np.ones(2048), {"offset_kev": 0.0}, "offset_kev= and step_kev="),
    (np.ones(2048), {"offset_kev": 0.0, "step_kev": 0.0}, "width other than 0"),
    (np.ones(2048), {"offset_kev": np.nan, "step_kev": 0.01}, "finite offset"),
    (np.array([], dtype=float), {"offset_kev": 0.0, "step_kev": 0.01}, "no channels"),
    (np.array(["1", "2"]), {"offset_kev": 0.0, "step_kev": 0.01}, "real numbers"),
])
def test_arrays_that_are_no_spectrum_are_refused(counts, values, message):
    with pytest.raises(ValueError, match=message):
        xrayutils.evaluate_niox(counts, **values)


def test_values_of_an_array_are_refused_with_a_spectrum_and_odd_types_with_typeerror():
    with pytest.raises(ValueError, match="step_kev: such values describe an array"):
        xrayutils.evaluate_niox(xrayutils.read_emsa(SAMPLE), step_kev=0.02)
    with pytest.raises(TypeError, match="not str"):
        xrayutils.evaluate_niox(str(SAMPLE))


@pytest.mark.parametrize("evaluations, thickness, message", [
    (["resolution", "moon"], None, 'unknown evaluation "moon"; the evaluations are '
                                   "resolution, hole_count, fiori"),
    (["solid_angle"], None, "need the film thickness: thickness_nm=NM"),
    ("all", None, "need the film thickness"),
    ([], None, "no evaluation selected"),
])
def test_selections_the_program_refuses_are_refused(evaluations, thickness, message):
    with pytest.raises(ValueError, match=message):
        xrayutils.evaluate_niox(xrayutils.read_emsa(SAMPLE), evaluations=evaluations,
                                thickness_nm=thickness)


def test_without_a_thickness_the_solid_angle_and_efficiencies_are_left_out():
    result = xrayutils.evaluate_niox(xrayutils.read_emsa(SAMPLE))
    assert result.evaluations == ["resolution", "hole_count", "fiori", "total_pb", "mo_kl",
                                  "detector_resolution", "energy_scale", "count_rate"]
    assert "solid_angle_sr" not in result.to_dict() and result.errors == {}
