# -*- coding: utf-8 -*-
"""Re-entrancy and threads.

- Operands whose arithmetic, conversions or comparisons call back into the
  module (each of the three functions, nested several deep, failing inside
  with the failure caught, failing with the failure let through, or
  rebinding ``formulaVan`` while a search runs) give the reference's answer;
  a failure that crosses such a call carries the traceback entries of both
  the outer and the inner calls, as the reference's frames give them.
- Several Python threads calling all three functions at once, with the
  interpreter switching threads after every bytecode, give exactly the
  results of the same calls made one by one on a single thread.
"""
import random
import sys
import threading

import numpy
import pytest

import referencia
import rentabilidadMedidas
from compat import PY3
from dobles import ErrorRaro, Rompe
from oraculo import desenlace, enlazar, fn

EJEMPLO = ([600, 400], 150, 0.02, [10, 5], [10, 5])


def resultado(modulo, funcion, args=(), kwds=None):
    """The outcome of a call of ``funcion`` of the module or of the
    reference: ('ok', key of the result) or ('error', class, message,
    traceback entries as the module gives them)."""
    return desenlace(getattr(modulo, funcion), args, kwds)


# ---------------------------------------------------------------------------
# Operands that call back into the module
# ---------------------------------------------------------------------------


def _llamada_exacta(funcion, args=(), kwds=None):
    """A call into the module that checks its own outcome against the one
    the same call gives at the top level."""
    esperado = resultado(rentabilidadMedidas, funcion, args, kwds)

    def llamada():
        obtenido = resultado(rentabilidadMedidas, funcion, args, kwds)
        if obtenido != esperado:
            raise AssertionError("nested %s: %r, not %r" % (funcion, obtenido, esperado))

    return llamada


def _llamada_que_falla(funcion, kwds):
    """A call into the module that fails; the failure goes through."""
    return lambda: getattr(rentabilidadMedidas, funcion)(**kwds)


class Eco(object):
    """A number that, before each of its operations, makes the call
    ``llamada`` into the module, and then acts as ``valor`` does."""

    def __init__(self, valor, llamada):
        self.valor, self.llamada = valor, llamada

    def __repr__(self):
        return "Eco(%r)" % (self.valor,)

    def _v(self):
        self.llamada()
        return self.valor


def _eco_binaria(op, reflejada):
    if reflejada:
        return lambda self, otro: op(otro, self._v())
    return lambda self, otro: op(self._v(), otro)


for _nombre, _op in (("add", lambda a, b: a + b), ("sub", lambda a, b: a - b), ("mul", lambda a, b: a * b),
                     ("div", lambda a, b: a / b), ("truediv", lambda a, b: a / b), ("pow", lambda a, b: a ** b),
                     ("gt", lambda a, b: a > b), ("lt", lambda a, b: a < b), ("ge", lambda a, b: a >= b),
                     ("le", lambda a, b: a <= b), ("eq", lambda a, b: a == b), ("ne", lambda a, b: a != b)):
    setattr(Eco, "__%s__" % _nombre, _eco_binaria(_op, False))
    if _nombre in ("add", "sub", "mul", "div", "truediv", "pow"):
        setattr(Eco, "__r%s__" % _nombre, _eco_binaria(_op, True))
Eco.__neg__ = lambda self: -self._v()
Eco.__float__ = lambda self: float(self._v())
Eco.__int__ = lambda self: int(self._v())
Eco.__nonzero__ = Eco.__bool__ = lambda self: bool(self._v())
Eco.__hash__ = lambda self: hash(self.valor)


class CambiaFormula(object):
    """A saving that, at its first multiplication, rebinds ``formulaVan``
    among the globals of ``modulo`` (the module or the reference) to a
    function that calls the one bound before and takes 1.0 off its value:
    the evaluations after that point use the new one."""

    def __init__(self, valor, modulo):
        self.valor, self.modulo = valor, modulo

    def __mul__(self, otro):
        original = self.modulo.formulaVan
        if not getattr(original, "cambiada", False):
            def cambiada(**kwds):
                return original(**kwds) - 1.0
            cambiada.cambiada = True
            self.modulo.formulaVan = cambiada
        return self.valor * otro

    def __rmul__(self, otro):
        return self.__mul__(otro)


