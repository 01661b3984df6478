"""The regional archaeomagnetic field model ARVEN.MA.3 over Europe, and the
global models (ARCH10k.1, CALS10k.2, and ArchKalmag14k.r, SHA.DIF.14k, BIGMUDI4k.1
and SHAWQ2k with their published uncertainties) with intensity, from Python.

The numbers are those of the programs ``gridrun`` and ``arven``: the package
calls the same C++ routines.

Conventions
-----------
* Sites are geodetic (WGS84) latitude and longitude in degrees, height 0, and
  must lie within 40 degrees of the cap pole (45 N, 8 E).
* Epochs are signed astronomical years: year 0 is 1 BC, -1 is 2 BC (the
  summaries for people write years before 1 AD as BC: BC year = 1 - year).
  The regional model covers 0 to 1900; ``date`` and ``curve`` default to
  every year from 0 to 1900 for every model, as the ``arven`` tool does.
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
import tempfile
from importlib import resources
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _arven
from ._arven import ModelFileError

ModelFileError.__module__ = __name__

__all__ = ["Model", "GlobalModel", "ReferenceCurve", "Field", "GlobalField", "Grid", "Dating", "Interval", "date",
           "date_many", "compare", "Comparison", "ModelFileError", "UNCERTAIN_MODELS", "__version__"]

#: The bundled global models that publish their coefficients' uncertainties.
UNCERTAIN_MODELS = ("ArchKalmag14k.r", "SHA.DIF.14k", "BIGMUDI4k.1", "SHAWQ2k")

try:
    from importlib.metadata import version as _distribution_version

    __version__ = _distribution_version("arven")
except Exception:  # not installed as a distribution (e.g. run from a build tree)
    __version__ = "unknown"

PathLike = Union[str, "os.PathLike[str]"]

_BUNDLED_NAME = "ARV_coeff_00.inp"
_FIELD_NAMES = ("dec", "inc", "edec", "einc", "north", "east", "down")
_GRID_NAMES = ("lat", "lon", "dec", "inc", "edec", "einc")
_GLOBAL_FIELD_NAMES = ("dec", "inc", "f", "north", "east", "down")
_GLOBAL_ERROR_NAMES = ("sigma_dec", "sigma_inc", "sigma_f")


def _bundled_path(name: str = _BUNDLED_NAME) -> str:
    """Path of a data file installed with the package: the demonstration
    coefficient file, or a global model by name."""
    return str(resources.files(__name__).joinpath("data", name))


def _checked_path(path: PathLike, what: str) -> str:
    name = os.fspath(path)
    if not isinstance(name, str) or "\0" in name:
        # No file name holds a NUL; the file system's calls would read the
        # name only up to it.
        raise ValueError(f"the {what}'s path must be text without NUL characters, got {name!r}")
    if isinstance(path, str) and "/" not in name and os.sep not in name and not name.endswith(".inp") \
            and not os.path.exists(name):
        # Text that looks like a model's name, yet names neither a model nor a
        # file: say which names there are, as the tool does.
        raise ModelFileError(f"{what} '{name}' does not exist, and it names no model; expected "
                             f"{_arven.MODEL_NAMES} or the path of a {what}")
    return name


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
        names = type(self)._names
        for name, column in zip(names, columns):
            value = column.reshape(shape)
            setattr(self, name, float(value) if shape == () else value)
        if epochs is not None:
            self.epochs = epochs
            self._names = ("epochs",) + names

    dec: Any
    inc: Any
    edec: Any
    einc: Any
    north: Any
    east: Any
    down: Any


class GlobalField(Field):
    """The field of a global model at points or over epochs; every attribute
    has the broadcast shape of the call's arguments (floats when all were
    scalars).  A curve of a model that publishes its coefficients'
    uncertainties also has the model's one-sigma errors ``sigma_dec``,
    ``sigma_inc`` (degrees) and ``sigma_f`` (microtesla).

    Attributes
    ----------
    dec : declination, degrees east of north, in (-180, 180]
    inc : inclination, degrees, positive downwards
    f : total intensity, microtesla (the unit of archaeointensities; also
        named ``f_microtesla``; ``f_nanotesla`` is the same in the unit of
        north, east and down)
    north, east, down : field components in the local geodetic frame, nT
    epochs : the epochs of a curve, years AD (only for :meth:`GlobalModel.curve`)
    """

    _names = _GLOBAL_FIELD_NAMES

    f: Any

    def _with_errors(self, errors: Tuple[np.ndarray, ...]) -> "GlobalField":
        for name, column in zip(_GLOBAL_ERROR_NAMES, errors):
            setattr(self, name, column)
        self._names = self._names + _GLOBAL_ERROR_NAMES
        return self

    @property
    def f_microtesla(self) -> Any:
        """Total intensity, microtesla (the same as ``f``)."""
        return self.f

    @property
    def f_nanotesla(self) -> Any:
        """Total intensity, nT: the unit of ``north``, ``east`` and ``down``."""
        return self.f * 1000.0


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


class Interval(NamedTuple):
    """A highest-density interval: its ends in signed astronomical years
    (year 0 = 1 BC), the probability it holds (fraction of the density's
    area, 0 to 1), and whether an end is the first or last epoch of the range
    (the density may go on beyond it).  An interval of a single epoch spans
    the step around it, so ``start < end`` always."""

    start: float
    end: float
    mass: float
    cut_at_start: bool
    cut_at_end: bool


class Dating:
    """The archaeomagnetic dating of one measured direction and/or intensity,
    as ``arven date`` computes it.

    Attributes
    ----------
    epochs : signed astronomical years (year 0 = 1 BC)
    level : the probability the intervals hold (0.95 by default)
    p_dec, p_inc : densities of the declination and of the inclination alone,
        per year, each of unit area over the epochs (None without a direction)
    p_f : density of the intensity alone (None without an intensity)
    p : the combined density, per year, unit area
    hpd : the combined highest-density intervals, :class:`Interval` tuples
        (start, end, mass, cut_at_start, cut_at_end) in time order (never
        empty: no epoch is rejected)
    hpd_dec, hpd_inc, hpd_f : the same for each component (empty when not given)
    intervals : the combined intervals as (start, end) pairs
    intervals_dec, intervals_inc, intervals_f : the same for each component
    mode, median : epoch of the combined density's peak, and the epoch
        splitting its area in halves
    min_chi2, p_value : the combined density's minimum chi-square over the
        epochs and its p-value (2 degrees of freedom for a direction, 3 with
        an intensity)
    fit : for each density given ("combined", "dec", "inc", "f"), a dict of
        its mode, median, min_chi2 and p_value
    summary : the summary ``arven date`` prints, lines ending in a newline
    relocated : against reference curves, the measurement as dated at the
        curves' site (dec, inc, f, distance_km); None otherwise

    Example
    -------
    >>> d = arven.date(arven.Model(), 48.85, 2.35, dec=5.0, inc=62.0, a95=2.5)
    >>> [(i.start, i.end, round(i.mass, 3)) for i in d.hpd]   # doctest: +SKIP
    [(284.0, 380.0, 0.03), (1252.0, 1536.0, 0.92)]
    >>> d.mode, d.p_value   # doctest: +SKIP
    (1453.0, 0.91)
    """

    def __init__(self, result: Dict[str, Any]) -> None:
        self.epochs: np.ndarray = result["epochs"]
        self.level: float = result["level"]
        self.p_dec: Optional[np.ndarray] = result["p_dec"]
        self.p_inc: Optional[np.ndarray] = result["p_inc"]
        self.p_f: Optional[np.ndarray] = result.get("p_f")
        self.p: np.ndarray = result["p"]
        self.intervals: List[Tuple[float, float]] = list(result["intervals"])
        self.intervals_dec: List[Tuple[float, float]] = list(result["intervals_dec"])
        self.intervals_inc: List[Tuple[float, float]] = list(result["intervals_inc"])
        self.intervals_f: List[Tuple[float, float]] = list(result.get("intervals_f", []))
        self.fit: Dict[str, Dict[str, float]] = {}
        for suffix, name in (("", "combined"), ("_dec", "dec"), ("_inc", "inc"), ("_f", "f")):
            hpd = [Interval(*i) for i in result.get("hpd" + suffix, [])]
            setattr(self, "hpd" + suffix, hpd)
            if "mode" + suffix in result:
                self.fit[name] = {key: result[key + suffix] for key in ("mode", "median", "min_chi2", "p_value")}
        combined = self.fit["combined"]
        self.mode: float = combined["mode"]
        self.median: float = combined["median"]
        self.min_chi2: float = combined["min_chi2"]
        self.p_value: float = combined["p_value"]
        self.summary: str = result["summary"]
        # A dating against reference curves: the measurement as dated, moved
        # to the curves' site (dec, inc, f, distance_km); None otherwise.
        self.relocated: Optional[Dict[str, float]] = result.get("relocated")

    hpd: List[Interval]
    hpd_dec: List[Interval]
    hpd_inc: List[Interval]
    hpd_f: List[Interval]

    def to_dataframe(self) -> Any:
        """epochs, the densities given (p_dec, p_inc, p_f) and p as a pandas
        DataFrame (needs pandas)."""
        import pandas

        columns = {"epochs": self.epochs}
        for name in ("p_dec", "p_inc", "p_f"):
            if getattr(self, name) is not None:
                columns[name] = getattr(self, name)
        columns["p"] = self.p
        return pandas.DataFrame(columns)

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

    def __new__(cls, path: Optional[PathLike] = None) -> Any:
        # A bundled global model by name is a GlobalModel.
        if cls is Model and isinstance(path, str):
            named = _arven.model_by_name(path)
            if named is not None and named[0] == "global":
                return GlobalModel(named[1])
        return super().__new__(cls)

    def __init__(self, path: Optional[PathLike] = None) -> None:
        named = _arven.model_by_name(path) if isinstance(path, str) else None
        if path is None or (named is not None and named[0] == "regional"):
            name = _bundled_path()
        else:
            name = _checked_path(path, "coefficient file")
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

    def __reduce__(self) -> Any:
        # Pickled by path and checksum (so that multiprocessing sends the
        # model to its workers): loading checks the file is the same.
        return (_restore_model, ("regional", self.path, self.sha256))

    def __repr__(self) -> str:
        return f"<arven.Model {self.path!r} sha256 {self.sha256[:12]}...>"


class GlobalModel:
    """A global field model: ``"ARCH10k.1"`` or ``"CALS10k.2"`` (Constable,
    Korte and Panovska 2016, CC-BY 4.0, who publish no uncertainty), one of
    the models bundled with their coefficients' one-sigma uncertainties
    (``"ArchKalmag14k.r"``, ``"SHA.DIF.14k"``, ``"BIGMUDI4k.1"``,
    ``"SHAWQ2k"``; coefficients and uncertainties interpolated linearly
    between their epochs), or the path of a model file in the spline format.
    Also made by ``Model("ARCH10k.1")``.

    Global models cover the whole Earth over their span (see
    :attr:`epoch_range`; negative years are before 1 AD, year 0 = 1 BC) and
    give the total intensity F.

    Raises
    ------
    ValueError
        When ``path`` is not text or holds a NUL character.
    ModelFileError
        (an ``OSError``) when the file cannot be read or its counts do not
        add up; the message is the one ``arven`` prints.
    """

    #: The kind of model: a global spherical harmonic model.
    kind = "global"

    def __init__(self, path: PathLike) -> None:
        named = _arven.model_by_name(path) if isinstance(path, str) else None
        if named is not None and named[0] == "global":
            self._core = _arven.GlobalModel(_bundled_path(""), named[1], True)
        else:
            name = _checked_path(path, "model file")
            self._core = _arven.GlobalModel(name, name, False)

    @property
    def name(self) -> str:
        """The model's name (the path given for a model file)."""
        return self._core.name

    @property
    def path(self) -> str:
        """The model file (the installed file for a bundled model)."""
        return self._core.path

    @property
    def sha256(self) -> str:
        """SHA-256 checksum of the model file, 64 hexadecimal digits."""
        return self._core.sha256

    @property
    def epoch_range(self) -> Tuple[float, float]:
        """The valid epochs, (first, last) in years AD."""
        return (self._core.first_epoch, self._core.last_epoch)

    @property
    def has_uncertainty(self) -> bool:
        """True when the model publishes its coefficients' uncertainties
        (its curves then carry errors and its datings include them)."""
        return bool(self._core.has_uncertainty)

    def field(self, lat: npt.ArrayLike, lon: npt.ArrayLike, epoch: npt.ArrayLike) -> GlobalField:
        """The field at sites anywhere on Earth and epochs in the model's span.

        The arguments (geodetic latitude and longitude in degrees, WGS84,
        height 0; epochs in years AD) broadcast like the arguments of a numpy
        ufunc.  Returns a :class:`GlobalField` (``dec``, ``inc``, ``f`` in
        microtesla, ``north``, ``east``, ``down`` in nT).  Raises ValueError
        for arguments that do not broadcast and for the first site or epoch
        out of range or not a number.
        """
        arrays = [_as_float_array(a, n) for a, n in ((lat, "lat"), (lon, "lon"), (epoch, "epoch"))]
        try:
            broadcast = np.broadcast_arrays(*arrays)
        except ValueError as error:
            raise ValueError(f"lat, lon and epoch do not broadcast together: {error}") from error
        shape = broadcast[0].shape
        flat = [np.ascontiguousarray(a).reshape(-1) for a in broadcast]
        return GlobalField(self._core.field(*flat), shape)

    def curve(self, lat: float, lon: float, epochs: Optional[npt.ArrayLike] = None) -> GlobalField:
        """The field at one site through time, as ``arven curve --model``
        computes it; ``epochs`` (signed astronomical years, 0 = 1 BC) defaults
        to every year from 0 to 1900, as the tool does.  For a model with
        uncertainties the result also has ``sigma_dec``, ``sigma_inc`` and
        ``sigma_f``."""
        values = _as_epochs(epochs, _default_epochs())
        curve = GlobalField(self._core.curve(float(lat), float(lon), values), values.shape, epochs=values)
        if self.has_uncertainty:
            curve._with_errors(self._core.curve_errors(float(lat), float(lon), values))
        return curve

    def __reduce__(self) -> Any:
        # A bundled model by its name, a model file by its path; with the checksum.
        named = _arven.model_by_name(self.name)
        return (_restore_model, ("global", self.name if named is not None else self.path, self.sha256))

    def __repr__(self) -> str:
        return f"<arven.GlobalModel {self.name!r} sha256 {self.sha256[:12]}...>"


