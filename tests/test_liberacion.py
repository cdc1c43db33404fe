# -*- coding: utf-8 -*-
"""The order in which the module releases what it makes on the way (the
results of its operations and conversions, and what the callables it calls
hand back), against the reference's, statement for statement.

Operands that write every operation on them and their own release into one
log (dobles.Anotado) go through a function of the module and, made afresh,
through the same function of the reference: the two logs must be the same.
A release moved to another place of the computation shows as an entry
``del tN`` in another place of the log.  The scripted stand-ins keep what
they answer, so that what a function still holds in its names when it
returns (which it drops in an order of its own) is not released then."""
import difflib
import re
import sys

import pytest

import referencia
import rentabilidadMedidas
from dobles import Anotado, Diario, Guion, GuionSinMemoria, NumpyAnotado


def _anotados(diario, *figuras):
    return [Anotado(nombre, valor, diario) for nombre, valor in figuras]


def _formula_van(modulo, diario, monkeypatch):
    """Every figure an Anotado: the sum of the life and 1 and its int
    conversion, each year's term, the final value."""
    figuras = _anotados(diario, ("I", 150.0), ("A", 100.0), ("g", 0.02), ("C", 10.0), ("r", 0.25), ("V", 3.0))
    return modulo.formulaVan, figuras


def _busqueda(modulo, diario, monkeypatch):
    """The amounts Anotado, the rates NumPy's through a stand-in for numpy:
    the callable arange and its rates, and the value of formulaVan at each
    rate up to the first negative one, the fourth."""
    monkeypatch.setattr(modulo, "numpy", NumpyAnotado(diario))
    figuras = _anotados(diario, ("I", 150.0), ("A", 100.0), ("g", 0.0), ("C", 1.0), ("V", 2.0))
    return modulo.funcionTirAproximacion, figuras + [0.0, 1.0, 0.1]


def _tir(modulo, diario, monkeypatch, pasadas=3):
    """The measures Anotado (a life's float conversion too), the passes and
    the two evaluations scripted with Anotado rates and values: the totals
    of the measures and the interpolation.  With ``pasadas`` 4 the second
    pass finds no bracket and is made again up to its upper end plus its
    step."""
    a1, b1, a2, b2, a3, b3, va, vb = _anotados(diario, ("a1", 0.1), ("b1", 0.2), ("a2", 0.11), ("b2", 0.12),
                                               ("a3", 0.111), ("b3", 0.112), ("vA", 1.0), ("vB", -1.0))
    respuestas = [(a1, b1), (a2, b2), (a3, b3)]
    if pasadas == 4:
        respuestas.insert(1, (None, None))
    # The passes keep nothing that they were passed, so that the repeated
    # pass's upper end is released where tir releases it.
    monkeypatch.setattr(modulo, "funcionTirAproximacion", GuionSinMemoria(*respuestas))
    monkeypatch.setattr(modulo, "formulaVan", Guion(va, vb))
    inversiones = _anotados(diario, ("I1", 600), ("I2", 400))
    costes = _anotados(diario, ("C1", 10), ("C2", 5))
    vidas = _anotados(diario, ("V1", 10), ("V2", 5))
    return modulo.tir, [inversiones, 150, 0.02, costes, vidas]


def _tir_con_repeticion(modulo, diario, monkeypatch):
    return _tir(modulo, diario, monkeypatch, pasadas=4)


def _diario(modulo, preparar, monkeypatch):
    """The log of one call of ``modulo``'s function, up to the release of its
    result."""
    diario = Diario()
    funcion, args = preparar(modulo, diario, monkeypatch)
    resultado = funcion(*args)
    diario.append("-> %r" % (resultado,))
    del resultado
    return list(diario)


_OPERACION = re.compile(r"^(t\d+) = (t\d+) [-+*/] (t\d+)$")


def _operandos_juntos(diario):
    """The log with the two releases that follow an operation, of its two
    operands, in one order, left operand first.  Python 2.7 to 3.14 release
    them in an order that the module keeps on every interpreter, and the
    test compares whole there; from 3.15 the interpreter's own binary
    operation releases them in an order of its own (a subtraction its right
    operand first), so there the pair is compared as a pair, and every other
    release in its place."""
    if sys.version_info < (3, 15):
        return diario
    diario = list(diario)
    for k in range(len(diario) - 2):
        operacion = _OPERACION.match(diario[k])
        if operacion and diario[k + 1:k + 3] == ["del " + operacion.group(3), "del " + operacion.group(2)]:
            diario[k + 1], diario[k + 2] = diario[k + 2], diario[k + 1]
    return diario


# The float conversion of a life returns an Anotado's float (a float
# subclass), which Python 3 warns of, in the module and the reference alike:
# the warning is not what this test compares.
@pytest.mark.filterwarnings("ignore:.*(returned non-float|must return a float):DeprecationWarning")
@pytest.mark.parametrize("preparar", [
    pytest.param(_formula_van, id="formulaVan"),
    pytest.param(_busqueda, id="funcionTirAproximacion"),
    pytest.param(_tir, id="tir"),
    pytest.param(_tir_con_repeticion, id="tir con una pasada repetida"),
])
def test_los_temporales_se_liberan_en_el_orden_de_la_referencia(monkeypatch, preparar):
    obtenido = _operandos_juntos(_diario(rentabilidadMedidas, preparar, monkeypatch))
    esperado = _operandos_juntos(_diario(referencia, preparar, monkeypatch))
    assert obtenido == esperado, "\n".join(difflib.unified_diff(esperado, obtenido, "reference", "module",
                                                               lineterm=""))
    # The log is no empty agreement: temporaries are made and released
    # before the call returns.
    devuelto = [e.startswith("-> ") for e in esperado].index(True)
    assert any(e.startswith("del t") for e in esperado[:devuelto])
