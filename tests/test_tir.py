# -*- coding: utf-8 -*-
"""tir: the internal rate of return of a set of measures, from the totals of
its per-measure sequences through three ever finer passes of the search
(a pass that misses the sign change at its upper end made once more) and
the interpolation between the ends of the last bracket."""
import operator
import random

import numpy
import pytest

from compat import entero_largo, suma
import referencia
import rentabilidadMedidas as rm
from dobles import Espia, Guion, Simbolo, VerdadRota
from oraculo import (PARAMETROS, clave, desenlace, entradas, esperado, fn, mensaje_de, sin_fugas,
                     sin_fugas_donde_se_cuenta)

TIR = fn("tir")
FTA = fn("funcionTirAproximacion")
FV = fn("formulaVan")
EJEMPLO = ([600, 400], 150, 0.02, [10, 5], [10, 5])
# The keywords of every pass and of every evaluation.
CLAVES_PASADA = frozenset(PARAMETROS["funcionTirAproximacion"])
CLAVES_VAN = frozenset(PARAMETROS["formulaVan"])
# Those of them that carry the totals.
COMUNES = sorted(CLAVES_PASADA & CLAVES_VAN)


class Cifra(float):
    """A figure that is recognisably the caller's own object."""


def test_ejemplo(monkeypatch):
    espia = Espia(rm.funcionTirAproximacion)
    monkeypatch.setattr(rm, "funcionTirAproximacion", espia)
    tasa = rm.tir(*EJEMPLO)
    assert type(tasa) is numpy.float64
    assert abs(tasa - 0.013964) < 1e-6
    assert clave(tasa) == clave(referencia.tir(*EJEMPLO))
    rangos = [(kwds["tasaInicial"], kwds["tasaFinal"], kwds["step"]) for kwds in espia.claves]
    assert numpy.allclose(rangos, [(0.0, 200.0, 0.1), (0.0, 0.1, 0.01), (0.01, 0.02, 0.001)])


class Sumando(object):
    """A cost that writes down every addition it takes part in, as (left,
    right) by name, and gives the sum's name."""

    def __init__(self, nombre, registro):
        self.nombre = nombre
        self.registro = registro

    def _suma(self, izquierda, derecha):
        self.registro.append((izquierda, derecha))
        return Sumando("(%s+%s)" % (izquierda, derecha), self.registro)

    def __add__(self, otro):
        return self._suma(self.nombre, getattr(otro, "nombre", repr(otro)))

    def __radd__(self, otro):
        return self._suma(repr(otro), self.nombre)


def _costes_que_fallan():
    yield 1.5
    raise ArithmeticError("costes")


# The sums of the costs where the interpreter's sum may give another last bit
# (from 3.12 it adds floats with compensation) or fail otherwise.
SUMAS = [
    ("decimos", lambda: [0.1, 0.2, 0.3]),
    ("grandes y pequenos", lambda: [1e16, 1.0, -1e16, 1.0]),
    ("enteros y floats", lambda: (3, 0.1, 2 ** 60, 0.7)),
    ("generador", lambda: (x / 10.0 for x in range(1, 8))),
    ("float64", lambda: numpy.array([0.1, 0.2, 0.3])),
    ("ninguno", lambda: []),
    ("un None", lambda: [1.5, None]),
    ("iterador que falla", _costes_que_fallan),
]


@pytest.mark.parametrize("costes", [c[1] for c in SUMAS], ids=[c[0] for c in SUMAS])
def test_los_costes_se_suman_como_en_27(monkeypatch, costes):
    """The maintenance costs are summed as Python 2.7's sum does: `+` from
    the int 0, item by item from the left, whatever the interpreter's own
    sum does; its failures are reported at line 96."""
    espia = Espia(rm.funcionTirAproximacion)
    monkeypatch.setattr(rm, "funcionTirAproximacion", espia)
    args = lambda: ([600, 400], 150, 0.02, costes(), [10, 5])  # noqa: E731
    assert desenlace(rm.tir, args()) == esperado(referencia.tir, args())
    if espia.claves:
        assert clave(espia.claves[0]["costesMantenimientoAnual"]) == clave(suma(costes()))


def test_los_costes_se_suman_de_izquierda_a_derecha(monkeypatch):
    registro = []
    monkeypatch.setattr(rm, "funcionTirAproximacion", Guion((None, None)))
    assert rm.tir([1], 1.0, 0.0, [Sumando(n, registro) for n in "abc"], [1]) is None
    assert registro == [("0", "a"), ("(0+a)", "b"), ("((0+a)+b)", "c")]


