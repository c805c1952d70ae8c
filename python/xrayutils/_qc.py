"""Read-only access to the detector-QC history of `xrayutils qc`."""

import os

from . import _xrayutils


class QcHistory:
    """A detector-QC history (the SQLite file of `xrayutils qc`), opened for reading.

    Nothing is ever written to the file, not even beside it; a history another process is
    adding to can be read at the same time. Use it as a context manager, or call close().

    Parameters
    ----------
    path : str or os.PathLike
        The database, as given to `xrayutils qc --db`.

    Raises
    ------
    FileNotFoundError, IsADirectoryError, PermissionError
        When there is no file to read at ``path``.
    ValueError
        When the file is not a QC history (another SQLite database, a damaged one, one of a
        newer xrayutils), with the program's message.
    """

    def __init__(self, path):
        self.path = os.fspath(path)
        self._history = _xrayutils._QcHistory(self.path)

    def detectors(self):
        """The names of the history's detectors, in order of name."""
        return self._history.detectors()

    def entries(self, detector):
        """The detector's entries in acquisition order, each a dict as `xrayutils qc list
        --detector NAME --json` prints it: the niox record with "id", "detector",
        "acquired", "culled", "reference", "note", "recorded", "program_version" and
        "contamination" (the entry's ice and carbon layers less the reference entry's; None
        for the reference itself and while the detector has none).

        Raises ValueError for a detector the history does not have.
        """
        return self._history.entries(detector)

    def to_dataframe(self, detector):
        """The detector's entries as a pandas DataFrame indexed by entry id: one column per
        number by its dotted name ("energy_resolution.fwhm_mn_ka_ev",
        "contamination.ice_nm.value", ...), "acquired" as a datetime. Needs pandas
        (Debian: python3-pandas)."""
        try:
            import pandas
        except ImportError as e:
            raise ImportError("QcHistory.to_dataframe needs pandas (Debian: python3-pandas)"
                              ) from e
        frame = pandas.json_normalize(self.entries(detector), sep=".")
        if frame.empty:
            return frame
        frame["acquired"] = pandas.to_datetime(frame["acquired"])
        return frame.set_index("id")

    def close(self):
        """Closes the database; the history cannot be read afterwards."""
        self._history.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        return f"QcHistory({self.path!r})"
