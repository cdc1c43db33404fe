# -*- coding: utf-8 -*-
"""formulaVan: the net present value of a set of measures under the
interpreter's own arithmetic (ints, longs, floats, NumPy scalars), the source
line of each failing statement, a comparison with the pure-Python reference
over a seeded table of argument sets, and reference counts on the debug
interpreter."""
import datetime
import operator
import random
import sys
import traceback
import warnings

import numpy
import pytest

from compat import dividir, entero_largo, MAXINT, texto
import referencia
import rentabilidadMedidas
from oraculo import ARCHIVO, PARAMETROS, clave, desenlace, entradas, fn, mensaje_de, sin_fugas

# formulaVan's parameters, in binding order.
NOMBRES = PARAMETROS["formulaVan"]
NAN = float("nan")
INF = float("inf")
UN_DIA = datetime.timedelta(days=1)


def formulaVan(*args, **kwds):
    return rentabilidadMedidas.formulaVan(*args, **kwds)


class Parcial(object):
    """A number that acts as the float ``valor`` in every arithmetic
    operation except those named in ``falla``, which raise ArithmeticError
    from their ``tras``-th call on (so that a failure can wait for a later
    year).  The error raised last is kept in ``error``."""

    def __init__(self, valor, falla=(), tras=1):
        self.valor = valor
        self.falla = falla
        self.tras = tras
        self.llamadas = 0
        self.error = None

    def operar(self, nombre, operacion, otros):
        if nombre in self.falla:
            self.llamadas += 1
            if self.llamadas >= self.tras:
                self.error = ArithmeticError("%s fallida en la llamada %d" % (nombre, self.llamadas))
                raise self.error
        return operacion(self.valor, *otros)

    def __repr__(self):
        return "Parcial(%r, %r, %r)" % (self.valor, self.falla, self.tras)


def _metodo(nombre, operacion):
    def metodo(self, *otros):
        return self.operar(nombre, operacion, otros)
    metodo.__name__ = nombre
    return metodo


_OPERACIONES = {
    "__add__": operator.add, "__radd__": lambda v, o: o + v,
    "__sub__": operator.sub, "__rsub__": lambda v, o: o - v,
    "__mul__": operator.mul, "__rmul__": lambda v, o: o * v,
    "__div__": dividir, "__rdiv__": lambda v, o: dividir(o, v),
    "__pow__": operator.pow, "__rpow__": lambda v, o: o ** v,
    "__neg__": operator.neg,
}
for _nombre, _operacion in _OPERACIONES.items():
    setattr(Parcial, _nombre, _metodo(_nombre, _operacion))
# Python 3 divides a Parcial with true division, under the same name.
Parcial.__truediv__, Parcial.__rtruediv__ = Parcial.__div__, Parcial.__rdiv__
TODAS = tuple(_OPERACIONES)


def Explota():
    """An operand whose every arithmetic operation raises."""
    return Parcial(0.0, TODAS)


# ---------------------------------------------------------------------------
# Values and result types

@pytest.mark.parametrize("argumentos, tipo, valor", [
    # The worked examples: floats; plain ints, every year's term floored
    # (50 + 25 + 12); a float rate; a fractional life (years 1 and 2, costs
    # times 2.5).
    ((150.0, 100.0, 0.0, 10.0, 0.25, 3.0), float, 15.2),
    ((150, 100, 0, 10, 1, 3), int, -93),
    ((150, 100, 0, 10, 1.0, 3), float, -92.5),
    ((150, 100, 0, 10, 1, 2.5), float, -100.0),
    # Lives that sum no year (the type then comes from the investment, the
    # costs and the life alone), exactly one year, and a bool as a life.
    ((), float, 0.0),
    ((1000, 100, 0, 10, 0, 0), int, -1000),
    ((1000, 100, 0, 10, 0, -2), int, -980),
    ((1000, 100, 0, 10, 0, 0.5), float, -1005.0),
    ((1000, 100, 0, 10, 0, 0.99), float, -1009.9),
    ((150, 100, 0, 10, 1, 1), int, -110),
    ((150, 100, 0, 10, 1, True), int, -110),
    # Rates that keep every term exact or make every term zero; a rate of -1
    # that no year uses.
    ((150, 100, 0, 10, 0, 3), int, 120),
    ((150, 100, -1, 10, 1, 3), int, -180),
    ((150, 100, -1.0, 10, 0.25, 3.0), float, -180.0),
    ((150, 100, 0, 10, -1, 0.5), float, -155.0),
    # Longs: a big operand, and an int whose negation outgrows the machine
    # integer.
    ((10 ** 20, 100, 0, 10, 1, 3), entero_largo, -(10 ** 20) + 57),
    ((150, 10 ** 20, 1, 10, 0, 3), entero_largo, 14 * 10 ** 20 - 180),
    ((-MAXINT - 1, 100, 0, 10, 1, 3), entero_largo, MAXINT + 58),
    # NumPy scalars decide the type by NumPy's rules.  A NumPy life makes the
    # cost term NumPy's too: the costs are multiplied by the caller's life,
    # not by the converted count of years.
    ((150, 100, 0, 10, numpy.float64(0.25), 3), numpy.float64, 15.2),
    ((150, 100, 0, 10, 1, numpy.float64(3.0)), numpy.float64, -93.0),
    ((150, 100, 0, 10, 1, numpy.int64(3)), numpy.int64, -93),
    (tuple(numpy.int64(x) for x in (150, 100, 0, 10, 1, 3)), numpy.int64, -93),
])
def test_valor_y_tipo(argumentos, tipo, valor):
    obtenido = formulaVan(*argumentos)
    assert type(obtenido) is tipo
    assert obtenido == (valor if isinstance(valor, (int, entero_largo)) else pytest.approx(valor, rel=1e-12, abs=0))
    assert clave(obtenido) == clave(referencia.formulaVan(*argumentos))


