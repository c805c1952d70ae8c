"""Spectra: read from EMSA/MAS files, made from numpy arrays or HyperSpy signals, and the
one rule by which every function of the package takes them."""

import os

import numpy as np

from . import _signals, _xrayutils

# The keyword arguments that describe a numpy array, in the record's units.
ARRAY_VALUES = (
    "offset_kev",
    "step_kev",
    "beam_kv",
    "live_time_s",
    "real_time_s",
    "probe_current_na",
    "x_tilt_deg",
    "y_tilt_deg",
)


class Spectrum:
    """An EDS spectrum as the module's evaluations see it.

    Made by :func:`read_emsa`, :meth:`from_array` or :meth:`from_signal`. The channels and the
    energy calibration are narrowed to 4-byte reals, as the DigitalMicrograph module holds an
    imported spectrum, so every evaluation of a Spectrum gives the numbers the module and the
    ``xrayutils`` program give. A Spectrum does not change.

    Attributes
    ----------
    counts : numpy.ndarray
        The channels as float64, a read-only view of the Spectrum's own values (no copy).
    offset_kev, step_kev : float
        Energy of channel 0 and channel width in keV, as evaluated (4-byte reals).
    metadata : dict
        The header values in the record's units: ``channels``, ``offset_kev``, ``step_kev``
        (as the file gives them), ``beam_kv``, ``live_time_s``, ``real_time_s``,
        ``probe_current_na``, ``x_tilt_deg``, ``y_tilt_deg``, ``acquired`` (ISO 8601), then
        ``title``, ``owner``, ``signal_type`` and ``comments``; None for what is not given.
    file, name : str or None
        The path the spectrum was read from and its base name (without folders and extension).
    """

    __slots__ = ("_core",)

    def __init__(self, core):
        if not isinstance(core, _xrayutils._Spectrum):
            raise TypeError("make a Spectrum with xrayutils.read_emsa, Spectrum.from_array or "
                            "Spectrum.from_signal")
        self._core = core

    @classmethod
    def from_array(cls, counts, *, offset_kev, step_kev, beam_kv=None, live_time_s=None,
                   real_time_s=None, probe_current_na=None, x_tilt_deg=None, y_tilt_deg=None):
        """A Spectrum of a 1-D array of counts with its calibration in keV.

        The acquisition values are those of an EMSA/MAS header (kV, s, nA, degrees); one
        not given is null in the records, as a header line a file lacks. The solid angle and
        the efficiencies need all of them. Raises ValueError for an array that is not 1-D real
        numbers, no channels, or a calibration that is not finite or has a zero width.
        """
        return cls(_array_core(counts, dict(
            offset_kev=offset_kev, step_kev=step_kev, beam_kv=beam_kv,
            live_time_s=live_time_s, real_time_s=real_time_s,
            probe_current_na=probe_current_na, x_tilt_deg=x_tilt_deg,
            y_tilt_deg=y_tilt_deg)))

    @classmethod
    def from_signal(cls, signal):
        """A Spectrum of a HyperSpy spectrum (``Signal1D``, ``EDSTEMSpectrum``, ...).

        The calibration comes from the signal axis (eV or keV), the acquisition values from
        ``metadata.Acquisition_instrument.TEM`` (or ``.SEM``): ``beam_energy``,
        ``beam_current``, ``Stage.tilt_alpha``, ``Stage.tilt_beta``,
        ``Detector.EDS.live_time``, ``Detector.EDS.real_time``; values it lacks from the
        EMSA/MAS header kept in ``original_metadata``. ``file`` and ``name`` are the file
        HyperSpy loaded it from. Raises ValueError for a signal with navigation dimensions
        (evaluate ``s.sum()`` or ``s.inav[...]``) or an axis in other units.
        """
        return cls(_signal_core(signal))

    @property
    def counts(self):
        """The channels as float64 (4-byte values), a read-only view: no copy is made."""
        return self._core.counts

    @property
    def offset_kev(self):
        """The energy of channel 0 in keV, as evaluated (a 4-byte real)."""
        return self._core.offset_kev

    @property
    def step_kev(self):
        """The channel width in keV, as evaluated (a 4-byte real)."""
        return self._core.step_kev

    @property
    def metadata(self):
        """The header values in the record's units, as a new dict (see the class)."""
        return self._core.metadata()

    @property
    def file(self):
        """The path the spectrum was read from, or None."""
        return self._core.file

    @property
    def name(self):
        """The file's base name (no folders, no extension), or None."""
        return self._core.name

    def __len__(self):
        return len(self._core)

    def __repr__(self):
        name = f"{self.name!r}: " if self.name is not None else ""
        return (f"<Spectrum {name}{len(self)} channels, {self.offset_kev:g} keV + "
                f"{self.step_kev:g} keV per channel>")


def read_emsa(path):
    """Reads an EMSA/MAS spectrum file as the module imports it.

    Parameters
    ----------
    path : str or os.PathLike

    Returns
    -------
    Spectrum
        Its channels and calibration narrowed to 4-byte reals, its header values in the
        units the import normalises them to (energies in keV, beam voltage in kV, probe
        current in nA).

    Raises
    ------
    FileNotFoundError, IsADirectoryError, PermissionError
        When there is no file to read, with the program's message.
    ValueError
        When the file holds no spectrum (no SPECTRUM line, no channels, empty).
    """
    return Spectrum(_xrayutils._read_emsa(os.fspath(path)))


def _array_core(counts, values):
    array = np.asarray(counts)
    if array.dtype.kind not in "biuf":
        raise ValueError(f"The counts must be real numbers, not {array.dtype}.")
    if array.ndim != 1:
        raise ValueError(f"A spectrum's counts are 1-D; this array has shape {array.shape}.")
    if values.get("offset_kev") is None or values.get("step_kev") is None:
        raise ValueError("An array of counts needs its energy calibration: offset_kev= and "
                         "step_kev=.")
    return _xrayutils._spectrum_from_values(array, **values)


def _signal_core(signal):
    return _xrayutils._spectrum_from_values(**_signals.spectrum_values(signal))


def core_of(spectrum, values=None):
    """The compiled spectrum behind any spectrum the package takes.

    ``spectrum`` is a Spectrum, a HyperSpy signal or a 1-D array; ``values`` are the keyword
    arguments of ARRAY_VALUES, which only an array may come with.
    """
    given = {key: value for key, value in (values or {}).items() if value is not None}
    if isinstance(spectrum, Spectrum):
        _refuse_values(given, "a Spectrum")
        return spectrum._core
    if _signals.is_signal(spectrum):
        _refuse_values(given, "a HyperSpy signal")
        return _signal_core(spectrum)
    if isinstance(spectrum, (np.ndarray, list, tuple)):
        return _array_core(spectrum, given)
    raise TypeError("expected a Spectrum, a HyperSpy signal or a 1-D array of counts, not "
                    f"{type(spectrum).__name__}")


def _refuse_values(given, what):
    if given:
        names = ", ".join(sorted(given))
        raise ValueError(f"{names}: such values describe an array of counts; {what} carries "
                         "its own.")