def _profundo(nivel):
    """An Eco whose call into the module carries an Eco one level less deep."""
    if nivel == 0:
        return 150.0
    otro = _profundo(nivel - 1)
    return Eco(150.0, lambda: rentabilidadMedidas.formulaVan(100.0, otro, 0.02, 1.0, 0.05, 3))


_TIR = _llamada_exacta("tir", EJEMPLO)
_VAN = _llamada_exacta("formulaVan", (150.0, 100.0, 0.0, 10.0, 0.25, 3.0))
_BUSQUEDA = _llamada_exacta("funcionTirAproximacion", (1400.0, 150, 0.02, 15, 10))
_FALLO_ATRAPADO = _llamada_exacta("formulaVan", (), {"vidaUtil": None})
_FALLO_TIR_ATRAPADO = _llamada_exacta("tir", ([1], 2, 0.0, [1], [0]))
_FALLO = _llamada_que_falla("formulaVan", {"vidaUtil": None})

# (name, function, what to call it with for the module or the reference,
#  outcome kind).
REENTRADAS = [
    ("van-ahorro-llama-tir", "formulaVan",
     lambda m: ((1000.0, Eco(150.0, _TIR), 0.02, 10.0, 0.05, 6), None), "ok"),
    ("van-tasas-llaman-busqueda-y-van", "formulaVan",
     lambda m: ((1000.0, 150.0, Eco(0.02, _VAN), 10.0, Eco(0.05, _BUSQUEDA), 4), None), "ok"),
    ("van-vida-llama-tir", "formulaVan",
     lambda m: ((1000.0, 150.0, 0.02, 10.0, 0.05, Eco(4, _TIR)), None), "ok"),
    ("van-fallo-interior-atrapado", "formulaVan",
     lambda m: ((Eco(1000.0, _FALLO_ATRAPADO), 150.0, 0.0, Eco(10.0, _FALLO_TIR_ATRAPADO), 0.05, 3), None),
     "ok"),
    ("van-anidada-tres-niveles", "formulaVan", lambda m: ((1000.0, _profundo(3), 0.0, 10.0, 0.05, 3), None), "ok"),
    ("busqueda-ahorro-llama-van", "funcionTirAproximacion",
     lambda m: ((), {"inversionInicial": 1400.0, "ahorroEconomicoAnual": Eco(150, _VAN),
                     "tasaIncrementoPrecioEnergia": 0.02, "costesMantenimientoAnual": 15, "vidaUtil": 10}), "ok"),
    ("busqueda-tasas-llaman-tir", "funcionTirAproximacion",
     lambda m: ((1400.0, 150, 0.02, 15, 10, Eco(0.0, _TIR), Eco(1.0, _TIR), 0.1), None), "ok"),
    ("tir-secuencias-llaman", "tir",
     lambda m: (([Eco(600, _TIR), 400], 150, 0.02, [Eco(10, _BUSQUEDA), 5], [Eco(10, _VAN), 5]), None), "ok"),
    ("tir-ahorro-llama-tir", "tir", lambda m: (([600, 400], Eco(150, _TIR), 0.02, [10, 5], [10, 5]), None), "ok"),
    ("tir-costes-fallo-atrapado", "tir",
     lambda m: (([600, 400], 150, 0.02, [Eco(10, _FALLO_TIR_ATRAPADO), 5], [10, 5]), None), "ok"),
    ("tir-cambia-formula", "tir", lambda m: (([600, 400], CambiaFormula(150, m), 0.02, [10, 5], [10, 5]), None),
     "ok"),
    ("busqueda-cambia-formula", "funcionTirAproximacion",
     lambda m: ((1400.0, CambiaFormula(150, m), 0.02, 15, 10, 0.0, 1.0, 0.01), None), "ok"),
    ("van-fallo-interior", "formulaVan", lambda m: ((1000.0, Eco(150.0, _FALLO), 0.02, 10.0, 0.05, 3), None),
     "error"),
    ("tir-fallo-interior-en-pasada", "tir",
     lambda m: (([600, 400], Eco(150, _FALLO), 0.02, [10, 5], [10, 5]), None), "error"),
    ("tir-fallo-interior-en-inversion", "tir",
     lambda m: (([Eco(600, _FALLO), 400], 150, 0.02, [10, 5], [10, 5]), None), "error"),
]


