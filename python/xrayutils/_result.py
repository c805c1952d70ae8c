"""The outcome of evaluate_niox: the record of `xrayutils niox --json` with an attribute per
block, and the module's report."""

from . import _xrayutils

# The measured FWHM at Mn Ka in the record: the Ni Ka doublet fit. update_metadata writes it,
# and a result's repr shows it first.
RESOLUTION_KEY = ("detector_resolution", "fwhm_mn_ka_ev")


class RecordBlock:
    """One block of a record, its numbers by key: ``block.fwhm_mn_ka_ev`` or
    ``block["fwhm_mn_ka_ev"]``; ``to_dict()`` gives them as a new dict.

    A number that is not finite is None, as in the JSON record.
    """

    __slots__ = ("_key", "_values")

    def __init__(self, key, values):
        self._key = key
        self._values = values

    @property
    def key(self):
        """The block's key in the record ("energy_resolution", "fiori_pb", ...)."""
        return self._key

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            return self._values[name]
        except KeyError:
            raise AttributeError(f"{self._key} has no {name!r}; it has "
                                 f"{', '.join(self._values)}") from None

    def __getitem__(self, name):
        return self._values[name]

    def __iter__(self):
        return iter(self._values)

    def __len__(self):
        return len(self._values)

    def __contains__(self, name):
        return name in self._values

    def keys(self):
        """The keys of the block's numbers, in record order."""
        return self._values.keys()

    def items(self):
        """(key, number) pairs, in record order."""
        return self._values.items()

    def to_dict(self):
        """The block's numbers as a new dict, in record order."""
        return dict(self._values)

    def __dir__(self):
        return sorted(set(object.__dir__(self)) | set(self._values))

    def __repr__(self):
        numbers = ", ".join(f"{key}={_short(value)}" for key, value in self._values.items())
        return f"{self._key}({numbers})"


def _short(value):
    return f"{value:.6g}" if isinstance(value, float) else repr(value)


class NiOxResult:
    """The NiOx evaluations of one spectrum.

    Every block of the record is an attribute (:class:`RecordBlock`):
    ``result.energy_resolution.fwhm_mn_ka_ev``, ``result.fiori_pb.value``,
    ``result.spectrum.live_time_s``, and each block the record library adds. A block whose
    evaluation failed, or that was not selected, raises AttributeError saying which; the
    messages of the failures are in ``errors``.

    Attributes
    ----------
    file, name : str or None
        As in the record: the file the spectrum came from and its base name.
    errors : dict
        Block key -> message of each evaluation that failed.
    evaluations : list of str
        The evaluations that were selected.
    fit_curve : numpy.ndarray or None
        The fitted Gaussian of the energy resolution per channel (0 outside the fit window),
        a read-only view; None when the energy resolution was not measured.
    """

    __slots__ = ("_evaluation", "_record")

    def __init__(self, evaluation):
        self._evaluation = evaluation
        self._record = None

    def _cached_record(self):
        if self._record is None:
            self._record = self._evaluation.record()
        return self._record

    def to_dict(self):
        """The record `xrayutils niox FILE --json` writes for the spectrum, as a new dict.

        Numbers are unrounded; a number that is not finite, and a header value the spectrum
        does not carry, is None. A block whose evaluation failed is left out and its message
        is under "errors"; one not selected is left out.
        """
        return self._evaluation.record()

    def report(self):
        """The module's text report of the selected evaluations, as Zor_NiOx returns it.

        It holds the module's seven evaluations only (the detector resolution, energy scale
        and count rate are the records'). Raises ValueError with the evaluation's message
        when one of them failed, as the module does (the solid angle and the efficiencies
        print theirs in the report), and when none of the seven was selected.
        """
        return self._evaluation.report()

    @property
    def file(self):
        """The record's "file": where the spectrum came from, or None."""
        return self._cached_record()["file"]

    @property
    def name(self):
        """The record's "name": the file's base name, or None."""
        return self._cached_record()["name"]

    @property
    def errors(self):
        """Block key -> message of each evaluation that failed, as a new dict."""
        return dict(self._cached_record()["errors"])

    @property
    def evaluations(self):
        """The names of the evaluations that were selected."""
        return self._evaluation.evaluations

    @property
    def fit_curve(self):
        """The fitted Gaussian per channel (a read-only view), or None."""
        return self._evaluation.fit_curve

    def blocks(self):
        """The keys of the record's blocks this result has, in record order."""
        return [key for key, value in self._cached_record().items()
                if isinstance(value, dict) and key != "errors"]

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        record = self._cached_record()
        value = record.get(name)
        if isinstance(value, dict) and name != "errors":
            return RecordBlock(name, value)
        if name in record["errors"]:
            raise AttributeError(f"{name} failed: {record['errors'][name]}")
        if name in _xrayutils.record_blocks():
            raise AttributeError(f"{name} was not evaluated (evaluations: "
                                 f"{', '.join(self.evaluations)})")
        raise AttributeError(f"'NiOxResult' object has no attribute {name!r}")

    def __dir__(self):
        return sorted(set(object.__dir__(self)) | set(self.blocks()))

    def __repr__(self):
        record = self._cached_record()
        parts = [_headline(record)] if _headline(record) else []
        evaluated = len(self.blocks()) - 1  # all but "spectrum"
        parts.append(f"{evaluated} evaluation block{'' if evaluated == 1 else 's'}")
        failed = list(record["errors"])
        parts.append(f"failed: {', '.join(failed)}" if failed else "none failed")
        name = f"{record['name']!r}: " if record["name"] is not None else ""
        return f"<NiOxResult {name}{'; '.join(parts)}>"


def _headline(record):
    """The measured resolution, else the first headline figure, else the first figure the
    record has, as people read it: "Mn Kα FWHM (doublet fit, ...) 128.5 eV"."""
    figures = sorted(_xrayutils.record_figures(),
                     key=lambda f: ((f["block"], f["key"]) != RESOLUTION_KEY, not f["headline"]))
    for figure in figures:
        block = record.get(figure["block"])
        if isinstance(block, dict) and block.get(figure["key"]) is not None:
            value = f"{block[figure['key']]:.{figure['decimals']}f}"
            return " ".join(part for part in (figure["label"], value, figure["unit"]) if part)
    return ""
