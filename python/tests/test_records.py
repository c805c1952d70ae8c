"""Records and reports of read_emsa spectra equal the program's, bit for bit."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import xrayutils
from conftest import ICE_CARBON_SAMPLE, SAMPLE, program_records, run_program


def sample_paths(simulated):
    return [SAMPLE, ICE_CARBON_SAMPLE, *simulated.values()]


@pytest.mark.parametrize("thickness", [None, 50.0])
def test_records_equal_the_programs_bit_for_bit(simulated, thickness):
    paths = sample_paths(simulated)
    options = [] if thickness is None else ["--thickness", thickness]
    expected = program_records("niox", *paths, *options)
    for path, record in zip(paths, expected):
        result = xrayutils.evaluate_niox(xrayutils.read_emsa(str(path)), thickness_nm=thickness)
        assert result.to_dict() == record, path


def test_a_selection_gives_the_programs_record():
    expected = program_records("niox", SAMPLE, "--fiori", "--mo-kl", "--efficiency",
                               "--count-rate", "--thickness", "35")[0]
    result = xrayutils.evaluate_niox(xrayutils.read_emsa(str(SAMPLE)), thickness_nm=35,
                                     evaluations=["fiori", "mo-kl", "efficiency", "count_rate"])
    assert result.to_dict() == expected
    assert result.evaluations == ["fiori", "mo_kl", "efficiency", "count_rate"]


def test_the_report_holds_the_modules_evaluations_only():
    spectrum = xrayutils.read_emsa(SAMPLE)
    both = xrayutils.evaluate_niox(spectrum, evaluations=["fiori", "detector_resolution"])
    assert both.report() == xrayutils.evaluate_niox(spectrum, evaluations="fiori").report()
    records_only = xrayutils.evaluate_niox(spectrum, evaluations=["energy_scale", "count_rate"])
    with pytest.raises(ValueError, match="none of the evaluations selected; it makes "
                                         "resolution, hole_count, .*, efficiency\\.$"):
        records_only.report()


def test_every_block_is_an_attribute_equal_to_the_record():
    result = xrayutils.evaluate_niox(xrayutils.read_emsa(SAMPLE), thickness_nm=50)
    record = result.to_dict()
    blocks = [key for key in record if key not in ("file", "name", "errors")]
    assert blocks == result.blocks()
    for key in blocks:
        assert getattr(result, key).to_dict() == record[key]
        for number, value in record[key].items():
            assert getattr(getattr(result, key), number) == value
    assert set(xrayutils._xrayutils.record_blocks()) <= set(blocks)


def test_the_report_is_the_modules(simulated):
    for path in (SAMPLE, simulated["ice-4096"]):
        expected = run_program("niox", path, "--all", "--thickness", "50")
        result = xrayutils.evaluate_niox(xrayutils.read_emsa(path), thickness_nm=50,
                                         evaluations="all")
        assert result.report() == expected


def test_an_array_gives_the_files_numbers_with_what_it_lacks_null(simulated):
    spectrum = xrayutils.read_emsa(simulated["ice-4096"])
    expected = xrayutils.evaluate_niox(spectrum, thickness_nm=50).to_dict()
    header = spectrum.metadata
    result = xrayutils.evaluate_niox(
        np.array(spectrum.counts), thickness_nm=50, offset_kev=header["offset_kev"],
        step_kev=header["step_kev"], beam_kv=header["beam_kv"],
        live_time_s=header["live_time_s"], real_time_s=header["real_time_s"],
        probe_current_na=header["probe_current_na"], x_tilt_deg=header["x_tilt_deg"],
        y_tilt_deg=header["y_tilt_deg"])
    record = result.to_dict()
    assert record["file"] is None and record["name"] is None
    assert record["spectrum"]["acquired"] is None
    expected["spectrum"]["acquired"] = None
    assert {k: v for k, v in record.items() if k not in ("file", "name")} == \
        {k: v for k, v in expected.items() if k not in ("file", "name")}


def test_an_array_without_acquisition_values_fails_the_solid_angle_as_a_file_would():
    counts = xrayutils.read_emsa(SAMPLE).counts
    result = xrayutils.evaluate_niox(counts, thickness_nm=50, offset_kev=0.0, step_kev=0.01)
    assert all(result.to_dict()["spectrum"][key] is None
               for key in ("beam_kv", "live_time_s", "probe_current_na"))
    assert "solid_angle_sr" in result.errors
    with pytest.raises(AttributeError, match="solid_angle_sr failed: " + "[A-Z]"):
        result.solid_angle_sr
    assert result.energy_resolution.fwhm_mn_ka_ev == pytest.approx(134.0, abs=0.05)


def test_a_failed_evaluation_is_named_in_errors_and_ends_the_report():
    flat = np.full(2048, 50.0)
    result = xrayutils.evaluate_niox(flat, offset_kev=0.0, step_kev=0.01,
                                     evaluations=["resolution", "fiori"])
    message = result.errors["energy_resolution"]
    assert message
    with pytest.raises(AttributeError, match="energy_resolution failed"):
        result.energy_resolution
    with pytest.raises(ValueError) as report_error:
        result.report()
    assert str(report_error.value) == message
    with pytest.raises(AttributeError, match="was not evaluated"):
        result.mo_kl_ratio
    assert "failed: energy_resolution" in repr(result)


def test_the_fit_curve_is_a_read_only_view_of_the_fitted_gaussian():
    spectrum = xrayutils.read_emsa(SAMPLE)
    result = xrayutils.evaluate_niox(spectrum, evaluations="resolution")
    curve = result.fit_curve
    assert curve.shape == (2048,) and not curve.flags.writeable
    assert np.shares_memory(curve, result.fit_curve)
    fit = result.energy_resolution
    energies = np.arange(2048) * spectrum.step_kev + spectrum.offset_kev
    gaussian = fit.peak_height_counts * np.exp(
        -0.5 * ((energies - fit.peak_position_kev) / (fit.sigma_ev / 1000)) ** 2)
    window = curve > 0
    assert 40 <= window.sum() <= 200
    np.testing.assert_allclose(curve[window], gaussian[window], rtol=1e-12)


def test_evaluations_in_threads_give_the_serial_records(simulated):
    spectra = [xrayutils.read_emsa(path) for path in sample_paths(simulated)] * 3
    serial = [xrayutils.evaluate_niox(s, thickness_nm=50).to_dict() for s in spectra]
    with ThreadPoolExecutor(4) as pool:
        threaded = list(pool.map(lambda s: xrayutils.evaluate_niox(s, thickness_nm=50), spectra))
    assert [result.to_dict() for result in threaded] == serial