# ---------------------------------------------------------------------------
# Failures

FALLOS = [
    # Line 31: adding 1 to the life, its int conversion, the call of range.
    (dict(vidaUtil=NAN), ValueError, "cannot convert float NaN to integer", 31),
    (dict(vidaUtil=INF), OverflowError, "cannot convert float infinity to integer", 31),
    (dict(vidaUtil=-INF), OverflowError, "cannot convert float infinity to integer", 31),
    (dict(vidaUtil=None), TypeError, "unsupported operand type(s) for +: 'NoneType' and 'int'", 31),
    (dict(vidaUtil="3"), TypeError, mensaje_de(referencia.formulaVan, vidaUtil="3"), 31),
    (dict(vidaUtil=10 ** 20), OverflowError, mensaje_de(referencia.formulaVan, vidaUtil=10 ** 20), 31),
    # Line 32: one year's term; a rate of return of -1 divides by zero in
    # year 1; the in-place addition; a power that overflows in year 2, once
    # year 1 is summed.
    (dict(ahorroEconomicoAnual=100, tasaIncrementoPrecioEnergia=0, tasaRetornoInversion=-1, vidaUtil=3),
     ZeroDivisionError, mensaje_de(referencia.formulaVan, ahorroEconomicoAnual=100, tasaIncrementoPrecioEnergia=0,
                                   tasaRetornoInversion=-1, vidaUtil=3), 32),
    (dict(ahorroEconomicoAnual=100, tasaRetornoInversion=-1.0, vidaUtil=3), ZeroDivisionError,
     mensaje_de(referencia.formulaVan, ahorroEconomicoAnual=100, tasaRetornoInversion=-1.0, vidaUtil=3), 32),
    (dict(ahorroEconomicoAnual=None, vidaUtil=1), TypeError,
     "unsupported operand type(s) for *: 'NoneType' and 'float'", 32),
    (dict(tasaIncrementoPrecioEnergia="x", vidaUtil=1), TypeError,
     "unsupported operand type(s) for +: 'int' and 'str'", 32),
    (dict(ahorroEconomicoAnual=UN_DIA, tasaIncrementoPrecioEnergia=0, tasaRetornoInversion=0, vidaUtil=2),
     TypeError, "unsupported operand type(s) for +=: 'int' and 'datetime.timedelta'", 32),
    (dict(ahorroEconomicoAnual=1.0, tasaIncrementoPrecioEnergia=1e200, vidaUtil=2), OverflowError,
     "(34, 'Numerical result out of range')", 32),
    # Line 34: the negation, the multiplication, the subtraction.
    (dict(inversionInicial=None), TypeError, "bad operand type for unary -: 'NoneType'", 34),
    (dict(inversionInicial="150"), TypeError, "bad operand type for unary -: 'str'", 34),
    (dict(costesMantenimientoAnual=None), TypeError,
     "unsupported operand type(s) for *: 'NoneType' and 'float'", 34),
    (dict(costesMantenimientoAnual="ab", vidaUtil=2), TypeError,
     "unsupported operand type(s) for -: 'float' and 'str'", 34),
]