def _restore_model(kind: str, path: str, sha256: str) -> Union["Model", "GlobalModel"]:
    """A pickled model loaded again; raises ModelFileError when the file
    changed since it was pickled."""
    model: Union[Model, GlobalModel] = Model(path) if kind == "regional" else GlobalModel(path)
    if model.sha256 != sha256:
        raise ModelFileError(f"the model file '{model.path}' changed since the model was pickled "
                             f"(sha256 {model.sha256[:12]}..., was {sha256[:12]}...)")
    return model


class ReferenceCurve:
    """Published reference curves (inclination, declination and intensity in
    microtesla, each value with its one-sigma error), usable wherever a model
    dates: ``arven.date(curve, lat, lon, ...)`` as ``arven date --curve``.

    The files are read as ``arven`` reads them: the chronology program's
    ``.ref`` files (``//``, ``#``, ``/*`` or ``!`` comments, ``year,value,sigma``
    rows, trailing empty fields, the curve ending at a line naming reference
    points) or the tool's own curve CSV; anything else raises
    :class:`ModelFileError` naming the file and the line.

    Parameters
    ----------
    base : the curves BASE_I.ref, BASE_D.ref and BASE_F.ref that exist (any
        case of the letter), instead of ``inc``, ``dec`` and ``f``
    inc, dec, f : the curve file of each component (any of them)
    site : (lat, lon), the curves' reference site in degrees; a measurement
        made elsewhere is moved there before dating.  ``None`` takes the
        curves to be at the measurement's site.
    """

    #: The kind of reference: published curves.
    kind = "reference"

    def __init__(self, base: Optional[PathLike] = None, *, inc: Optional[PathLike] = None,
                 dec: Optional[PathLike] = None, f: Optional[PathLike] = None,
                 site: Optional[Tuple[float, float]] = None) -> None:
        def name(path: Optional[PathLike], what: str) -> str:
            return "" if path is None else _checked_path(path, what)

        self._core = _arven.ReferenceCurves(name(base, "curve base"), name(inc, "inclination curve"),
                                            name(dec, "declination curve"), name(f, "intensity curve"))
        self.site: Optional[Tuple[float, float]] = None if site is None else (float(site[0]), float(site[1]))

    @classmethod
    def read(cls, base: Optional[PathLike] = None, *, inc: Optional[PathLike] = None,
             dec: Optional[PathLike] = None, f: Optional[PathLike] = None,
             site: Optional[Tuple[float, float]] = None) -> "ReferenceCurve":
        """Reads the curves; the same as ``ReferenceCurve(...)``."""
        return cls(base, inc=inc, dec=dec, f=f, site=site)

    @property
    def series(self) -> Dict[str, Dict[str, Any]]:
        """The curves read, by component (``"inc"``, ``"dec"``, ``"f"``): each a
        dict of its ``source`` file and its ``epochs``, ``values`` and one-sigma
        ``sigmas`` as arrays."""
        return self._core.series

    def date(self, lat: float, lon: float, dec: Optional[float] = None, inc: Optional[float] = None,
             a95: Optional[float] = None, epochs: Optional[npt.ArrayLike] = None, *, f: Optional[float] = None,
             f_error: Optional[float] = None, level: float = 0.95) -> "Dating":
        """Dates a direction and/or an intensity measured at (lat, lon) against
        the curves, moved first to the curves' site; epochs default to every
        year the curves used share.  The returned :class:`Dating` has
        ``relocated``, the measurement as dated (dec, inc, f, distance_km)."""
        direction, intensity = _measured(dec, inc, a95, f, f_error)
        values = None if epochs is None else np.atleast_1d(_as_float_array(epochs, "epochs"))
        if values is not None and values.ndim > 1:
            raise ValueError("epochs must be a number or a one-dimensional array of years AD")
        result = self._core.date(float(lat), float(lon), values, direction, intensity,
                                 None if self.site is None else list(self.site), float(level))
        return Dating(result)

    def __repr__(self) -> str:
        return f"<arven.ReferenceCurve {', '.join(sorted(self.series))}; site {self.site}>"


