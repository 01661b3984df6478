"""The regional archaeomagnetic field model ARVEN.MA.3 over Europe, from Python.

The numbers are those of the programs ``gridrun`` and ``arven``: the package
calls the same C++ routines.

Conventions
-----------
* Sites are geodetic (WGS84) latitude and longitude in degrees, height 0, and
  must lie within 40 degrees of the cap pole (45 N, 8 E).
* Epochs are years AD from 0 to 1900.
* ``dec`` is the true declination, degrees east of north in (-180, 180];
  ``inc`` the inclination in degrees, positive downwards; ``edec`` and
  ``einc`` their 95 % errors in degrees; ``north``, ``east``, ``down`` the
  physical field components in nT.  (The coefficient files describe the
  negated field; these are the physical values.)
* The grid report (:meth:`Model.grid`) keeps the report's own conventions.

Errors are raised as exceptions with the programs' one-line messages:
``ValueError`` for arguments out of range (including NaN) and
:class:`ModelFileError`, an ``OSError``, for coefficient files.  Nothing is
printed and nothing ends the interpreter.  The computations release the
interpreter's lock, so threads evaluating at once run in parallel.

Example
-------
>>> import arven
>>> model = arven.Model()
>>> paris = model.curve(48.85, 2.35)
>>> dating = arven.date(model, 48.85, 2.35, dec=10.0, inc=62.0, a95=2.5)
>>> dating.intervals   # doctest: +SKIP
"""

from __future__ import annotations

import functools
import os
from importlib import resources
from typing import Any, Dict, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _arven
from ._arven import ModelFileError

ModelFileError.__module__ = __name__

__all__ = ["Model", "Field", "Grid", "Dating", "date", "ModelFileError", "__version__"]

try:
    from importlib.metadata import version as _distribution_version

    __version__ = _distribution_version("arven")
except Exception:  # not installed as a distribution (e.g. run from a build tree)
    __version__ = "unknown"

PathLike = Union[str, "os.PathLike[str]"]

_BUNDLED_NAME = "ARV_coeff_00.inp"
_FIELD_NAMES = ("dec", "inc", "edec", "einc", "north", "east", "down")
_GRID_NAMES = ("lat", "lon", "dec", "inc", "edec", "einc")


def _bundled_path() -> str:
    """Path of the demonstration coefficient file installed with the package."""
    return str(resources.files(__name__).joinpath("data", _BUNDLED_NAME))


class _Columns:
    """Named numpy columns of one result, convertible to a pandas DataFrame."""

    _names: Tuple[str, ...] = ()

    def as_dict(self) -> Dict[str, Any]:
        """The columns by name, in order (a dict of arrays, or of floats for
        a scalar result)."""
        return {name: getattr(self, name) for name in self._names}

    def to_dataframe(self) -> Any:
        """The columns as a pandas DataFrame (needs pandas; a scalar result
        gives one row)."""
        import pandas  # imported here so that pandas stays optional

        columns = {name: np.ravel(value) for name, value in self.as_dict().items()}
        return pandas.DataFrame(columns)

    def __repr__(self) -> str:
        shape = np.shape(getattr(self, self._names[-1]))
        return f"<arven.{type(self).__name__} {', '.join(self._names)}; shape {shape}>"


class Field(_Columns):
    """The field at points or over epochs; every attribute has the broadcast
    shape of the call's arguments (floats when all were scalars).

    Attributes
    ----------
    dec : true declination, degrees east of north, in (-180, 180]
    inc : inclination, degrees, positive downwards
    edec, einc : 95 % errors of dec and inc, degrees
    north, east, down : physical field components, nT
    epochs : the epochs of a curve, years AD (only for :meth:`Model.curve`)
    """

    _names = _FIELD_NAMES

    def __init__(self, columns: Tuple[np.ndarray, ...], shape: Tuple[int, ...],
                 epochs: Optional[np.ndarray] = None) -> None:
        for name, column in zip(_FIELD_NAMES, columns):
            value = column.reshape(shape)
            setattr(self, name, float(value) if shape == () else value)
        if epochs is not None:
            self.epochs = epochs
            self._names = ("epochs",) + _FIELD_NAMES

    dec: Any
    inc: Any
    edec: Any
    einc: Any
    north: Any
    east: Any
    down: Any


class Grid(_Columns):
    """The grid report's 1,196 nodes at one epoch, in report order (longitude
    -15 to 30 E outer, latitude 35 to 60 N inner, whole degrees).

    Attributes
    ----------
    epoch : years AD
    lat, lon : the nodes as evaluated, degrees (45 N is evaluated at 45.001
        and 8 E at 8.001, as in the report)
    dec : declination, degrees, the report's one-argument arctangent, in (-90, 90)
    inc : inclination, degrees, positive downwards
    edec, einc : 95 % errors of dec and inc, degrees
    """

    _names = _GRID_NAMES

    def __init__(self, epoch: float, columns: Tuple[np.ndarray, ...]) -> None:
        self.epoch = epoch
        for name, column in zip(_GRID_NAMES, columns):
            setattr(self, name, column)

    lat: np.ndarray
    lon: np.ndarray
    dec: np.ndarray
    inc: np.ndarray
    edec: np.ndarray
    einc: np.ndarray