CLASES = [
    ("listas", list),
    ("tuplas", tuple),
    ("arrays", numpy.array),
    ("arrays de float", lambda s: numpy.array(s, dtype=float)),
    ("iteradores de un solo uso", iter),
]
CONJUNTOS = [
    ("ejemplo", EJEMPLO),
    ("decimales", ([1000.0, 250.0, 80.0], 420.0, 0.0, [12.5, 3.0, 1.0], [20, 8, 3])),
    ("mas inversiones que vidas", ([600, 400, 999], 150, 0.02, [10], [10, 5])),
    ("mas vidas que inversiones", ([600], 150.0, 0.02, [10, 5], [10, 5, 20])),
    ("raiz en cero", ([100], 10.0, 0.0, [0], [10])),
]


@pytest.mark.parametrize("clase", [c[1] for c in CLASES], ids=[c[0] for c in CLASES])
@pytest.mark.parametrize("medidas", [c[1] for c in CONJUNTOS], ids=[c[0] for c in CONJUNTOS])
def test_secuencias_de_toda_clase_como_la_referencia(clase, medidas):
    def hacer():
        inversiones, ahorro, energia, costes, vidas = medidas
        return clase(inversiones), ahorro, energia, clase(costes), clase(vidas)
    assert desenlace(rm.tir, hacer()) == desenlace(referencia.tir, hacer())
    sin_fugas_donde_se_cuenta(lambda: rm.tir(*hacer()))


class VidaFlotante(float):
    """A life whose float conversion is twice its value."""

    def __float__(self):
        return 2 * float.__float__(self)


class VidaEntera(int):
    """A whole life whose float conversion is twice its value."""

    def __float__(self):
        return 2.0 * int(self)


# investments, costs and lives (made afresh), then what the first pass must
# receive as inversionInicial, costesMantenimientoAnual and vidaUtil
TOTALES = [
    ("ejemplo", lambda: ([600, 400], [10, 5], [10, 5]), 1400.0, 15, 10),
    ("una vida de un tercio", lambda: ([300, 100], [1.5], [3, 10]), 1100.0, 1.5, 10),
    ("mas inversiones que vidas", lambda: ([600, 400, 999], [], [10, 5]), 1400.0, 0, 10),
    ("mas vidas que inversiones", lambda: ([600], [2, 3], [10, 20]), 1200.0, 5, 20),
    ("vidas de un solo uso", lambda: ([600, 400], iter([1]), iter([10, 5])), 0, 1, 10),
    ("arrays", lambda: (numpy.array([600, 400]), numpy.array([10, 5]), numpy.array([10, 5])),
     numpy.float64(1400.0), numpy.int64(15), numpy.int64(10)),
    ("vida flotante con su conversion", lambda: ([600, 400], [], [VidaFlotante(10.0), VidaFlotante(5.0)]),
     700.0, 0, VidaFlotante(10.0)),
    ("vida entera con su conversion", lambda: ([600, 400], [], [VidaEntera(10), VidaEntera(5)]),
     700.0, 0, VidaEntera(10)),
]


@pytest.mark.parametrize("hacer, inversion, costes, vida", [t[1:] for t in TOTALES], ids=[t[0] for t in TOTALES])
def test_totales_de_la_primera_pasada(monkeypatch, hacer, inversion, costes, vida):
    pasada = Guion((None, None))
    monkeypatch.setattr(rm, "funcionTirAproximacion", pasada)
    inversiones, costes_, vidas = hacer()
    ahorro, energia = Cifra(150.0), Cifra(0.02)
    assert rm.tir(inversiones, ahorro, energia, costes_, vidas) is None
    [(args, kwds)] = pasada.llamadas
    assert args == () and set(kwds) == CLAVES_PASADA
    assert clave(kwds["inversionInicial"]) == clave(inversion)
    assert clave(kwds["costesMantenimientoAnual"]) == clave(costes)
    assert clave(kwds["vidaUtil"]) == clave(vida)
    assert kwds["ahorroEconomicoAnual"] is ahorro and kwds["tasaIncrementoPrecioEnergia"] is energia
    assert [clave(kwds[n]) for n in ("tasaInicial", "tasaFinal", "step")] == [clave(0.0), clave(200.0), clave(0.1)]


def _simbolos(diario, nombres, no_menores=()):
    return dict((n, Simbolo(n, diario, menor=n not in no_menores)) for n in nombres.split())


INTERPOLADA = "(a3 - (((a3 - b3) * vA) / (vA - vB)))"


