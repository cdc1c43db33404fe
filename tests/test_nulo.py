"""A callee that returns NULL without setting an exception: the module's
calls of the functions bound in its globals report it as the interpreter's
generic call does.  Python code cannot return NULL, so the callee is
``nulo.devolverNulo`` from the test-only extension in tests/extension_prueba."""

import pytest

import rentabilidadMedidas
from compat import PY3
from oraculo import DEPURACION, entradas, fn, sin_fugas_donde_se_cuenta

EJEMPLO = ([600, 400], 150, 0.02, [10, 5], [10, 5])
BRACKET = dict(inversionInicial=1400.0, ahorroEconomicoAnual=150, tasaIncrementoPrecioEnergia=0.02,
               costesMantenimientoAnual=15, vidaUtil=10, tasaInicial=0.0, tasaFinal=200.0, step=0.1)


def nulo_sin_excepcion(callee):
    """The interpreter's own text for a callee that returns NULL without an
    exception (on 3 it names the callee)."""
    if PY3:
        return "%r returned NULL without setting an exception" % (callee,)
    return "NULL result without error in PyObject_Call"


@pytest.mark.skipif(PY3 and DEPURACION, reason=(
    "a debug interpreter of Python 3 aborts the process (Py_FatalError) when a callee returns NULL without an "
    "exception, after making the SystemError"))
@pytest.mark.parametrize("global_, funcion, args, kwds, traza", [
    ("formulaVan", "funcionTirAproximacion", (), BRACKET, [("funcionTirAproximacion", 53)]),
    ("formulaVan", "tir", EJEMPLO, {}, [("tir", 98), ("funcionTirAproximacion", 53)]),
    ("funcionTirAproximacion", "tir", EJEMPLO, {}, [("tir", 98)]),
])
def test_un_resultado_nulo_sin_excepcion_es_un_systemerror(nulo, monkeypatch, global_, funcion, args, kwds, traza):
    monkeypatch.setattr(rentabilidadMedidas, global_, nulo.devolverNulo)
    llamada = getattr(rentabilidadMedidas, funcion)
    with pytest.raises(SystemError) as e:
        llamada(*args, **kwds)
    assert str(e.value) == nulo_sin_excepcion(nulo.devolverNulo)
    assert entradas(e) == [(fn(nombre), linea) for nombre, linea in traza]
    sin_fugas_donde_se_cuenta(lambda: llamada(*args, **kwds))