def date(model: Union[Model, GlobalModel, ReferenceCurve], lat: float, lon: float, dec: Optional[float] = None,
         inc: Optional[float] = None, a95: Optional[float] = None, epochs: Optional[npt.ArrayLike] = None, *,
         f: Optional[float] = None, f_error: Optional[float] = None,
         model_sigma: Optional[Tuple[float, float, float]] = None, level: float = 0.95) -> Dating:
    """Dates a measured direction against the model's curve at the site, as
    ``arven date`` does.

    Parameters
    ----------
    model : the model, or a :class:`ReferenceCurve` (dated as its own
        ``date`` method does, the measurement moved to the curves' site)
    lat : geodetic latitude of the site, degrees north (WGS84)
    lon : longitude of the site, degrees east
    dec : measured declination, degrees east of north
    inc : measured inclination, degrees, positive downwards, in (-90, 90)
    a95 : alpha95 of the measurement, degrees, in (0, 180)
    epochs : the epochs to date over, signed astronomical years (at least two,
        strictly ascending); ``None`` (the default) means every year from 0
        (1 BC) to 1900, for every model, as the tool does
    f, f_error : a measured intensity and its one-sigma error, microtesla
        (global models only); with or without a direction
    model_sigma : (dec, inc, f), a stated one-sigma model uncertainty in
        degrees, degrees and microtesla (global models only).  A model with
        published uncertainties adds its own errors at each epoch, in
        quadrature with this; for ARCH10k.1 and CALS10k.2, which publish
        none, only the measurement's errors are used by default and the
        summary warns that the intervals are too narrow
    level : the probability the highest-density intervals hold, in (0, 1)

    Returns
    -------
    Dating
        The densities over the epochs, the highest-density intervals with
        their masses, mode, median, minimum chi-square and p-value (``p_f``
        and ``hpd_f`` for an intensity; ``p_dec`` and ``p_inc`` are None
        without a direction).

    Raises
    ------
    ValueError
        With the message ``arven date`` gives, for a measurement, an epoch or
        a site out of range.
    """
    if isinstance(model, ReferenceCurve):
        if model_sigma is not None:
            raise ValueError("a reference curve gives its own errors; model_sigma does not go with it")
        return model.date(lat, lon, dec, inc, a95, epochs, f=f, f_error=f_error)
    direction, intensity = _measured(dec, inc, a95, f, f_error)
    if isinstance(model, GlobalModel):
        if direction is None and intensity is None:
            raise ValueError("date needs a direction (dec, inc, a95), an intensity (f, f_error) or both")
        sigma = (0.0, 0.0, 0.0) if model_sigma is None else tuple(float(v) for v in model_sigma)
        if len(sigma) != 3:
            raise ValueError("model_sigma takes three values (dec, inc in degrees, f in microtesla)")
        values = _as_epochs(epochs, _default_epochs())
        return Dating(model._core.date(float(lat), float(lon), values, direction, intensity, list(sigma),
                                       float(level)))
    if f is not None or model_sigma is not None:
        raise ValueError("f, f_error and model_sigma date an intensity with a global model "
                         "(arven.Model(\"ARCH10k.1\") or \"CALS10k.2\"); the regional model gives directions only")
    if direction is None:
        raise ValueError("dating with the regional model needs dec, inc and a95")
    values = _as_epochs(epochs, _default_epochs())
    return Dating(model._core.date(float(lat), float(lon), float(dec), float(inc), float(a95), values, float(level)))