def test_tres_pasadas_y_la_interpolacion(monkeypatch):
    diario = []
    s = _simbolos(diario, "a1 b1 a2 b2 a3 b3 vA vB")
    pasadas = Guion((s["a1"], s["b1"]), (s["a2"], s["b2"]), (s["a3"], s["b3"]))
    van = Guion(s["vA"], s["vB"])
    monkeypatch.setattr(rm, "funcionTirAproximacion", pasadas)
    monkeypatch.setattr(rm, "formulaVan", van)
    ahorro = Cifra(150.0)
    # tasaIncrementoPrecioEnergia left out: the first pass starts at that
    # very float zero.
    tasa = rm.tir([600, 400], ahorro, arrayCostesMantenimientoAnual=[10, 5], arrayVidaUtil=[10, 5])
    assert tasa.nombre == INTERPOLADA
    assert diario == ["(a1 != None)", "(b1 != None)", "(a2 != None)", "(b2 != None)", "(a3 != None)",
                      "(b3 != None)", "(a3 - b3)", "((a3 - b3) * vA)", "(vA - vB)",
                      "(((a3 - b3) * vA) / (vA - vB))", INTERPOLADA]
    uno, dos, tres = pasadas.claves
    assert all(set(kwds) == CLAVES_PASADA for kwds in pasadas.claves)
    assert all(kwds[n] is uno[n] for kwds in (dos, tres) for n in COMUNES)
    assert uno["ahorroEconomicoAnual"] is ahorro
    assert uno["tasaInicial"] is uno["tasaIncrementoPrecioEnergia"]
    assert dos["tasaInicial"] is s["a1"] and dos["tasaFinal"] is s["b1"]
    assert tres["tasaInicial"] is s["a2"] and tres["tasaFinal"] is s["b2"]
    assert [clave(kwds["step"]) for kwds in pasadas.claves] == [clave(0.1), clave(0.01), clave(0.001)]
    assert all(set(kwds) == CLAVES_VAN for kwds in van.claves)
    assert [kwds["tasaRetornoInversion"] for kwds in van.claves] == [s["a3"], s["b3"]]
    assert all(kwds[n] is uno[n] for kwds in van.claves for n in COMUNES)


def test_cada_pasada_y_cada_extremo_buscan_su_funcion(monkeypatch):
    resto = Guion((0.1, 0.11), (0.1, 0.101))
    superior = Guion(-1.0)

    def primera(**kwds):
        monkeypatch.setattr(rm, "funcionTirAproximacion", resto)
        return (0.1, 0.2)

    def inferior(**kwds):
        monkeypatch.setattr(rm, "formulaVan", superior)
        return 1.0

    monkeypatch.setattr(rm, "funcionTirAproximacion", primera)
    monkeypatch.setattr(rm, "formulaVan", inferior)
    tasa = rm.tir([1], 1.0, 0.0, [0], [1])
    assert (len(resto.llamadas), len(superior.llamadas)) == (2, 1)
    assert clave(tasa) == clave(0.1 - (0.1 - 0.101) * 1.0 / (1.0 - -1.0))


N = (None, None)
NORMAL = ["(a1 != None)", "(b1 != None)", "(a2 != None)", "(b2 != None)", "(a3 != None)", "(b3 != None)"]
PASADA1 = ("0.0", "200.0", "0.1")

