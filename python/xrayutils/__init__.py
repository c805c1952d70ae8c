"""xrayutils: NiOx test-specimen evaluations of EDS spectra, for Python and HyperSpy.

The evaluations, records, filters and QC history of the ``xrayutils`` program and the
DigitalMicrograph module ZorXrayUtils, for EMSA/MAS files, HyperSpy spectra (``Signal1D``,
``EDSTEMSpectrum``, ``EDSSEMSpectrum``, exSpy's EDS signals) and numpy arrays::

    import hyperspy.api as hs
    import xrayutils

    s = hs.load("NiOx.msa")
    r = xrayutils.evaluate_niox(s, thickness_nm=50, update_metadata=True)
    r.energy_resolution.fwhm_mn_ka_ev
    print(r.report())

Every spectrum is evaluated as the module evaluates an imported one: channels and energy
calibration narrowed to 4-byte reals, energies in keV. Bad input raises ValueError (files
that cannot be opened an OSError) with the program's message.
"""

from . import _inputs, _signals, _xrayutils
from ._inputs import Spectrum, read_emsa
from ._qc import QcHistory
from ._result import RESOLUTION_KEY, NiOxResult, RecordBlock

__version__ = _xrayutils.__version__

__all__ = [
    "NiOxResult",
    "QcHistory",
    "RecordBlock",
    "Spectrum",
    "contamination",
    "evaluate_niox",
    "read_emsa",
    "spectrum_filter",
]

FILTER_NAMES = ("first-derivative", "second-derivative", "fixed-tophat", "variable-tophat")


def evaluate_niox(spectrum, *, thickness_nm=None, evaluations=None, update_metadata=False,
                  offset_kev=None, step_kev=None, beam_kv=None, live_time_s=None,
                  real_time_s=None, probe_current_na=None, x_tilt_deg=None, y_tilt_deg=None):
    """Evaluates a spectrum of the NiOx thin test specimen, as `xrayutils niox --json` does.

    Parameters
    ----------
    spectrum : Spectrum, HyperSpy signal or 1-D array
        A :class:`Spectrum` (:func:`read_emsa`); a HyperSpy spectrum without navigation
        dimensions (see :meth:`Spectrum.from_signal` for what is read from it; a spectrum
        image is refused: evaluate ``s.sum()`` or ``s.inav[...]``); or an array of counts
        with the keyword arguments ``offset_kev`` and ``step_kev`` (keV) and, as far as
        known, ``beam_kv``, ``live_time_s``, ``real_time_s``, ``probe_current_na``,
        ``x_tilt_deg``, ``y_tilt_deg``.
    thickness_nm : float, optional
        The NiOx film thickness, which the solid angle and the efficiencies need.
    evaluations : str or list of str, optional
        Which to run, named as the program's flags: the module's "resolution", "hole_count",
        "fiori", "total_pb", "mo_kl", "solid_angle", "efficiency", and the records'
        "detector_resolution" (the Ni Kα doublet fit), "energy_scale", "count_rate"; or
        "all". By default every one, the solid angle and the efficiencies only with
        ``thickness_nm``.
    update_metadata : bool
        For a HyperSpy signal: write the FWHM at Mn Kα measured by the Ni Kα doublet fit (the
        record's ``detector_resolution.fwhm_mn_ka_ev``) to
        ``Acquisition_instrument.<TEM|SEM>.Detector.EDS.energy_resolution_MnKa``, where
        HyperSpy's EDS quantification reads it.

    Returns
    -------
    NiOxResult
        ``to_dict()`` equals the program's record for the same spectrum; every block is an
        attribute.

    Raises
    ------
    ValueError
        For a spectrum that cannot be evaluated as given, an unknown evaluation, the solid
        angle or efficiencies without ``thickness_nm``, ``update_metadata`` without a signal
        or without a measured resolution (the metadata is then left as it was).
    """
    values = dict(offset_kev=offset_kev, step_kev=step_kev, beam_kv=beam_kv,
                  live_time_s=live_time_s, real_time_s=real_time_s,
                  probe_current_na=probe_current_na, x_tilt_deg=x_tilt_deg,
                  y_tilt_deg=y_tilt_deg)
    if update_metadata and not _signals.is_signal(spectrum):
        raise ValueError("update_metadata=True writes to a HyperSpy signal's metadata; the "
                         "spectrum given is not a signal.")
    core = _inputs.core_of(spectrum, values)
    thickness = None if thickness_nm is None else float(thickness_nm)
    result = NiOxResult(_xrayutils._evaluate(core, _evaluation_names(evaluations), thickness))
    if update_metadata:
        _signals.set_resolution_ev(spectrum, _measured_resolution(result))
    return result