class Dating:
    """The archaeomagnetic dating of one measured direction, as ``arven date``
    computes it.

    Attributes
    ----------
    epochs : years AD
    p_dec, p_inc : densities of the declination and of the inclination alone,
        per year, each of unit area over the epochs
    p : the combined density, per year, unit area
    intervals : the combined 95 % highest-density intervals, (from, to) pairs
        of epochs in time order (empty when no epoch is compatible)
    intervals_dec, intervals_inc : the same for each component
    summary : the summary ``arven date`` prints, lines ending in a newline
    """

    def __init__(self, result: Dict[str, Any]) -> None:
        self.epochs: np.ndarray = result["epochs"]
        self.p_dec: np.ndarray = result["p_dec"]
        self.p_inc: np.ndarray = result["p_inc"]
        self.p: np.ndarray = result["p"]
        self.intervals: List[Tuple[float, float]] = list(result["intervals"])
        self.intervals_dec: List[Tuple[float, float]] = list(result["intervals_dec"])
        self.intervals_inc: List[Tuple[float, float]] = list(result["intervals_inc"])
        self.summary: str = result["summary"]

    def to_dataframe(self) -> Any:
        """epochs, p_dec, p_inc and p as a pandas DataFrame (needs pandas)."""
        import pandas

        return pandas.DataFrame({"epochs": self.epochs, "p_dec": self.p_dec, "p_inc": self.p_inc, "p": self.p})

    def __str__(self) -> str:
        return self.summary

    def __repr__(self) -> str:
        return f"<arven.Dating intervals {self.intervals}>"


def _as_float_array(value: npt.ArrayLike, name: str) -> np.ndarray:
    try:
        return np.asarray(value, dtype=np.float64)
    except (TypeError, ValueError) as error:
        raise ValueError(f"{name} must be a number or an array of numbers") from error


def _as_epochs(epochs: Optional[npt.ArrayLike], default: np.ndarray) -> np.ndarray:
    if epochs is None:
        return default
    values = _as_float_array(epochs, "epochs")
    if values.ndim > 1:
        raise ValueError("epochs must be a number or a one-dimensional array of years AD")
    return np.atleast_1d(values)