@pytest.mark.parametrize("nombre, funcion, hacer, tipo", REENTRADAS, ids=[c[0] for c in REENTRADAS])
def test_reentrada_da_lo_de_la_referencia(nombre, funcion, hacer, tipo):
    salida = {}
    for modulo in (rentabilidadMedidas, referencia):
        original = modulo.formulaVan
        try:
            args, kwds = hacer(modulo)
            salida[modulo] = resultado(modulo, funcion, args, kwds)
        finally:
            modulo.formulaVan = original
    assert salida[rentabilidadMedidas] == salida[referencia]
    assert salida[rentabilidadMedidas][0] == tipo, salida[rentabilidadMedidas]


def test_fallo_interior_lleva_las_entradas_de_ambas_llamadas():
    """A failure raised by a call into the module that an operand made,
    inside the outer call's passes: the outer entries, then the inner one."""
    obtenido = resultado(rentabilidadMedidas, "tir", ([600, 400], Eco(150, _FALLO), 0.02, [10, 5], [10, 5]))
    assert obtenido[:3] == ("error", TypeError, "unsupported operand type(s) for +: 'NoneType' and 'int'")
    assert obtenido[3] == [(fn("tir"), 98), (fn("funcionTirAproximacion"), 53), (fn("formulaVan"), 32),
                           (fn("formulaVan"), 31)]


# ---------------------------------------------------------------------------
# Threads
# ---------------------------------------------------------------------------


class Lento(float):
    """A float whose every operation runs as Python code and answers with a
    Lento, so that the interpreter can switch threads in the middle of each
    of the module's calls."""

    def __repr__(self):
        return "Lento(%r)" % float(self)


# Which call of which thread each Lento operation ran in, in order: the
# proof that calls of different threads ran interleaved.
_hilo = threading.local()
_huellas = []


def _lenta(nombre):
    metodo = getattr(float, nombre)

    def operacion(self, *otros):
        _huellas.append(getattr(_hilo, "llamada", None))
        r = metodo(self, *otros)
        return Lento(r) if isinstance(r, float) else r

    return operacion


for _nombre in ("__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__div__", "__rdiv__",
                "__truediv__", "__rtruediv__", "__pow__", "__rpow__", "__neg__"):
    # Classic division on 2.7, true division on 3 (which has no __div__).
    if hasattr(float, _nombre):
        setattr(Lento, _nombre, _lenta(_nombre))
Lento.__gt__ = lambda self, otro: float(self) > otro
Lento.__lt__ = lambda self, otro: float(self) < otro


def _lentos(*valores):
    return tuple(Lento(v) for v in valores)


