"""HyperSpy spectra: the calibration from the signal axis, the acquisition values from the
metadata tree, the record of the file they were loaded from, and the write-back of the
measured resolution."""

import numpy as np
import pytest

import xrayutils
from conftest import SAMPLE, assert_records_close, program_records

RESOLUTION = "Acquisition_instrument.{}.Detector.EDS.energy_resolution_MnKa"
needs_detector_resolution = pytest.mark.skipif(
    "detector_resolution" not in xrayutils._xrayutils.record_blocks(),
    reason="the record library has no detector_resolution block yet")


def program_record(path, thickness=50):
    return program_records("niox", path, "--thickness", thickness)[0]


def test_a_signal_loaded_from_emsa_gives_the_files_record(hs, simulated):
    for path in (SAMPLE, simulated["ice-4096"], simulated["doublets"]):
        signal = hs.load(str(path))
        result = xrayutils.evaluate_niox(signal, thickness_nm=50)
        assert_records_close(result.to_dict(), program_record(path))


def test_a_signal_saved_as_hspy_gives_the_same_record(hs, simulated, tmp_path):
    path = simulated["ice-4096"]
    hs.load(str(path)).save(tmp_path / "ice-4096.hspy")
    result = xrayutils.evaluate_niox(hs.load(tmp_path / "ice-4096.hspy"), thickness_nm=50)
    expected = program_record(path)
    expected["file"] = str(tmp_path / "ice-4096.hspy")
    assert_records_close(result.to_dict(), expected)


@pytest.mark.parametrize("units, per_kev", [("keV", 1.0), ("eV", 1000.0), ("", 1000.0)])
def test_the_axis_may_be_in_ev_or_kev(hs, units, per_kev):
    signal = hs.load(str(SAMPLE))
    axis = signal.axes_manager.signal_axes[0]
    axis.units, axis.scale, axis.offset = units, 0.01 * per_kev, -0.2 * per_kev
    spectrum = xrayutils.Spectrum.from_signal(signal)
    assert spectrum.step_kev == np.float32(0.01) and spectrum.offset_kev == np.float32(-0.2)
    assert spectrum.metadata["step_kev"] == pytest.approx(0.01, rel=1e-15)


def test_an_axis_converted_by_hyperspy_to_kev_gives_the_same_record(hs):
    signal = hs.load(str(SAMPLE))
    signal.axes_manager.signal_axes[0].convert_to_units("keV")
    assert signal.axes_manager.signal_axes[0].units == "keV"
    result = xrayutils.evaluate_niox(signal, thickness_nm=50)
    assert_records_close(result.to_dict(), program_record(SAMPLE))


def test_an_axis_in_other_units_is_refused(hs):
    signal = hs.load(str(SAMPLE))
    signal.axes_manager.signal_axes[0].units = "nm"
    with pytest.raises(ValueError, match="'nm'; it must be in eV or keV"):
        xrayutils.evaluate_niox(signal)


def test_a_spectrum_image_is_refused_with_the_way_to_one_spectrum(hs):
    stack = hs.stack([hs.load(str(SAMPLE))] * 3)
    with pytest.raises(ValueError, match=r"\(3,\) navigation positions.*s\.sum\(\)"):
        xrayutils.evaluate_niox(stack)
    summed = xrayutils.evaluate_niox(stack.sum(), evaluations="fiori")
    single = xrayutils.evaluate_niox(hs.load(str(SAMPLE)), evaluations="fiori")
    assert summed.fiori_pb.value == pytest.approx(single.fiori_pb.value, rel=1e-6)


def sem_signal(hs, counts):
    signal = hs.signals.Signal1D(np.array(counts))
    axis = signal.axes_manager.signal_axes[0]
    axis.units, axis.scale, axis.offset = "eV", 10.0, 0.0
    values = {"beam_energy": 200.0, "beam_current": 1.0, "Stage.tilt_alpha": 0.0,
              "Stage.tilt_beta": 0.0, "Detector.EDS.live_time": 1000.0,
              "Detector.EDS.real_time": 1100.0}
    for path, value in values.items():
        signal.metadata.set_item(f"Acquisition_instrument.SEM.{path}", value)
    signal.metadata.General.title = "made in memory"
    return signal


def test_the_sem_branch_and_a_signal_without_a_file(hs):
    spectrum = xrayutils.read_emsa(SAMPLE)
    signal = sem_signal(hs, spectrum.counts)
    record = xrayutils.evaluate_niox(signal, thickness_nm=50).to_dict()
    expected = xrayutils.evaluate_niox(spectrum, thickness_nm=50).to_dict()
    assert record["file"] is None and record["name"] is None
    assert record["spectrum"] == {**expected["spectrum"], "acquired": None}
    assert {k: v for k, v in record.items() if k not in ("file", "name", "spectrum")} == \
        {k: v for k, v in expected.items() if k not in ("file", "name", "spectrum")}
    report = xrayutils.evaluate_niox(signal, evaluations="fiori").report()
    assert "File name:        made in memory" in report


@pytest.mark.parametrize("branch, signal_type", [("TEM", "EDS_TEM"), ("SEM", "EDS_SEM")])
def test_update_metadata_writes_the_records_value_to_the_signals_branch(hs, monkeypatch, branch,
                                                                        signal_type):
    # The write-back itself, with a number every record of the sample has.
    monkeypatch.setattr(xrayutils, "RESOLUTION_KEY", ("energy_resolution", "fwhm_mn_ka_ev"))
    signal = hs.load(str(SAMPLE)) if branch == "TEM" else sem_signal(
        hs, xrayutils.read_emsa(SAMPLE).counts)
    signal.set_signal_type(signal_type)
    assert signal.metadata.get_item(RESOLUTION.format(branch)) == 130.0  # HyperSpy's default
    result = xrayutils.evaluate_niox(signal, update_metadata=True)
    assert signal.metadata.get_item(RESOLUTION.format(branch)) == \
        result.energy_resolution.fwhm_mn_ka_ev
    assert not signal.metadata.has_item(RESOLUTION.format("SEM" if branch == "TEM" else "TEM"))


@needs_detector_resolution
def test_update_metadata_writes_the_fwhm_of_the_doublet_fit(hs):
    signal = hs.load(str(SAMPLE))
    result = xrayutils.evaluate_niox(signal, update_metadata=True)
    measured = signal.metadata.get_item(RESOLUTION.format("TEM"))
    assert measured == result.detector_resolution.fwhm_mn_ka_ev
    assert 125 < measured < 145
    assert f"(doublet fit, ISO 15632 style) {measured:.1f} eV;" in repr(result)


def test_update_metadata_without_a_measured_resolution_leaves_the_metadata(hs):
    signal = sem_signal(hs, np.full(2048, 50.0))
    signal.metadata.set_item(RESOLUTION.format("SEM"), 131.0)
    with pytest.raises(ValueError, match="energy_resolution_MnKa was not updated: "):
        xrayutils.evaluate_niox(signal, update_metadata=True)
    assert signal.metadata.get_item(RESOLUTION.format("SEM")) == 131.0


def test_update_metadata_needs_a_signal():
    with pytest.raises(ValueError, match="not a signal"):
        xrayutils.evaluate_niox(xrayutils.read_emsa(SAMPLE), update_metadata=True)
