# Signatures of the rentabilidadMedidas extension module, for editors and
# type checkers.  Every argument may be any number the interpreter's
# arithmetic accepts (int, float, NumPy scalars); the results follow the
# operands' own types: a float for floats, an int for ints, a NumPy float64
# for the rates that numpy.arange yields.
from typing import Any, Iterable, Optional, Tuple

def formulaVan(
    inversionInicial: Any = 0.0,
    ahorroEconomicoAnual: Any = 0.0,
    tasaIncrementoPrecioEnergia: Any = 0.0,
    costesMantenimientoAnual: Any = 0.0,
    tasaRetornoInversion: Any = 0.0,
    vidaUtil: Any = 0.0,
) -> Any:
    """The net present value of a set of measures over vidaUtil years."""

def funcionTirAproximacion(
    inversionInicial: Any = 0.0,
    ahorroEconomicoAnual: Any = 0.0,
    tasaIncrementoPrecioEnergia: Any = 0.0,
    costesMantenimientoAnual: Any = 0.0,
    vidaUtil: Any = 0.0,
    tasaInicial: Any = 0.0,
    tasaFinal: Any = 1.0,
    step: Any = 0.1,
) -> Tuple[Any, Any]:
    """The first bracket (last positive rate, first negative rate) of the
    net present value over numpy.arange(tasaInicial, tasaFinal, step), or
    (None, None)."""

def tir(
    arrayInversionInicial: Iterable[Any] = ...,
    ahorroEconomicoAnual: Any = 0.0,
    tasaIncrementoPrecioEnergia: Any = 0.0,
    arrayCostesMantenimientoAnual: Iterable[Any] = ...,
    arrayVidaUtil: Iterable[Any] = ...,
) -> Optional[Any]:
    """The internal rate of return of the set, as a fraction (0.05 is 5 %),
    or None when there is none below 200.0."""
