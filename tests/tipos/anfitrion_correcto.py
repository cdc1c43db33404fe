"""Calls that a host makes on purpose: every one must pass mypy --strict and
pyright's strict mode against the module's stub, with the result types that
the module gives (tests/test_tipos.py)."""
from typing import Any, List, Optional, Tuple, Union, assert_type

import numpy
from numpy.typing import NDArray

import rentabilidadMedidas
from rentabilidadMedidas import formulaVan, funcionTirAproximacion, tir

Escalar = Union[numpy.integer[Any], numpy.floating[Any]]

# formulaVan: Python numbers and float64 give a float (an int for ints).
assert_type(formulaVan(), float)
assert_type(formulaVan(150.0, 100.0, 0.0, 10.0, 0.25, 3.0), float)
assert_type(formulaVan(150, 100, 0, 10, 1, 3), float)
assert_type(formulaVan(True, 100, 0, 10, 1, 3), float)
assert_type(formulaVan(vidaUtil=20.0, tasaRetornoInversion=numpy.float64(0.05), inversionInicial=1000), float)
van: float = formulaVan(1000.0, ahorroEconomicoAnual=150.0, vidaUtil=20)
# Other NumPy scalars give NumPy's own type.
otra: Union[float, Escalar] = formulaVan(numpy.float32(1000.0), numpy.int64(150), 0.02, 10.0, 0.05, 20)
print(van - 1.0, otra)

# funcionTirAproximacion: a bracket of arange's rates, or (None, None).
tasaA, tasaB = funcionTirAproximacion(1000.0, 150.0, 0.02, 10.0, 20.0)
if tasaA is not None and tasaB is not None:
    print(float(tasaA), float(tasaB), "%.3f" % (100 * tasaB))
par = funcionTirAproximacion(1000, 150, 0.0, 10, 20, tasaInicial=0.0, tasaFinal=200.0, step=numpy.float64(0.1))
print(par[0], par[1])
funcionTirAproximacion(1000, 150, 0, 10, 20, 0, 10, 1)

# tir: lists, tuples, ranges and NumPy arrays of figures; a float64 or None.
assert_type(tir([600, 400], 150, 0.02, [10, 5], [10, 5]), Optional[numpy.float64])
inversiones: List[float] = [600.0, 400.0]
vidas: Tuple[int, ...] = (10, 5)
costes: NDArray[numpy.float64] = numpy.array([10.0, 5.0])
tasa = tir(inversiones, 150.0, 0.02, costes, vidas)
if tasa is not None:
    print(float(tasa), "%.2f %%" % (100 * tasa))
tir(numpy.array([600, 400]), numpy.float32(150), numpy.float64(0.02), range(2), numpy.arange(5, 11, 5))
tir(arrayInversionInicial=(600.0,), arrayVidaUtil=[numpy.int32(10)], arrayCostesMantenimientoAnual=[numpy.float64(10)])

# The module global that the functions call numpy through.
assert rentabilidadMedidas.numpy is numpy