@pytest.mark.parametrize("argumentos, error, mensaje, linea", FALLOS)
def test_fallos(argumentos, error, mensaje, linea):
    with pytest.raises(error) as excinfo:
        formulaVan(**argumentos)
    assert type(excinfo.value) is error
    assert str(excinfo.value) == mensaje
    assert entradas(excinfo) == [(fn("formulaVan"), linea)]


@pytest.mark.parametrize("argumentos, linea", [
    (dict(vidaUtil=Parcial(3.0, ("__add__",))), 31),
    (dict(ahorroEconomicoAnual=Parcial(100.0, ("__mul__",), tras=2), vidaUtil=3), 32),
    (dict(tasaRetornoInversion=Parcial(0.25, ("__radd__",)), vidaUtil=3), 32),
    (dict(vidaUtil=Parcial(3.0, ("__rmul__",))), 34),
])
def test_error_de_un_operando_sale_intacto(argumentos, linea):
    """An operand's own exception is the one the caller sees, and its method's
    frame lies inside the module's entry."""
    operando = [v for v in argumentos.values() if isinstance(v, Parcial)][0]
    with pytest.raises(ArithmeticError) as excinfo:
        formulaVan(**argumentos)
    assert excinfo.value is operando.error
    assert entradas(excinfo) == [(fn("formulaVan"), linea)]
    pila = traceback.extract_tb(excinfo.tb)
    propia = [k for k, entrada in enumerate(pila) if entrada[0] == ARCHIVO][0]
    assert [entrada[2] for entrada in pila[propia + 1:]] == ["metodo", "operar"]


# ---------------------------------------------------------------------------
# Comparison with the reference


_REALES = [0.0, -0.0, 0.1, 0.25, -0.5, -1.0, 1.0, 1e-12, 5e-324, 1e308, -1e308, NAN, INF, -INF]
_LARGOS = [entero_largo(0), entero_largo(3), -entero_largo(7), 10 ** 20, -(10 ** 19), 2 ** 63, MAXINT + 1, -MAXINT - 1]
# The operations that formulaVan applies to each parameter.
_OPERACIONES_DE = {
    "inversionInicial": ("__neg__",),
    "ahorroEconomicoAnual": ("__mul__",),
    "tasaIncrementoPrecioEnergia": ("__radd__",),
    "costesMantenimientoAnual": ("__mul__",),
    "tasaRetornoInversion": ("__radd__",),
    "vidaUtil": ("__add__", "__rmul__"),
}


def _parcial(rng, nombre, valor):
    falla = rng.choice(_OPERACIONES_DE[nombre] + (None,))
    return Parcial(valor, (falla,) if falla else (), tras=rng.randint(1, 3))


def _numero(rng, nombre):
    tipo = rng.randrange(12)
    if tipo < 2:
        return rng.randint(-5, 5)
    if tipo == 2:
        return rng.randint(-10 ** 4, 10 ** 4)
    if tipo == 3:
        return rng.choice(_LARGOS)
    if tipo == 4:
        return rng.uniform(-1e3, 1e3)
    if tipo == 5:
        return rng.choice(_REALES)
    if tipo == 6:
        return numpy.float64(rng.choice(_REALES + [rng.uniform(-1e3, 1e3)]))
    if tipo == 7:
        return numpy.int64(rng.randint(-10 ** 4, 10 ** 4))
    if tipo == 8:
        return rng.choice([True, False, MAXINT, -MAXINT - 1])
    if tipo == 9:
        return _parcial(rng, nombre, rng.uniform(-1e3, 1e3))
    if tipo == 10:
        return rng.choice([None, "x", Explota()])
    return rng.choice([0, 1, 2, -1, -2, -1.0, 0.05, -0.5, numpy.float64(0.03), numpy.float64(-1.0),
                       numpy.int64(-1), numpy.int64(2)])


def _entero(rng, nombre):
    return rng.choice([rng.randint(-5, 5), rng.randint(-5, 5), rng.randint(-10 ** 4, 10 ** 4), rng.choice(_LARGOS),
                       rng.choice([True, False, MAXINT, -MAXINT - 1])])


def _vida(rng):
    tipo = rng.randrange(10)
    if tipo < 3:
        return rng.randint(-3, 40)
    if tipo == 3:
        return rng.uniform(-3.0, 40.0)
    if tipo == 4:
        return numpy.float64(rng.uniform(-3.0, 40.0))
    if tipo == 5:
        return numpy.int64(rng.randint(-3, 40))
    if tipo == 6:
        return rng.choice([True, False, entero_largo(0), entero_largo(3), entero_largo(40), 0.5, 0.99, 1.0, 2.5, -0.5])
    if tipo == 7:
        return rng.choice([NAN, INF, -INF, numpy.float64(NAN), 10 ** 20, 1e20, None, "3"])
    if tipo == 8:
        return _parcial(rng, "vidaUtil", rng.uniform(0.0, 40.0))
    return Explota()


