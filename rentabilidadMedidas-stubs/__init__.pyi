# Signatures of the rentabilidadMedidas extension module, for editors and
# type checkers.
#
# A figure is a real number: a Python int or float (bool among the ints) or
# a NumPy integer or floating scalar.  The module's arithmetic takes other
# objects too (it calls the interpreter's own operations on whatever it is
# given); these are the ones a host means to pass.  A string, bytes or None
# in a figure's place fails inside the functions, and is an error here.
# The measures of tir are sequences of figures (lists, tuples, ranges) or
# NumPy arrays of integers or floats; arrayVidaUtil is read twice (max, then
# zip), so a one-pass iterator would give a wrong result and is not taken.
#
# The results follow the operands' own types:
# - formulaVan: a float when every figure is a Python int or float or a
#   NumPy float64 (an int, which a float annotation includes, when all are
#   ints); with other NumPy scalars, NumPy's type for them.
# - funcionTirAproximacion: (lower, upper), where upper is a rate of
#   numpy.arange(tasaInicial, tasaFinal, step), a NumPy scalar (float64 for
#   float bounds, int64 for int ones), and lower is another of those rates
#   or tasaInicial itself; or (None, None).
# - tir: a NumPy float64 (its rates are those of numpy.arange over floats),
#   or None.  A longdouble figure makes the rate a longdouble, which NumPy's
#   own stubs do not tell apart from any other floating type.
from typing import Any, Optional, Sequence, Tuple, Union, overload

import numpy as numpy
from numpy.typing import NDArray

# float64 is a subclass of float, which NumPy 2's stubs say and NumPy 1's
# do not.
_Real = Union[float, numpy.float64]
_Escalar = Union[numpy.integer[Any], numpy.floating[Any]]
_Cifra = Union[float, _Escalar]
_Medidas = Union[Sequence[_Cifra], NDArray[_Escalar]]

@overload
def formulaVan(
    inversionInicial: _Real = 0.0,
    ahorroEconomicoAnual: _Real = 0.0,
    tasaIncrementoPrecioEnergia: _Real = 0.0,
    costesMantenimientoAnual: _Real = 0.0,
    tasaRetornoInversion: _Real = 0.0,
    vidaUtil: _Real = 0.0,
) -> float:
    """The net present value of a set of measures over vidaUtil years."""
@overload
def formulaVan(
    inversionInicial: _Cifra = 0.0,
    ahorroEconomicoAnual: _Cifra = 0.0,
    tasaIncrementoPrecioEnergia: _Cifra = 0.0,
    costesMantenimientoAnual: _Cifra = 0.0,
    tasaRetornoInversion: _Cifra = 0.0,
    vidaUtil: _Cifra = 0.0,
) -> _Cifra:
    """The net present value of a set of measures over vidaUtil years."""
def funcionTirAproximacion(
    inversionInicial: _Cifra = 0.0,
    ahorroEconomicoAnual: _Cifra = 0.0,
    tasaIncrementoPrecioEnergia: _Cifra = 0.0,
    costesMantenimientoAnual: _Cifra = 0.0,
    vidaUtil: _Cifra = 0.0,
    tasaInicial: _Cifra = 0.0,
    tasaFinal: _Cifra = 1.0,
    step: _Cifra = 0.1,
) -> Union[Tuple[_Cifra, _Escalar], Tuple[None, None]]:
    """The first bracket (last positive rate, first negative rate) of the
    net present value over numpy.arange(tasaInicial, tasaFinal, step), or
    (None, None)."""
def tir(
    arrayInversionInicial: _Medidas = ...,
    ahorroEconomicoAnual: _Cifra = 0.0,
    tasaIncrementoPrecioEnergia: _Cifra = 0.0,
    arrayCostesMantenimientoAnual: _Medidas = ...,
    arrayVidaUtil: _Medidas = ...,
) -> Optional[numpy.float64]:
    """The internal rate of return of the set, as a fraction (0.05 is 5 %),
    or None when there is none below 200.0."""