def _measured(dec: Optional[float], inc: Optional[float], a95: Optional[float], f: Optional[float],
              f_error: Optional[float]) -> Tuple[Optional[List[float]], Optional[List[float]]]:
    """The direction [dec, inc, a95] and the intensity [f, f_error] given,
    each None when not given; a direction or an intensity given in part is a
    ValueError."""
    direction = (dec, inc, a95)
    given = [v is not None for v in direction]
    if any(given) and not all(given):
        raise ValueError("a direction needs all of dec, inc and a95")
    if (f is None) != (f_error is None):
        raise ValueError("an intensity needs both f and f_error")
    return ([float(v) for v in direction] if all(given) else None,
            [float(f), float(f_error)] if f is not None else None)


def _default_epochs() -> np.ndarray:
    """The tool's default epochs: every year from 0 (1 BC) to 1900."""
    return np.arange(_arven.FIRST_EPOCH, _arven.LAST_EPOCH + 1.0)


_DATE_MANY_COLUMNS = ("lat", "lon", "dec", "inc", "a95")


def date_many(model: Union["Model", "GlobalModel"], table: Any, epochs: Optional[npt.ArrayLike] = None, *,
              level: float = 0.95, threads: int = 0,
              model_sigma: Optional[Tuple[float, float, float]] = None) -> Any:
    """Dates many samples at once, as ``arven date --batch`` does.

    Parameters
    ----------
    model : the model
    table : a pandas DataFrame or a mapping of equal-length arrays with the
        columns lat, lon (degrees; longitudes in [0, 360) are read as east
        longitudes less 360, as in MagIC tables), dec, inc, a95 (degrees), and
        for a global model optionally f and f_error (microtesla; a row with
        NaN there is dated by its direction alone, and one with NaN direction
        by its intensity alone)
    epochs : signed astronomical years (default every year from 0 to 1900)
    level : the probability the intervals hold
    threads : threads for the regional model's batch engine (0: one per processor)
    model_sigma : (dec, inc, f) stated one-sigma model uncertainty (global models)

    Returns
    -------
    A pandas DataFrame when pandas is installed (else a dict of columns), one
    row per sample in input order: mode, median, min_chi2, p_value, hpd (a
    list of :class:`Interval`), intervals (the text of the summary), problem
    (empty when dated; then the numbers are NaN).

    Example
    -------
    >>> rows = arven.date_many(arven.Model(), {"lat": [48.85, 40.42], "lon": [2.35, 356.3],
    ...                                        "dec": [5, 3], "inc": [62, 55], "a95": [2.5, 3]})
    >>> rows["mode"]   # doctest: +SKIP
    """
    columns = {}
    for name in _DATE_MANY_COLUMNS + ("f", "f_error"):
        if name in table:
            columns[name] = np.ascontiguousarray(_as_float_array(table[name], name)).reshape(-1)
    values = _as_epochs(epochs, _default_epochs())
    if isinstance(model, GlobalModel):
        result = _date_many_global(model, columns, values, float(level), model_sigma)
    else:
        missing = [name for name in _DATE_MANY_COLUMNS if name not in columns]
        if missing:
            raise ValueError(f"the table has no column {', '.join(missing)} (needs lat, lon, dec, inc, a95)")
        if "f" in columns or model_sigma is not None:
            raise ValueError("f, f_error and model_sigma date an intensity with a global model")
        result = model._core.date_many(*(columns[name] for name in _DATE_MANY_COLUMNS), values, float(level),
                                       int(threads))
        result["hpd"] = [[Interval(*i) for i in row] for row in result["hpd"]]
    out = {"mode": result["mode"], "median": result["median"], "min_chi2": result["min_chi2"],
           "p_value": result["p_value"], "hpd": result["hpd"], "intervals": result["intervals_text"],
           "problem": result["problem"]}
    try:
        import pandas
    except ImportError:
        return out
    return pandas.DataFrame(out)


