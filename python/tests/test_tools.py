"""Contamination and the four filters, as the program gives them."""

import csv

import numpy as np
import pytest

import xrayutils
from conftest import ICE_CARBON_SAMPLE, SAMPLE, assert_records_close, program_records, \
    run_program


def test_contamination_equals_icec_json(simulated):
    files = [ICE_CARBON_SAMPLE, simulated["resolution-150"]]
    expected = program_records("icec", SAMPLE, *files)
    reference = xrayutils.read_emsa(SAMPLE)
    for path, record in zip(files, expected):
        assert xrayutils.contamination(reference, xrayutils.read_emsa(path)) == record
    assert expected[0]["ice_nm"]["value"] > 20 and expected[0]["carbon_nm"]["value"] > 5


def test_contamination_of_signals_names_their_files(hs):
    expected = program_records("icec", ICE_CARBON_SAMPLE, SAMPLE)[0]
    result = xrayutils.contamination(hs.load(str(ICE_CARBON_SAMPLE)), hs.load(str(SAMPLE)))
    assert_records_close(result, expected)
    with pytest.raises(ValueError, match="offset_kev= and step_kev="):
        xrayutils.contamination(xrayutils.read_emsa(SAMPLE).counts, xrayutils.read_emsa(SAMPLE))


def program_filter(path, filter_type, tmp_path):
    out = tmp_path / f"filter-{filter_type}.csv"
    run_program("filter", path, "--type", filter_type, "--resolution", 133, "--csv", out)
    with open(out, newline="") as rows:
        # Each value is the shortest text that reads back as its 4-byte real.
        return np.array([row["value"] for row in csv.DictReader(rows)]).astype(np.float32)


@pytest.mark.parametrize("kind, filter_type", [("first-derivative", 1), (2, 2),
                                               ("fixed_tophat", 3), ("Variable tophat", 4)])
def test_filters_equal_the_modules(simulated, tmp_path, kind, filter_type):
    path = simulated["ice-4096"]
    expected = program_filter(path, filter_type, tmp_path)
    filtered = xrayutils.spectrum_filter(xrayutils.read_emsa(path), kind, resolution_ev=133)
    assert filtered.dtype == np.float64 and filtered.flags.writeable
    # The module keeps its filtered image as 4-byte reals.
    assert np.array_equal(filtered.astype(np.float32), expected)
    assert np.count_nonzero(expected) > 1000


def test_a_filtered_signal_keeps_the_axis_and_takes_the_resolution_from_metadata(hs):
    signal = hs.load(str(SAMPLE))
    signal.set_signal_type("EDS_TEM")
    signal.metadata.Acquisition_instrument.TEM.Detector.EDS.energy_resolution_MnKa = 133.0
    filtered = xrayutils.spectrum_filter(signal, "variable-tophat")
    expected = xrayutils.spectrum_filter(xrayutils.read_emsa(SAMPLE), 4, resolution_ev=133.0)
    assert np.array_equal(filtered.data, expected)
    assert filtered.metadata.General.title == "NiOx test specimen, simulated (variable tophat)"
    assert filtered.axes_manager.signal_axes[0].scale == 10.0
    assert signal.data[750] > 0 and np.array_equal(signal.data, hs.load(str(SAMPLE)).data)


@pytest.mark.parametrize("kind, resolution, message", [
    ("fixed-tophat", None, "top-hat filters need the detector resolution in eV"),
    (4, -3.0, "top-hat filters need the detector resolution in eV"),
    (5, None, "unknown filter 5"),
    ("smooth", None, "unknown filter 'smooth'"),
    (True, None, "unknown filter True"),
])
def test_filters_refuse_what_the_module_refuses(kind, resolution, message):
    with pytest.raises(ValueError, match=message):
        xrayutils.spectrum_filter(xrayutils.read_emsa(SAMPLE), kind, resolution_ev=resolution)


def test_a_spectrum_too_short_for_a_filter_is_refused_with_the_kernels_message():
    with pytest.raises(ValueError, match="[0-9]"):
        xrayutils.spectrum_filter(np.ones(5), 1, offset_kev=0.0, step_kev=0.01)
    assert xrayutils.spectrum_filter(np.ones(6), 1, offset_kev=0.0, step_kev=0.01).shape == (6,)