# answers of the passes (names of Simbolos, N for the pair of two Nones),
# names whose "<" answers false, then the ranges that the passes receive, the
# comparisons and additions made on the way, and what tir returns: True when
# it interpolates, None, or the name of the upper end of the previous bracket
# when a repeated pass still finds no bracket
REPETICIONES = [
    ("ninguna", [("a1", "b1"), ("a2", "b2"), ("a3", "b3")], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a2", "b2", "0.001")], NORMAL, True),
    ("segunda repetida", [("a1", "b1"), N, ("a2", "b2"), ("a3", "b3")], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a1", "(b1 + 0.01)", "0.01"), ("a2", "b2", "0.001")],
     ["(a1 != None)", "(b1 != None)", "(a1 < b1)", "(b1 + 0.01)"] + NORMAL[2:], True),
    ("segunda con un None detras", [("a1", "b1"), ("x", None), ("a2", "b2"), ("a3", "b3")], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a1", "(b1 + 0.01)", "0.01"), ("a2", "b2", "0.001")],
     ["(a1 != None)", "(b1 != None)", "(x != None)", "(a1 < b1)", "(b1 + 0.01)"] + NORMAL[2:], True),
    ("segunda con un None delante", [("a1", "b1"), (None, "x"), ("a2", "b2"), ("a3", "b3")], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a1", "(b1 + 0.01)", "0.01"), ("a2", "b2", "0.001")],
     ["(a1 != None)", "(b1 != None)", "(a1 < b1)", "(b1 + 0.01)"] + NORMAL[2:], True),
    ("segunda tampoco al repetirla", [("a1", "b1"), N, N], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a1", "(b1 + 0.01)", "0.01")],
     ["(a1 != None)", "(b1 != None)", "(a1 < b1)", "(b1 + 0.01)"], "b1"),
    ("segunda sin rango que repetir", [("a1", "b1"), N], ("a1",),
     [PASADA1, ("a1", "b1", "0.01")], ["(a1 != None)", "(b1 != None)", "(a1 < b1)"], None),
    ("tercera repetida", [("a1", "b1"), ("a2", "b2"), N, ("a3", "b3")], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a2", "b2", "0.001"), ("a2", "(b2 + 0.001)", "0.001")],
     NORMAL[:4] + ["(a2 < b2)", "(b2 + 0.001)"] + NORMAL[4:], True),
    ("tercera tampoco al repetirla", [("a1", "b1"), ("a2", "b2"), N, N], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a2", "b2", "0.001"), ("a2", "(b2 + 0.001)", "0.001")],
     NORMAL[:4] + ["(a2 < b2)", "(b2 + 0.001)"], "b2"),
    ("tercera con un None detras", [("a1", "b1"), ("a2", "b2"), ("x", None), N], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a2", "b2", "0.001"), ("a2", "(b2 + 0.001)", "0.001")],
     NORMAL[:4] + ["(x != None)", "(a2 < b2)", "(b2 + 0.001)"], "b2"),
    ("tercera sin rango que repetir", [("a1", "b1"), ("a2", "b2"), N], ("a2",),
     [PASADA1, ("a1", "b1", "0.01"), ("a2", "b2", "0.001")], NORMAL[:4] + ["(a2 < b2)"], None),
    ("las dos repetidas", [("a1", "b1"), N, ("a2", "b2"), N, ("a3", "b3")], (),
     [PASADA1, ("a1", "b1", "0.01"), ("a1", "(b1 + 0.01)", "0.01"), ("a2", "b2", "0.001"),
      ("a2", "(b2 + 0.001)", "0.001")],
     ["(a1 != None)", "(b1 != None)", "(a1 < b1)", "(b1 + 0.01)", "(a2 != None)", "(b2 != None)", "(a2 < b2)",
      "(b2 + 0.001)", "(a3 != None)", "(b3 != None)"], True),
    ("la primera no se repite", [N], (), [PASADA1], [], None),
    ("la primera con un None detras", [("a1", None)], (), [PASADA1], ["(a1 != None)"], None),
]


def _escenario(monkeypatch, respuestas, no_menores):
    """Scripted passes and evaluations made of Simbolos; gives the call and
    what to look at after it."""
    diario = []
    s = _simbolos(diario, "a1 b1 a2 b2 a3 b3 x vA vB", no_menores)
    pasadas = Guion(*[tuple(s.get(n) for n in par) for par in respuestas])
    van = Guion(s["vA"], s["vB"])
    monkeypatch.setattr(rm, "funcionTirAproximacion", pasadas)
    monkeypatch.setattr(rm, "formulaVan", van)

    def llamar():
        pasadas.de_nuevo()
        van.de_nuevo()
        del diario[:]
        return rm.tir([600, 400], 150, 0.02, [10, 5], [10, 5])
    return llamar, pasadas, van, diario


@pytest.mark.parametrize("respuestas, no_menores, rangos, hechos, devuelve", [r[1:] for r in REPETICIONES],
                         ids=[r[0] for r in REPETICIONES])
def test_pasada_sin_corchete_repetida_hasta_el_extremo_mas_su_paso(monkeypatch, respuestas, no_menores, rangos,
                                                                   hechos, devuelve):
    llamar, pasadas, van, diario = _escenario(monkeypatch, respuestas, no_menores)
    tasa = llamar()
    assert [tuple(repr(kwds[n]) for n in ("tasaInicial", "tasaFinal", "step")) for kwds in pasadas.claves] == rangos
    assert diario[:len(hechos)] == hechos
    if devuelve is True:
        assert tasa.nombre == INTERPOLADA
        assert len(van.llamadas) == 2 and len(diario) == len(hechos) + 5
    else:
        # None, or the upper end of the previous bracket: the very object
        # that pass returned.
        esperada = None if devuelve is None else [x for par in pasadas.respuestas for x in par
                                                  if repr(x) == devuelve][0]
        assert tasa is esperada
        assert van.llamadas == [] and diario == hechos
    # A repeated pass differs from the pass it repeats in tasaFinal alone,
    # which adds that pass's own step constant to the previous upper end.
    claves = pasadas.claves
    for antes, ahora in zip(claves, claves[1:]):
        if ahora["tasaInicial"] is antes["tasaInicial"]:
            assert all(ahora[n] is antes[n] for n in CLAVES_PASADA - set(["tasaFinal"]))
            suma, paso = ahora["tasaFinal"].operandos
            assert suma is antes["tasaFinal"] and paso is antes["step"]
    sin_fugas_donde_se_cuenta(llamar)


class Distinta(float):
    """A rate whose comparison with None by != gives ``distinta``."""
    distinta = None

    def __ne__(self, otro):
        return self.distinta


@pytest.mark.parametrize("distinta, pasadas", [
    (False, 1), ([], 1), (entero_largo(0), 1), ("si", 3), (numpy.bool_(True), 3),
], ids=["False", "lista vacia", "cero largo", "cadena", "booleano de NumPy"])
def test_la_prueba_de_None_es_una_comparacion(monkeypatch, distinta, pasadas):
    monkeypatch.setattr(Distinta, "distinta", distinta)
    guion = Guion((Distinta(0.1), 0.2), (0.1, 0.11), (0.1, 0.101))
    monkeypatch.setattr(rm, "funcionTirAproximacion", guion)
    monkeypatch.setattr(rm, "formulaVan", Guion(1.0, -1.0))
    tasa = rm.tir([1], 1.0, 0.0, [0], [1])
    assert len(guion.llamadas) == pasadas
    assert (tasa is None) == (pasadas == 1)

    def llamar():
        guion.de_nuevo()
        rm.formulaVan.de_nuevo()
        return rm.tir([1], 1.0, 0.0, [0], [1])
    sin_fugas_donde_se_cuenta(llamar)


def test_sin_corchete_en_la_primera_pasada(monkeypatch):
    espia = Espia(rm.funcionTirAproximacion)
    monkeypatch.setattr(rm, "funcionTirAproximacion", espia)
    # The value never turns negative below 200.0.
    assert rm.tir([1], 1e9, 0.0, [0], [1]) is None
    assert len(espia.claves) == 1
    monkeypatch.undo()
    sin_fugas_donde_se_cuenta(lambda: rm.tir([1], 1e9, 0.0, [0], [1]))


def test_valor_negativo_ya_en_cero(monkeypatch):
    espia = Espia(rm.funcionTirAproximacion)
    monkeypatch.setattr(rm, "funcionTirAproximacion", espia)
    assert rm.tir([1000], 10.0, 0.0, [0], [10]) is None
    # (0.0, 0.0) from the first pass, an empty second pass, and no repeat.
    assert [(clave(kwds["tasaInicial"]), clave(kwds["tasaFinal"])) for kwds in espia.claves] == [
        (clave(0.0), clave(200.0)), (clave(0.0), clave(numpy.float64(0.0)))]
    monkeypatch.undo()
    sin_fugas_donde_se_cuenta(lambda: rm.tir([1000], 10.0, 0.0, [0], [10]))


class AhorroQueFalla(object):
    def __mul__(self, otro):
        raise ArithmeticError("producto")


class VidaSinFloat(int):
    def __float__(self):
        raise ArithmeticError("float")


class Rara(float):
    """A rate whose comparison with None raises."""

    def __ne__(self, otro):
        raise ArithmeticError("distinta")


class MenorQueFalla(float):
    """A rate whose comparison by < raises."""

    def __lt__(self, otro):
        raise ArithmeticError("menor")


class DistintaRota(float):
    def __ne__(self, otro):
        return VerdadRota(ArithmeticError, "verdad")


def _inversiones_que_fallan():
    yield 600
    raise ArithmeticError("inversiones")


UNA = lambda: ([1], 1.0, 0.0, [0], [1])  # noqa: E731
PASADAS = ((0.1, 0.2), (0.1, 0.11), (0.1, 0.101))


def _caso(medidas=UNA, pasadas=None, van=None, quitar=(), **poner):
    """A call of tir, with scripted passes or evaluations, or other objects,
    bound in the module's globals and names removed from them; ``medidas``
    makes the arguments afresh for each call."""
    def preparar(mp):
        guiones = []
        if pasadas is not None:
            guiones.append(Guion(*pasadas))
            mp.setattr(rm, "funcionTirAproximacion", guiones[-1])
        if van is not None:
            guiones.append(Guion(*van))
            mp.setattr(rm, "formulaVan", guiones[-1])
        for nombre, valor in poner.items():
            mp.setattr(rm, nombre, valor)
        for nombre in quitar:
            mp.delattr(rm, nombre)

        def llamar():
            for guion in guiones:
                guion.de_nuevo()
            return rm.tir(*medidas())
        return llamar
    return preparar


FALLA = ArithmeticError("pasada")

# the call, exception, message and entries (innermost last)
FALLOS = [
    ("sin argumentos", _caso(medidas=lambda: ()), ValueError, mensaje_de(referencia.tir), [(TIR, 90)]),
    ("secuencias vacias", _caso(medidas=lambda: ([], 0.0, 0.0, [], [])), ValueError,
     mensaje_de(referencia.tir, [], 0.0, 0.0, [], []), [(TIR, 90)]),
    ("vidas no iterables", _caso(medidas=lambda: ([1], 1.0, 0.0, [0], 5)), TypeError,
     "'int' object is not iterable", [(TIR, 90)]),
    ("inversiones no iterables", _caso(medidas=lambda: (5, 1.0, 0.0, [0], [1])), TypeError,
     mensaje_de(referencia.tir, 5, 1.0, 0.0, [0], [1]), [(TIR, 92)]),
    ("inversiones que fallan a medias", _caso(medidas=lambda: (_inversiones_que_fallan(), 1.0, 0.0, [0], [10, 5])),
     ArithmeticError, "inversiones", [(TIR, 92)]),
    ("vida cero", _caso(medidas=lambda: ([600, 400], 150, 0.02, [10, 5], [0, 10])), ZeroDivisionError,
     mensaje_de(referencia.tir, [600, 400], 150, 0.02, [10, 5], [0, 10]), [(TIR, 93)]),
    ("inversion que no se multiplica", _caso(medidas=lambda: ([None], 1.0, 0.0, [0], [1])), TypeError,
     "unsupported operand type(s) for *: 'NoneType' and 'int'", [(TIR, 93)]),
    ("vida sin conversion a float", _caso(medidas=lambda: ([1], 1.0, 0.0, [0], [VidaSinFloat(1)])),
     ArithmeticError, "float", [(TIR, 93)]),
    ("costes que no se suman", _caso(medidas=lambda: ([1], 1.0, 0.0, [None], [1])), TypeError,
     "unsupported operand type(s) for +: 'int' and 'NoneType'", [(TIR, 96)]),
    ("costes no iterables", _caso(medidas=lambda: ([1], 1.0, 0.0, 5, [1])), TypeError,
     "'int' object is not iterable", [(TIR, 96)]),
    ("sin funcionTirAproximacion", _caso(quitar=["funcionTirAproximacion"]), NameError,
     "name 'funcionTirAproximacion' is not defined", [(TIR, 98)]),
    ("funcionTirAproximacion no invocable", _caso(funcionTirAproximacion=None), TypeError,
     "'NoneType' object is not callable", [(TIR, 98)]),
    ("la primera pasada falla", _caso(pasadas=[FALLA]), ArithmeticError, "pasada", [(TIR, 98)]),
    ("fallo dentro de formulaVan", _caso(medidas=lambda: ([600, 400], AhorroQueFalla(), 0.02, [10, 5], [10, 5])),
     ArithmeticError, "producto", [(TIR, 98), (FTA, 53), (FV, 32)]),
    ("sin formulaVan en la busqueda", _caso(quitar=["formulaVan"]), NameError, "name 'formulaVan' is not defined",
     [(TIR, 98), (FTA, 53)]),
    ("prueba de None del extremo inferior", _caso(pasadas=[(Rara(0.1), 0.2)]), ArithmeticError, "distinta",
     [(TIR, 107)]),
    ("prueba de None del extremo superior", _caso(pasadas=[(0.1, Rara(0.2))]), ArithmeticError, "distinta",
     [(TIR, 107)]),
    ("verdad de la prueba de None", _caso(pasadas=[(DistintaRota(0.1), 0.2)]), ArithmeticError, "verdad",
     [(TIR, 107)]),
    ("la segunda pasada falla", _caso(pasadas=[(0.1, 0.2), FALLA]), ArithmeticError, "pasada", [(TIR, 108)]),
    ("la segunda pasada repetida falla", _caso(pasadas=[(0.1, 0.2), N, FALLA]), ArithmeticError, "pasada",
     [(TIR, 108)]),
    ("la segunda repetida no se desempaqueta", _caso(pasadas=[(0.1, 0.2), N, (1, 2, 3)]), ValueError,
     "too many values to unpack (expected 2)", [(TIR, 108)]),
    ("prueba de None de la segunda", _caso(pasadas=[(0.1, 0.2), (0.1, Rara(0.11))]), ArithmeticError, "distinta",
     [(TIR, 120)]),
    ("la tercera pasada falla", _caso(pasadas=[(0.1, 0.2), (0.1, 0.11), FALLA]), ArithmeticError, "pasada",
     [(TIR, 122)]),
    ("la tercera pasada repetida falla", _caso(pasadas=[(0.1, 0.2), (0.1, 0.11), N, FALLA]), ArithmeticError,
     "pasada", [(TIR, 122)]),
    ("formulaVan falla en el extremo inferior", _caso(pasadas=PASADAS, van=[ArithmeticError("van")]),
     ArithmeticError, "van", [(TIR, 131)]),
    ("sin formulaVan para los extremos", _caso(pasadas=PASADAS, quitar=["formulaVan"]), NameError,
     "name 'formulaVan' is not defined", [(TIR, 131)]),
    ("formulaVan falla en el extremo superior", _caso(pasadas=PASADAS, van=[1.0, ArithmeticError("van")]),
     ArithmeticError, "van", [(TIR, 138)]),
    ("el mismo valor en los dos extremos", _caso(pasadas=PASADAS, van=[1.0, 1.0]), ZeroDivisionError,
     mensaje_de(operator.truediv, 1.0, 0.0), [(TIR, 145)]),
    ("extremos que no se restan", _caso(pasadas=[(0.1, 0.2), (0.1, 0.11), ("a", "b")], van=[1.0, -1.0]),
     TypeError, "unsupported operand type(s) for -: 'str' and 'str'", [(TIR, 145)]),
]


@pytest.mark.parametrize("preparar, tipo, mensaje, esperadas", [f[1:] for f in FALLOS], ids=[f[0] for f in FALLOS])
def test_fallos(monkeypatch, preparar, tipo, mensaje, esperadas):
    llamar = preparar(monkeypatch)
    with pytest.raises(tipo) as excinfo:
        llamar()
    assert str(excinfo.value) == mensaje
    assert entradas(excinfo) == esperadas


# Failures of the tests that the repeat and the third bracket add: the test
# of a < b belongs to the repeat of its pass (108, 122), the test of a
# repeated bracket to the pass's own bracket test (120), and the test of the
# third bracket to the third pass (122).
FALLOS_EXTRA = [
    ("prueba de None de la tercera", _caso(pasadas=[(0.1, 0.2), (0.1, 0.11), (Rara(0.1), 0.101)]), "distinta",
     122),
    ("extremos de la primera por <", _caso(pasadas=[(MenorQueFalla(0.1), 0.2), N]), "menor", 108),
    ("extremos de la segunda por <", _caso(pasadas=[(0.1, 0.2), (MenorQueFalla(0.1), 0.11), N]), "menor", 122),
    ("prueba de None de la segunda repetida", _caso(pasadas=[(0.1, 0.2), N, (Rara(0.1), 0.11)]), "distinta", 120),
    ("prueba de None de la tercera repetida", _caso(pasadas=[(0.1, 0.2), (0.1, 0.11), N, (Rara(0.1), 0.101)]),
     "distinta", 122),
]


@pytest.mark.parametrize("preparar, mensaje, linea", [f[1:] for f in FALLOS_EXTRA],
                         ids=[f[0] for f in FALLOS_EXTRA])
def test_fallos_de_las_pruebas_extra(monkeypatch, preparar, mensaje, linea):
    llamar = preparar(monkeypatch)
    with pytest.raises(ArithmeticError) as excinfo:
        llamar()
    assert str(excinfo.value) == mensaje
    assert entradas(excinfo) == [(TIR, linea)]


@pytest.mark.parametrize("preparar", [f[1] for f in FALLOS + FALLOS_EXTRA],
                         ids=[f[0] for f in FALLOS + FALLOS_EXTRA])
def test_sin_fugas_en_los_fallos(monkeypatch, preparar):
    sin_fugas(preparar(monkeypatch))


def test_sin_fugas_en_el_ejemplo():
    sin_fugas(lambda: rm.tir(*EJEMPLO))


# Random sets of measures whose net present value has its root in [0, 200).

def _medidas(rng):
    k = rng.randint(1, 4)
    inversiones = [round(rng.uniform(100, 10000), 2) for _ in range(k)]
    vidas = [rng.randint(1, 25) for _ in range(k)]
    costes = [round(rng.uniform(0, 100), 2) for _ in range(k)]
    energia = round(rng.uniform(0, 0.08), 4)
    ahorro = round((sum(inversiones) / max(vidas) + sum(costes)) * rng.lognormvariate(0.9, 1.3), 2)
    return inversiones, ahorro, energia, costes, vidas


def _totales(medidas):
    """inversionInicial, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
    costesMantenimientoAnual and vidaUtil of the set, in the sense of the
    net present value of the whole set over its longest life."""
    inversiones, ahorro, energia, costes, vidas = medidas
    vida = max(vidas)
    inversion = sum(i * vida / float(v) for i, v in zip(inversiones, vidas))
    return float(inversion), float(ahorro), float(energia), float(sum(costes)), vida


def _van(totales, tasa):
    inversion, ahorro, energia, costes, vida = totales
    return referencia.formulaVan(inversion, ahorro, energia, costes, tasa, vida)


def _raiz(totales):
    """The root of the net present value, by bisection to 1e-12."""
    bajo, alto = 0.0, 200.0
    while alto - bajo > 1e-12:
        medio = (bajo + alto) / 2
        if _van(totales, medio) > 0:
            bajo = medio
        else:
            alto = medio
    return (bajo + alto) / 2


_TABLAS = {}


def _conjuntos(semilla, n):
    """``n`` seeded sets of measures whose value is positive at 0.0 and
    negative at 199.0, each with its root."""
    if (semilla, n) not in _TABLAS:
        rng = random.Random(semilla)
        tabla = []
        while len(tabla) < n:
            medidas = _medidas(rng)
            totales = _totales(medidas)
            if _van(totales, 0.0) > 0 and _van(totales, 199.0) < 0:
                tabla.append((medidas, _raiz(totales)))
        _TABLAS[semilla, n] = tabla
    return _TABLAS[semilla, n]


def _pasada_sin_corchete(medidas):
    """The pass (2 or 3) that finds no bracket when each pass is made once,
    with no repeat, or 0 when all three find one."""
    inversion, ahorro, energia, costes, vida = _totales(medidas)
    tasaA, tasaB = 0.0, 200.0
    for pasada, paso in ((1, 0.1), (2, 0.01), (3, 0.001)):
        tasaA, tasaB = referencia.funcionTirAproximacion(
            inversionInicial=inversion, ahorroEconomicoAnual=ahorro, tasaIncrementoPrecioEnergia=energia,
            costesMantenimientoAnual=costes, vidaUtil=vida, tasaInicial=tasaA, tasaFinal=tasaB, step=paso)
        if tasaA is None or tasaB is None:
            return pasada
    return 0


@pytest.fixture(scope="module")
def sin_repetir():
    """Sets of measures in which the second pass, or the third, made once
    only, misses the sign change, 5 of each kind."""
    halladas = {2: [], 3: []}
    for medidas, raiz in _conjuntos(1016, 400):
        pasada = _pasada_sin_corchete(medidas)
        if pasada in halladas and len(halladas[pasada]) < 5:
            halladas[pasada].append((medidas, raiz))
    return halladas


@pytest.mark.parametrize("pasada, paso", [(2, 0.01), (3, 0.001)], ids=["segunda", "tercera"])
def test_la_pasada_que_pierde_el_cambio_de_signo_se_repite(monkeypatch, sin_repetir, pasada, paso):
    assert len(sin_repetir[pasada]) == 5
    for medidas, raiz in sin_repetir[pasada]:
        espia = Espia(rm.funcionTirAproximacion)
        monkeypatch.setattr(rm, "funcionTirAproximacion", espia)
        tasa = rm.tir(*medidas)
        assert type(tasa) is numpy.float64
        assert abs(tasa - raiz) <= 1e-5, (medidas, raiz, tasa)
        assert clave(tasa) == clave(referencia.tir(*medidas))
        # Four passes: the repeat follows the pass that missed.
        assert len(espia.claves) == 4
        perdida, repetida = espia.claves[pasada - 1:pasada + 1]
        assert repetida["tasaInicial"] is perdida["tasaInicial"]
        assert clave(repetida["tasaFinal"]) == clave(perdida["tasaFinal"] + paso)
    monkeypatch.undo()
    medidas = sin_repetir[pasada][0][0]
    sin_fugas_donde_se_cuenta(lambda: rm.tir(*medidas))


def test_todo_conjunto_con_raiz_obtiene_su_tasa():
    lejos = []
    for medidas, raiz in _conjuntos(20171016, 3000):
        tasa = rm.tir(*medidas)
        if tasa is None or not abs(tasa - raiz) <= 1e-5:
            lejos.append((medidas, raiz, tasa))
    assert lejos == []


def test_igual_que_la_referencia_en_parte_de_la_tabla():
    for medidas, _raiz_ in _conjuntos(20171016, 3000)[:300]:
        assert desenlace(rm.tir, medidas) == desenlace(referencia.tir, medidas), medidas



def _conjunto_con_tir(rng, tasa):
    """A set of measures whose net present value is zero at ``tasa``: its
    saving is chosen so that the discounted savings pay for the investment
    and the maintenance over the longest life."""
    k = rng.randint(1, 4)
    inversiones = [round(rng.uniform(100, 10000), 2) for _ in range(k)]
    vidas = [rng.randint(1, 30) for _ in range(k)]
    costes = [round(rng.uniform(0, 100), 2) for _ in range(k)]
    energia = round(rng.uniform(0, 0.08), 4)
    inversion, _ahorro, _energia, coste, vida = _totales((inversiones, 1.0, energia, costes, vidas))
    descontado = sum((1 + energia) ** i / (1 + tasa) ** i for i in range(1, vida + 1))
    return inversiones, (inversion + coste * vida) / descontado, energia, costes, vidas


def test_tir_en_una_tasa_de_la_primera_pasada():
    """Sets whose TIR is exactly a rate of the first pass, from 10 % to
    600 %: the narrowing passes start on the sign change itself, where the
    value at the previous upper end is negative only by rounding."""
    rng = random.Random(20261223)
    primera = numpy.arange(0.0, 200.0, 0.1)
    lejos = []
    for k in range(1, 61):
        for _ in range(4):
            medidas = _conjunto_con_tir(rng, float(primera[k]))
            raiz = _raiz(_totales(medidas))
            tasa = rm.tir(*medidas)
            if tasa is None or not abs(tasa - raiz) <= 1e-5:
                lejos.append((k, medidas, raiz, tasa))
            assert desenlace(rm.tir, medidas) == desenlace(referencia.tir, medidas), medidas
    assert lejos == []
