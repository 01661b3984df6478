# Type stubs of the compiled core; the package's public names are in arven/__init__.py.
from typing import Dict, Any, Tuple

import numpy as np
import numpy.typing as npt

CAP_POLE_LATITUDE: float   # degrees north
CAP_POLE_LONGITUDE: float  # degrees east
CAP_HALF_ANGLE: float      # degrees
FIRST_EPOCH: float         # years AD
LAST_EPOCH: float          # years AD
RECORD_SPACING: float      # years between coefficient records

class ModelFileError(OSError): ...

_Columns7 = Tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray, np.ndarray, np.ndarray, np.ndarray]
_Columns6 = Tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray, np.ndarray, np.ndarray]

class RegionalModel:
    def __init__(self, path: str) -> None: ...
    @property
    def path(self) -> str: ...
    @property
    def sha256(self) -> str: ...
    def field(self, lat: npt.NDArray[np.float64], lon: npt.NDArray[np.float64],
              epoch: npt.NDArray[np.float64]) -> _Columns7: ...
    def curve(self, lat: float, lon: float, epochs: npt.NDArray[np.float64]) -> _Columns7: ...
    def grid(self, epoch: float) -> _Columns6: ...
    def date(self, lat: float, lon: float, dec: float, inc: float, a95: float,
             epochs: npt.NDArray[np.float64]) -> Dict[str, Any]: ...