def _date_many_global(model: "GlobalModel", columns: Dict[str, np.ndarray], epochs: np.ndarray, level: float,
                      model_sigma: Optional[Tuple[float, float, float]]) -> Dict[str, Any]:
    """date_many for a global model: each row dated as :func:`date` dates it."""
    if "lat" not in columns or "lon" not in columns:
        raise ValueError("the table has no column lat or lon")
    n = len(columns["lat"])
    out: Dict[str, Any] = {key: np.full(n, np.nan) for key in ("mode", "median", "min_chi2", "p_value")}
    out["hpd"], out["intervals_text"], out["problem"] = [], [], []
    for k in range(n):
        row = {name: float(column[k]) for name, column in columns.items()}
        direction = {key: row.get(key) for key in ("dec", "inc", "a95")}
        if any(v is None or np.isnan(v) for v in direction.values()):
            direction = {"dec": None, "inc": None, "a95": None}
        intensity = {key: row.get(key) for key in ("f", "f_error")}
        if any(v is None or np.isnan(v) for v in intensity.values()):
            intensity = {"f": None, "f_error": None}
        lon = row["lon"] - 360.0 if 180.0 < row["lon"] < 360.0 else row["lon"]
        try:
            d = date(model, row["lat"], lon, epochs=epochs, level=level, model_sigma=model_sigma, **direction,
                     **intensity)
        except ValueError as error:
            out["hpd"].append([])
            out["intervals_text"].append("")
            out["problem"].append(str(error))
            continue
        for key in ("mode", "median", "min_chi2", "p_value"):
            out[key][k] = getattr(d, key)
        out["hpd"].append(d.hpd)
        line = next(line for line in d.summary.splitlines() if line.startswith("  combined:"))
        out["intervals_text"].append(line.split(":", 1)[1].strip())
        out["problem"].append("")
    return out