def _evaluation_names(evaluations):
    if evaluations is None:
        return None
    if isinstance(evaluations, str):
        evaluations = [evaluations]
    return [str(name).strip().lower().replace("-", "_") for name in evaluations]


def _measured_resolution(result):
    block, key = RESOLUTION_KEY
    record = result._cached_record()
    value = record.get(block, {}).get(key)
    if value is None:
        why = record["errors"].get(block, f"the record has no {block}.{key}")
        raise ValueError(f"energy_resolution_MnKa was not updated: {why}")
    return value


def contamination(reference, spectrum):
    """The ice and carbon layers of ``spectrum`` less those of ``reference``.

    As `xrayutils icec REFERENCE FILE --json` gives them: ``{"reference", "file",
    "ice_nm": {"value", "error_1sigma", "error_2sigma", "error_3sigma"}, "carbon_nm":
    {...}}`` in nm, positive when ``spectrum`` carries more ice or carbon than the reference.
    A number whose counts do not allow it is None. Both are a :class:`Spectrum` or a
    HyperSpy signal ("reference" and "file" are their files, or None); an array needs
    :meth:`Spectrum.from_array` first.
    """
    return _xrayutils._contamination(_inputs.core_of(reference), _inputs.core_of(spectrum))


def spectrum_filter(spectrum, kind, resolution_ev=None, *, offset_kev=None, step_kev=None):
    """Filters a spectrum with one of the module's four filters (Zor_SpectrumFilter).

    Parameters
    ----------
    spectrum : Spectrum, HyperSpy signal or 1-D array
        An array needs ``offset_kev`` and ``step_kev``.
    kind : int or str
        1 "first-derivative", 2 "second-derivative", 3 "fixed-tophat", 4 "variable-tophat".
    resolution_ev : float, optional
        The detector's FWHM at Mn Kα in eV, which the top-hats need; for a signal it defaults
        to the metadata's ``energy_resolution_MnKa``.

    Returns
    -------
    numpy.ndarray or signal
        The filtered channels (float64, computed from the channels as 4-byte reals); for a
        signal a new signal with its axes and metadata, titled as the module titles a
        filtered image: "<title> (first derivative)".

    Raises
    ------
    ValueError
        For an unknown filter, a top-hat without a positive resolution, a spectrum too short
        for the filter or a calibration the filter cannot use.
    """
    filter_type = _filter_type(kind)
    core = _inputs.core_of(spectrum, dict(offset_kev=offset_kev, step_kev=step_kev))
    signal = _signals.is_signal(spectrum)
    if resolution_ev is None and signal:
        resolution_ev = _signals.resolution_ev(spectrum)
    filtered = _xrayutils._filter(core, filter_type, resolution_ev)
    if signal:
        return _signals.with_data(spectrum, filtered, _xrayutils.filter_name(filter_type))
    return filtered


def _filter_type(kind):
    if isinstance(kind, str):
        name = kind.strip().lower().replace("_", "-").replace(" ", "-")
        if name in FILTER_NAMES:
            return FILTER_NAMES.index(name) + 1
    elif isinstance(kind, int) and not isinstance(kind, bool) and 1 <= kind <= 4:
        return kind
    raise ValueError(f"unknown filter {kind!r}; the filters are 1-4 or "
                     f"{', '.join(FILTER_NAMES)}")