CASOS_HILOS = [
    ("formulaVan", (150.0, 100.0, 0.0, 10.0, 0.25, 3.0), None),
    ("formulaVan", (150, 100, 0, 10, 1, 3), None),
    ("formulaVan", _lentos(1000.0, 150.0, 0.02, 10.0, 0.05) + (8,), None),
    ("formulaVan", (), {"vidaUtil": None}),
    ("formulaVan", (100, 10, 0, 1, -1, 3), None),
    ("formulaVan", (None, 10, 0, 1, 0.1, 3), None),
    ("formulaVan", tuple(range(7)), None),
    ("formulaVan", (), {"tasa": 1}),
    ("formulaVan", (), {1: 2}),
    ("funcionTirAproximacion", (1400.0, 150, 0.02, 15, 10), None),
    ("funcionTirAproximacion", _lentos(1400.0, 150, 0.02, 15) + (10, 0.0, 1.0, 0.05), None),
    ("funcionTirAproximacion", (), None),
    ("funcionTirAproximacion", (), {"step": 0}),
    ("funcionTirAproximacion", (1.0, 1.0, 0.0, 0.0, None), None),
    ("funcionTirAproximacion", (1.0, numpy.array([1.0, 2.0]), 0.0, 0.0, 3), None),
    ("tir", EJEMPLO, None),
    ("tir", ([600, 400], Lento(150), Lento(0.02), [10, 5], [10, 5]), None),
    ("tir", ([600, 400], 0, 0.02, [10, 5], [10, 5]), None),
    ("tir", (), None),
    ("tir", ([1], 2, 0.0, [1], Rompe([1, 2], 1, lambda: ErrorRaro("vida"))), None),
    ("tir", ([1], 2, 0.0, [1], [0]), None),
    ("tir", ([1], 2, 0.0, ["a", "b"], [3]), None),
    ("tir", ([600, 400], 150, None, [10, 5], [10, 5]), None),
    ("tir", ([Eco(600, _VAN), 400], Eco(150, _BUSQUEDA), 0.02, [10, 5], [10, 5]), None),
    ("formulaVan", (1000.0, Eco(150.0, _FALLO), 0.02, 10.0, 0.05, 3), None),
]
HILOS = 6
RONDAS = 12


def test_hilos_dan_lo_mismo_que_uno_solo():
    solo = [resultado(rentabilidadMedidas, f, a, k) for f, a, k in CASOS_HILOS]
    # The single-threaded outcomes are the reference's (binding errors
    # aside, whose messages a Python function words otherwise), so that a
    # fault common to every call is not taken for the truth.
    for (f, a, k), o in zip(CASOS_HILOS, solo):
        if enlazar(f, a, k)[0] == "ok":
            assert o == resultado(referencia, f, a, k), (f, a, k)
    errores = []

    def trabajo(semilla):
        orden = list(range(len(CASOS_HILOS))) * RONDAS
        random.Random(semilla).shuffle(orden)
        try:
            for n, j in enumerate(orden):
                f, a, k = CASOS_HILOS[j]
                _hilo.llamada = (semilla, n)
                o = resultado(rentabilidadMedidas, f, a, k)
                if o != solo[j]:
                    errores.append("thread %d, %s%r %r: %r, not %r" % (semilla, f, a, k, o, solo[j]))
        except BaseException as e:  # noqa: BLE001 - reported below
            errores.append("thread %d: %r" % (semilla, e))

    def partidas():
        """How many calls had their operations split by another thread's."""
        primera, ultima = {}, {}
        for k, huella in enumerate(_huellas):
            primera.setdefault(huella, k)
            ultima[huella] = k
        return sum(1 for h in primera if h is not None and
                   any(x is not None and x[0] != h[0] for x in _huellas[primera[h]:ultima[h] + 1]))

    # Threads switch as often as the interpreter allows: at every check on
    # 2.7, at the shortest interval on 3.  Whether a call is split at all is
    # the scheduler's: on a loaded machine of few cores the threads may run
    # one after another, so the rounds run again, with other orders, until
    # some call was split (the proof that the threads met), a few times at
    # the most.
    if PY3:
        intervalo = sys.getswitchinterval()
        sys.setswitchinterval(1e-6)
    else:
        intervalo = sys.getcheckinterval()
        sys.setcheckinterval(1)
    try:
        for intento in range(10):
            del _huellas[:]
            hilos = [threading.Thread(target=trabajo, args=(intento * HILOS + k,)) for k in range(HILOS)]
            for h in hilos:
                h.start()
            for h in hilos:
                h.join()
            assert not errores, "\n".join(errores[:10])
            if partidas() > 0:
                break
    finally:
        if PY3:
            sys.setswitchinterval(intervalo)
        else:
            sys.setcheckinterval(intervalo)
    assert partidas() > 0