class Model:
    """The coefficient history of the regional model ARVEN.MA.3.

    Parameters
    ----------
    path : str or path-like, optional
        A coefficient file (381 x 18 numbers, free-form: nine coefficients and
        their nine errors in nT for each of the epochs 0, 5, ..., 1900 AD).
        ``None`` (the default) means the demonstration fit bundled with the
        package.

    Raises
    ------
    ValueError
        When ``path`` is not text or holds a NUL character.
    ModelFileError
        (an ``OSError``) when the file is missing, not a regular file, short,
        or holds a token that is not a finite number; the message is the one
        ``arven`` prints.
    """

    #: The kind of model: the regional cap model (the only kind so far).
    kind = "regional"

    def __init__(self, path: Optional[PathLike] = None) -> None:
        name = _bundled_path() if path is None else os.fspath(path)
        if not isinstance(name, str) or "\0" in name:
            # No file name holds a NUL; the file system's calls would read
            # the name only up to it.
            raise ValueError(f"the coefficient file's path must be text without NUL characters, got {name!r}")
        self._core = _arven.RegionalModel(name)

    @property
    def path(self) -> str:
        """The coefficient file, as given (the installed file for the bundled fit)."""
        return self._core.path

    @property
    def sha256(self) -> str:
        """SHA-256 checksum of the coefficient file, 64 hexadecimal digits."""
        return self._core.sha256

    @property
    def epochs(self) -> np.ndarray:
        """The epochs of the coefficient records, years AD (0, 5, ..., 1900)."""
        first, last, step = _arven.FIRST_EPOCH, _arven.LAST_EPOCH, _arven.RECORD_SPACING
        return first + step * np.arange(int(round((last - first) / step)) + 1)

    @property
    def epoch_range(self) -> Tuple[float, float]:
        """The valid epochs, (first, last) in years AD."""
        return (_arven.FIRST_EPOCH, _arven.LAST_EPOCH)

    @property
    def cap_pole(self) -> Tuple[float, float]:
        """The cap pole, (latitude degrees north, longitude degrees east)."""
        return (_arven.CAP_POLE_LATITUDE, _arven.CAP_POLE_LONGITUDE)

    @property
    def cap_half_angle(self) -> float:
        """The cap's half-angle, degrees: sites must lie within it of the pole."""
        return _arven.CAP_HALF_ANGLE

    @property
    def is_demonstration(self) -> bool:
        """True when the coefficients are the bundled demonstration fit (the
        file's checksum is the bundled file's), which is not a published model."""
        return self.sha256 == _demonstration_sha256()

    def field(self, lat: npt.ArrayLike, lon: npt.ArrayLike, epoch: npt.ArrayLike) -> Field:
        """The field at sites and epochs.

        Parameters
        ----------
        lat : geodetic latitude, degrees north (WGS84, height 0)
        lon : longitude, degrees east
        epoch : years AD, 0 to 1900

        The three arguments broadcast against each other like the arguments
        of a numpy ufunc; every site must lie within the cap (40 degrees of
        45 N, 8 E).

        Returns
        -------
        Field
            ``dec`` (true declination, degrees east of north), ``inc``
            (degrees, positive down), ``edec``, ``einc`` (95 % errors,
            degrees), ``north``, ``east``, ``down`` (nT), each of the
            broadcast shape, or floats when all arguments were scalars.

        Raises
        ------
        ValueError
            For arguments that do not broadcast, and for the first site or
            epoch that is out of range or not a number.
        """
        arrays = [_as_float_array(a, n) for a, n in ((lat, "lat"), (lon, "lon"), (epoch, "epoch"))]
        try:
            broadcast = np.broadcast_arrays(*arrays)
        except ValueError as error:
            raise ValueError(f"lat, lon and epoch do not broadcast together: {error}") from error
        shape = broadcast[0].shape
        flat = [np.ascontiguousarray(a).reshape(-1) for a in broadcast]
        return Field(self._core.field(*flat), shape)

    def curve(self, lat: float, lon: float, epochs: Optional[npt.ArrayLike] = None) -> Field:
        """The field at one site through time.

        Parameters
        ----------
        lat : geodetic latitude, degrees north (WGS84, height 0)
        lon : longitude, degrees east
        epochs : years AD, 0 to 1900, a number or a one-dimensional array;
            ``None`` (the default) means every year from 0 to 1900

        Returns
        -------
        Field
            As :meth:`field`, one value per epoch, with the ``epochs``
            attribute; equal to ``arven curve`` at the same site and epochs.

        Raises
        ------
        ValueError
            When the site lies outside the cap or an epoch is out of range or
            not a number.
        """
        values = _as_epochs(epochs, np.arange(_arven.FIRST_EPOCH, _arven.LAST_EPOCH + 1.0))
        columns = self._core.curve(float(lat), float(lon), values)
        return Field(columns, values.shape, epochs=values)

    def grid(self, epoch: float) -> Grid:
        """The grid report's 1,196 nodes at ``epoch`` (years AD, 0 to 1900),
        computed exactly as ``gridrun`` computes its report: printed with the
        report's formats these values give the report's digits.  The report's
        conventions apply: the declination is the one-argument arctangent, in
        (-90, 90), and the nodes at 45 N and at 8 E are evaluated at 45.001
        and 8.001.

        Raises
        ------
        ValueError
            When the epoch is out of range or not a number.
        """
        epoch = float(epoch)
        return Grid(epoch, self._core.grid(epoch))

    def __repr__(self) -> str:
        return f"<arven.Model {self.path!r} sha256 {self.sha256[:12]}...>"


def date(model: Model, lat: float, lon: float, dec: float, inc: float, a95: float,
         epochs: Optional[npt.ArrayLike] = None) -> Dating:
    """Dates a measured direction against the model's curve at the site, as
    ``arven date`` does.

    Parameters
    ----------
    model : the model
    lat : geodetic latitude of the site, degrees north (WGS84)
    lon : longitude of the site, degrees east
    dec : measured declination, degrees east of north
    inc : measured inclination, degrees, positive downwards, in (-90, 90)
    a95 : alpha95 of the measurement, degrees, in (0, 180)
    epochs : the epochs to date over, years AD (at least two, strictly ascending);
        ``None`` (the default) means every year from 0 to 1900

    Returns
    -------
    Dating
        The densities over the epochs and the 95 % highest-density intervals.

    Raises
    ------
    ValueError
        With the message ``arven date`` gives, for a measurement, an epoch or
        a site out of range.
    """
    values = _as_epochs(epochs, np.arange(_arven.FIRST_EPOCH, _arven.LAST_EPOCH + 1.0))
    return Dating(model._core.date(float(lat), float(lon), float(dec), float(inc), float(a95), values))


@functools.lru_cache(maxsize=None)
def _demonstration_sha256() -> str:
    """Checksum of the bundled demonstration file, read once."""
    return _arven.RegionalModel(_bundled_path()).sha256