def _caso(semilla):
    """One argument set: a positional prefix, then each later parameter by a
    byte-string or unicode keyword or left to its default.  The same seed
    gives equal, fresh objects."""
    rng = random.Random(semilla)
    # One set in four is all whole numbers, whose terms are floored.
    numero = _entero if rng.random() < 0.25 else _numero
    valores = [numero(rng, nombre) for nombre in NOMBRES[:5]] + [_vida(rng)]
    m = rng.randint(0, 6)
    kwds = {}
    for nombre, valor in zip(NOMBRES[m:], valores[m:]):
        modo = rng.random()
        if modo < 0.15:
            continue
        kwds[texto(nombre) if modo < 0.35 else nombre] = valor
    return tuple(valores[:m]), kwds


def test_igual_que_la_referencia():
    distintos = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # NumPy's overflow warnings, the same on both sides
        for semilla in range(3000):
            args, kwds = _caso(semilla)
            modulo = desenlace(formulaVan, args, kwds)
            args, kwds = _caso(semilla)
            esperado = desenlace(referencia.formulaVan, args, kwds)
            if modulo != esperado:
                distintos.append((semilla, args, kwds, modulo, esperado))
    assert distintos == []


# A class of Python code may take the name of NumPy's integer type, but it is
# no integer: its values divide as floats, as the reference divides them.
# Its arithmetic keeps its type, so that both operands of the year's
# division are of it.
def _del_falso(operacion):
    return lambda a, b: UnFalso(operacion(float(a), float(b)))


EnteroFalso = type("numpy.integer", (float,), {})
UnFalso = type("UnFalso", (EnteroFalso,), dict(
    ("__%s__" % nombre, _del_falso(operacion)) for nombre, operacion in [
        ("add", lambda a, b: a + b), ("radd", lambda a, b: b + a), ("mul", lambda a, b: a * b),
        ("rmul", lambda a, b: b * a), ("pow", lambda a, b: a ** b)]))


@pytest.mark.parametrize("args", [
    (0.0, UnFalso(7.0), 0, 0.0, UnFalso(0.5), 2),
    (0.0, UnFalso(100.0), UnFalso(0.02), 0.0, UnFalso(0.05), 10),
])
def test_una_clase_con_el_nombre_de_los_enteros_de_numpy_divide_como_real(args):
    assert desenlace(formulaVan, args) == desenlace(referencia.formulaVan, args)


# ---------------------------------------------------------------------------
# Reference counts

EXITOS = [
    (),
    (150, 100, 0, 10, 1, 3),
    (150.0, 100.0, 0.02, 10.0, 0.25, 30.0),
    (10 ** 20, 10 ** 20, 1, 10, 0, 5),
    (150, 100, 0, 10, numpy.float64(0.25), 3),
    tuple(numpy.int64(x) for x in (150, 100, 0, 10, 1, 3)),
    (150, 100, 0, 10, 1, 2.5),
]


@pytest.mark.parametrize("argumentos", EXITOS)
def test_sin_fugas_en_los_exitos(argumentos):
    sin_fugas(lambda: formulaVan(*argumentos))
    sin_fugas(lambda: formulaVan(**dict(zip(NOMBRES, argumentos))))


@pytest.mark.parametrize("argumentos", [fallo[0] for fallo in FALLOS])
def test_sin_fugas_en_los_fallos(argumentos):
    sin_fugas(lambda: formulaVan(**argumentos))


@pytest.mark.parametrize("argumentos", [
    # Each call gets fresh operands, so that the failure waits for the same
    # year every time: at line 32 in year 3, with two years summed, and at
    # line 34 once the loop is done.
    lambda: dict(ahorroEconomicoAnual=Parcial(100.0, ("__mul__",), tras=3), vidaUtil=5),
    lambda: dict(tasaIncrementoPrecioEnergia=Parcial(0.02, ("__radd__",), tras=2), vidaUtil=5),
    lambda: dict(vidaUtil=Parcial(3.0, ("__add__",))),
    lambda: dict(vidaUtil=Parcial(3.0, ("__rmul__",))),
    lambda: dict(inversionInicial=Explota(), ahorroEconomicoAnual=1.0, vidaUtil=4),
])
def test_sin_fugas_con_operandos_que_fallan(argumentos):
    sin_fugas(lambda: formulaVan(**argumentos()))
