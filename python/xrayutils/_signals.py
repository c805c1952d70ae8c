"""HyperSpy signals as spectra.

A signal's energy calibration comes from its signal axis (eV or keV), its acquisition
values from the metadata tree (``Acquisition_instrument.TEM`` or ``.SEM``), in the units
HyperSpy keeps them in, which are the record's: kV, nA, degrees, seconds. HyperSpy itself
is never imported here: a signal is anything with ``axes_manager``, ``metadata`` and
``data``, so HyperSpy 1.x signals and exSpy's EDS signals are taken alike.
"""

import os

import numpy as np

# What a keV is in each unit a signal axis may be in.
_PER_KEV = {"ev": 1000.0, "kev": 1.0}
_UNDEFINED_UNITS = {"", "<undefined>", "undefined", "none"}

# Record key -> path below Acquisition_instrument.<TEM|SEM>.
_ACQUISITION_PATHS = (
    ("beam_kv", "beam_energy"),
    ("live_time_s", "Detector.EDS.live_time"),
    ("real_time_s", "Detector.EDS.real_time"),
    ("probe_current_na", "beam_current"),
    ("x_tilt_deg", "Stage.tilt_alpha"),
    ("y_tilt_deg", "Stage.tilt_beta"),
)

# EMSA/MAS keywords whose units the format fixes (s, degrees) -> record key. HyperSpy's EMSA
# reader keeps some of them in original_metadata only (YTILTSTGE in HyperSpy 1.7).
_EMSA_KEYWORDS = {
    "LIVETIME": "live_time_s",
    "REALTIME": "real_time_s",
    "XTILTSTGE": "x_tilt_deg",
    "YTILTSTGE": "y_tilt_deg",
}

RESOLUTION_PATH = "Detector.EDS.energy_resolution_MnKa"


def is_signal(obj):
    """Whether ``obj`` is a HyperSpy signal (or quacks like one)."""
    return all(hasattr(obj, name) for name in ("axes_manager", "metadata", "data"))


def _check_one_spectrum(signal):
    axes = signal.axes_manager
    if axes.navigation_dimension != 0:
        shape = tuple(axes.navigation_shape)
        raise ValueError(
            f"The signal holds a spectrum for each of {shape} navigation positions; evaluate "
            "one spectrum: s.sum() for their sum, or s.inav[...] for one position."
        )
    if axes.signal_dimension != 1:
        raise ValueError(
            f"A spectrum has one signal axis; this signal has {axes.signal_dimension}."
        )


def calibration_kev(signal):
    """(offset, step) of the signal axis in keV.

    An axis in eV or keV is converted; one without units is taken as the import takes a
    file: a channel width above 1 is in eV. Other units and non-uniform axes are refused
    with ValueError.
    """
    _check_one_spectrum(signal)
    axis = signal.axes_manager.signal_axes[0]
    if not getattr(axis, "is_uniform", True):
        raise ValueError("The signal's energy axis is not uniform; a spectrum needs channels "
                         "of one width.")
    units = str(axis.units if axis.units is not None else "").strip()
    per_kev = _PER_KEV.get(units.lower())
    if per_kev is None:
        if units.lower() not in _UNDEFINED_UNITS:
            raise ValueError(f"The signal's energy axis is in {units!r}; it must be in eV "
                             "or keV.")
        per_kev = 1000.0 if axis.scale > 1.0 else 1.0
    return axis.offset / per_kev, axis.scale / per_kev


def microscope_branch(signal):
    """"TEM" or "SEM": where the signal's metadata keeps its acquisition values, else None."""
    for branch in ("TEM", "SEM"):
        if signal.metadata.has_item(f"Acquisition_instrument.{branch}"):
            return branch
    return None


def _number(value, where):
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError(f"The signal's {where} is {value!r}, not a number.") from None


def _emsa_header_values(signal):
    """The values of _EMSA_KEYWORDS in the EMSA/MAS header kept in original_metadata."""
    original = signal.original_metadata
    if "EMSA" not in str(original.get_item("FORMAT", "")).upper():
        return {}
    values = {}
    for key, value in original.as_dictionary().items():
        keyword = key.split("-")[0].strip().upper()
        if keyword in _EMSA_KEYWORDS:
            values[_EMSA_KEYWORDS[keyword]] = _number(value, f"original_metadata.{key}")
    return values


def acquisition_values(signal):
    """The record's acquisition values of the signal; None where the signal has none.

    Values the metadata tree lacks are taken from the EMSA/MAS header that HyperSpy keeps in
    ``original_metadata`` of a signal loaded from such a file.
    """
    branch = microscope_branch(signal)
    values = dict.fromkeys(key for key, _ in _ACQUISITION_PATHS)
    if branch is not None:
        for key, path in _ACQUISITION_PATHS:
            full = f"Acquisition_instrument.{branch}.{path}"
            value = signal.metadata.get_item(full)
            if value is not None:
                values[key] = _number(value, full)
    for key, value in _emsa_header_values(signal).items():
        if values[key] is None:
            values[key] = value
    return values


def acquired(signal):
    """"YYYY-MM-DDThh:mm:ss" from General.date and General.time; None without both."""
    general = signal.metadata.General
    date, time = general.get_item("date"), general.get_item("time")
    if not date or not time:
        return None
    return f"{date}T{str(time)[:8]}"


def origin(signal):
    """(file, name): the file HyperSpy loaded the signal from and its base name, or Nones."""
    where = signal.tmp_parameters
    if not (where.has_item("folder") and where.has_item("filename")):
        return None, None
    extension = where.get_item("extension", "")
    filename = where.filename + (f".{extension}" if extension else "")
    return os.path.join(where.folder, filename), where.filename


def spectrum_values(signal):
    """The keyword arguments of ``_spectrum_from_values`` for the signal."""
    offset_kev, step_kev = calibration_kev(signal)
    file, name = origin(signal)
    title = signal.metadata.General.get_item("title") or None
    return dict(
        counts=np.asarray(signal.data, dtype=np.float64),
        offset_kev=offset_kev,
        step_kev=step_kev,
        acquired=acquired(signal),
        title=title,
        file=file,
        name=name,
        **acquisition_values(signal),
    )


def _resolution_branch(signal):
    branch = microscope_branch(signal)
    if branch is not None:
        return branch
    return "SEM" if "SEM" in str(signal.metadata.get_item("Signal.signal_type", "")) else "TEM"


def resolution_ev(signal):
    """The signal's energy_resolution_MnKa (eV), or None."""
    value = signal.metadata.get_item(
        f"Acquisition_instrument.{_resolution_branch(signal)}.{RESOLUTION_PATH}")
    return None if value is None else _number(value, "energy_resolution_MnKa")


def set_resolution_ev(signal, fwhm_ev):
    """Writes the FWHM at Mn Ka where HyperSpy's EDS quantification reads it."""
    signal.metadata.set_item(
        f"Acquisition_instrument.{_resolution_branch(signal)}.{RESOLUTION_PATH}",
        float(fwhm_ev))


def with_data(signal, data, operation):
    """A new signal with the axes and metadata of ``signal``, holding ``data``, its title
    followed by the operation in brackets, as the module names a filtered image."""
    result = signal.deepcopy()
    result.data = data
    title = result.metadata.General.get_item("title") or ""
    result.metadata.General.title = f"{title} ({operation})".strip()
    return result