class Comparison:
    """Several global models' curves at one site, as ``arven compare`` gives them.

    Attributes
    ----------
    epochs : the epochs, years AD
    curves : dict of model name to its :class:`GlobalField` curve (with
        ``sigma_dec``, ``sigma_inc``, ``sigma_f`` for models with uncertainties)
    csv : the side-by-side table, text
    svg : the picture of the curves with each model's 95 % band, text
    """

    def __init__(self, epochs: np.ndarray, curves: Dict[str, GlobalField], csv: str, svg: str) -> None:
        self.epochs = epochs
        self.curves = curves
        self.csv = csv
        self.svg = svg

    def __repr__(self) -> str:
        return f"<arven.Comparison {', '.join(self.curves)}; {len(self.epochs)} epochs>"


def _replace_file(path: PathLike, text: str) -> None:
    """Writes `text` to a new file beside `path` and renames it over `path`."""
    target = os.path.abspath(_checked_path(path, "output file"))
    handle, scratch = tempfile.mkstemp(dir=os.path.dirname(target), prefix=".arven-")
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as out:
            out.write(text)
        os.replace(scratch, target)
    except BaseException:
        if os.path.exists(scratch):
            os.unlink(scratch)
        raise


def compare(models: Sequence[Union[str, GlobalModel]], lat: float, lon: float,
            epochs: Optional[npt.ArrayLike] = None, *, step: float = 10.0, csv: Optional[PathLike] = None,
            svg: Optional[PathLike] = None) -> Comparison:
    """The curves of several global models (names or :class:`GlobalModel`,
    at least two) at one site, as ``arven compare`` draws them: ``epochs``
    (years AD, ascending) default to the span the models share every
    ``step`` years.  With ``csv`` and ``svg`` the table and the picture are
    also written to those files (each replaced whole).  Raises ValueError
    for fewer than two models, spans that do not overlap, or epochs outside
    the shared span."""
    loaded = [m if isinstance(m, GlobalModel) else GlobalModel(m) for m in models]
    if len(loaded) < 2:
        raise ValueError("a comparison needs at least two models")
    values = None if epochs is None else _as_float_array(epochs, "epochs").reshape(-1)
    command = "arven.compare(" + ", ".join(repr(m.name) for m in loaded) + f", lat={lat!r}, lon={lon!r})"
    result = _arven.compare([m._core for m in loaded], float(lat), float(lon), values, float(step), command)
    curves = {m.name: m.curve(lat, lon, result["epochs"]) for m in loaded}
    comparison = Comparison(result["epochs"], curves, result["csv"], result["svg"])
    if csv is not None:
        _replace_file(csv, comparison.csv)
    if svg is not None:
        _replace_file(svg, comparison.svg)
    return comparison


@functools.lru_cache(maxsize=None)
def _demonstration_sha256() -> str:
    """Checksum of the bundled demonstration file, read once."""
    return _arven.RegionalModel(_bundled_path()).sha256
