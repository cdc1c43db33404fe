# -*- coding: utf-8 -*-
"""funcionTirAproximacion: the bracket of the first sign change of the net
present value over the rates of numpy.arange."""
import random

import numpy
import pytest

from compat import entero_largo
import referencia
import rentabilidadMedidas as rm
from dobles import Guion, Lanza, Lector, NumpyFalso
from oraculo import PARAMETROS, clave, desenlace, entradas, fn, mensaje_de, sin_fugas, sin_fugas_donde_se_cuenta

FTA = fn("funcionTirAproximacion")
FV = fn("formulaVan")
NAN = float("nan")
# The rates of the default range, 0.0 to 1.0 in steps of 0.1.
TASAS = numpy.arange(0.0, 1.0, 0.1)
# The amounts in parameter order, as they are passed on to formulaVan.
MONTOS = PARAMETROS["funcionTirAproximacion"][:5]


class Tasa(float):
    """A rate that is recognisably the caller's own object."""


@pytest.fixture
def van(monkeypatch):
    """Puts a scripted formulaVan in the module's globals:
    ``van(*answers)`` gives the installed Guion."""
    def poner(*respuestas):
        guion = Guion(*respuestas)
        monkeypatch.setattr(rm, "formulaVan", guion)
        return guion
    return poner


# answers of formulaVan, bracket as positions in TASAS (None for the caller's
# tasaInicial), or None for the pair of two Nones after ten rates.
BUSQUEDAS = [
    ("ejemplo", [500.0, 137.2, -102.8], (1, 2)),
    ("el cero no mueve", [500.0, 0.0, -3.0], (0, 2)),
    ("el NaN no mueve", [500.0, NAN, -3.0], (0, 2)),
    ("negativo a la primera", [-5.0], (None, 0)),
    ("cero y NaN antes del primer negativo", [0.0, NAN, -1.0], (None, 2)),
    ("el primer cambio gana", [5.0, -1.0, 7.0, -2.0, 9.0], (0, 1)),
    ("enteros y NumPy", [3, numpy.float64(2.5), entero_largo(7), numpy.int32(-1)], (2, 3)),
    ("todo positivo", [1.0] * 10, None),
    ("ceros y NaN", [0.0, NAN] * 5, None),
]


@pytest.mark.parametrize("respuestas, corchete", [b[1:] for b in BUSQUEDAS], ids=[b[0] for b in BUSQUEDAS])
def test_busqueda_del_primer_cambio_de_signo(van, respuestas, corchete):
    guion = van(*respuestas)
    montos = [object() for _ in MONTOS]
    inicio = Tasa(0.0)
    par = rm.funcionTirAproximacion(*(montos + [inicio]))
    assert len(guion.llamadas) == (10 if corchete is None else corchete[1] + 1)
    for k, (args, kwds) in enumerate(guion.llamadas):
        assert args == ()
        assert set(kwds) == set(PARAMETROS["formulaVan"])
        assert all(kwds[nombre] is monto for nombre, monto in zip(MONTOS, montos))
        assert clave(kwds["tasaRetornoInversion"]) == clave(TASAS[k])
    if corchete is None:
        assert par == (None, None)
        return
    tasa = [kwds["tasaRetornoInversion"] for kwds in guion.claves]
    bajo, alto = corchete
    assert type(par) is tuple and len(par) == 2
    assert par[0] is (inicio if bajo is None else tasa[bajo])
    assert par[1] is tasa[alto]


def test_sin_cambio_de_signo_siempre_el_mismo_par(van):
    guion = van(*([1.0] * 20))
    vacios = [rm.funcionTirAproximacion(tasaInicial=1.0, tasaFinal=0.0),
              rm.funcionTirAproximacion(tasaInicial=0.5, tasaFinal=0.5)]
    assert guion.llamadas == []
    positivos = [rm.funcionTirAproximacion(), rm.funcionTirAproximacion()]
    assert len(guion.llamadas) == 20
    assert vacios[0] == (None, None)
    assert all(par is vacios[0] for par in vacios + positivos)


class SignoAnotado(object):
    """A net present value that writes down its comparisons and answers
    them by its sign."""

    def __init__(self, signo, diario):
        self.signo = signo
        self.diario = diario

    def __gt__(self, otro):
        self.diario.append((">", otro))
        return self.signo > 0

    def __lt__(self, otro):
        self.diario.append(("<", otro))
        return self.signo < 0


def test_ambas_comparaciones_con_el_cero_del_modulo(van):
    diario = []
    guion = van(*[SignoAnotado(s, diario) for s in (1, 0, -1)])
    par = rm.funcionTirAproximacion()
    # Without arguments every amount is the module's one float zero, the
    # same object that the values are compared with.
    cero = guion.claves[0]["inversionInicial"]
    assert type(cero) is float and cero == 0.0
    assert all(kwds[nombre] is cero for kwds in guion.claves for nombre in MONTOS)
    assert [signo for signo, _ in diario] == [">", "<"] * 3
    assert all(otro is cero for _, otro in diario)
    assert clave(par) == clave((TASAS[0], TASAS[2]))


def _al_reves(base):
    class AlReves(base):
        """A value whose comparisons with zero are the reverse of its sign."""

        def __gt__(self, otro):
            return float(self) < otro

        def __lt__(self, otro):
            return float(self) > otro
    return AlReves


@pytest.mark.parametrize("base", [float, numpy.float64], ids=["float", "float64"])
def test_una_subclase_de_numero_compara_a_su_manera(van, base):
    AlReves = _al_reves(base)
    guion = van(AlReves(-1.0), AlReves(-2.0), AlReves(3.0))
    par = rm.funcionTirAproximacion()
    assert len(guion.llamadas) == 3
    assert clave(par) == clave((TASAS[1], TASAS[2]))


def test_arange_una_vez_con_los_extremos_y_el_paso(monkeypatch, van):
    falso = NumpyFalso(lambda *args: [0.3, 0.4, 0.5])
    monkeypatch.setattr(rm, "numpy", falso)
    guion = van(1.0, -1.0)
    extremos = Tasa(0.25), Tasa(0.75), Tasa(0.125)
    par = rm.funcionTirAproximacion(tasaInicial=extremos[0], tasaFinal=extremos[1], step=extremos[2])
    args, kwds = falso.ultima
    assert falso.veces == 1
    assert kwds == {} and len(args) == 3
    assert all(a is b for a, b in zip(args, extremos))
    assert par == (0.3, 0.4) and len(guion.llamadas) == 2


def test_formulaVan_se_busca_de_nuevo_en_cada_tasa(monkeypatch):
    segunda = Guion(2.0, -1.0)

    def primera(**kwds):
        monkeypatch.setattr(rm, "formulaVan", segunda)
        return 1.0

    monkeypatch.setattr(rm, "formulaVan", primera)
    par = rm.funcionTirAproximacion()
    assert len(segunda.llamadas) == 2
    assert clave(par) == clave((TASAS[1], TASAS[2]))


def test_sin_formulaVan_falla_despues_de_arange(monkeypatch):
    falso = NumpyFalso(numpy.arange)
    monkeypatch.setattr(rm, "numpy", falso)
    monkeypatch.delattr(rm, "formulaVan")
    with pytest.raises(NameError) as excinfo:
        rm.funcionTirAproximacion()
    assert str(excinfo.value) == "name 'formulaVan' is not defined"
    assert entradas(excinfo) == [(FTA, 53)]
    assert (falso.veces, falso.ultima) == (1, ((0.0, 1.0, 0.1), {}))


def otra(inversionInicial, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costesMantenimientoAnual, tasa,
         vidaUtil):
    return -1.0


def van_que_divide_por_cero(**kwds):
    return 1 / 0


class VanQueFalla(object):
    """A net present value whose comparison of one kind raises."""

    def __init__(self, signo):
        self.signo = signo

    def __gt__(self, otro):
        if self.signo == ">":
            raise ArithmeticError("mayor")
        return False

    def __lt__(self, otro):
        if self.signo == "<":
            raise ArithmeticError("menor")
        return False


def _poner(**globales):
    def preparar(mp):
        for nombre, valor in globales.items():
            mp.setattr(rm, nombre, valor)
    return preparar


def _quitar(nombre):
    return lambda mp: mp.delattr(rm, nombre)


# preparation of the module's globals, keywords of the call, exception,
# message, entries (innermost last)
FALLOS = [
    ("sin numpy", _quitar("numpy"), {}, NameError, "name 'numpy' is not defined", [(FTA, 52)]),
    ("numpy sin arange", _poner(numpy=object()), {}, AttributeError, "'object' object has no attribute 'arange'",
     [(FTA, 52)]),
    ("arange rechaza sus argumentos", None, {"tasaFinal": "x"}, TypeError,
     mensaje_de(referencia.funcionTirAproximacion, tasaFinal="x"), [(FTA, 52)]),
    ("arange da algo no iterable", _poner(numpy=NumpyFalso(lambda *args: 5)), {}, TypeError,
     "'int' object is not iterable", [(FTA, 52)]),
    ("iterador que falla a medias",
     _poner(numpy=NumpyFalso(lambda *args: Lector(0.1, 0.2, Lanza(ValueError("iterador roto"))))),
     {}, ValueError, "iterador roto", [(FTA, 52)]),
    ("sin formulaVan", _quitar("formulaVan"), {}, NameError, "name 'formulaVan' is not defined", [(FTA, 53)]),
    ("formulaVan con otros nombres", _poner(formulaVan=otra), {}, TypeError,
     "otra() got an unexpected keyword argument 'tasaRetornoInversion'", [(FTA, 53)]),
    ("formulaVan no invocable", _poner(formulaVan=5), {}, TypeError, "'int' object is not callable", [(FTA, 53)]),
    ("formulaVan de Python que falla", _poner(formulaVan=van_que_divide_por_cero), {}, ZeroDivisionError,
     mensaje_de(van_que_divide_por_cero), [(FTA, 53)]),
    ("formulaVan falla en la vida", None, {"vidaUtil": "x"}, TypeError,
     mensaje_de(referencia.formulaVan, vidaUtil="x"), [(FTA, 53), (FV, 31)]),
    ("formulaVan falla en el termino de un ano", None, {"ahorroEconomicoAnual": None, "vidaUtil": 3}, TypeError,
     "unsupported operand type(s) for *: 'NoneType' and 'float'", [(FTA, 53), (FV, 32)]),
    ("formulaVan falla en el valor", None, {"costesMantenimientoAnual": None, "vidaUtil": 2}, TypeError,
     "unsupported operand type(s) for *: 'NoneType' and 'int'", [(FTA, 53), (FV, 34)]),
    ("mayor que cero falla", _poner(formulaVan=lambda **kwds: VanQueFalla(">")), {}, ArithmeticError, "mayor",
     [(FTA, 60)]),
    ("menor que cero falla", _poner(formulaVan=lambda **kwds: VanQueFalla("<")), {}, ArithmeticError, "menor",
     [(FTA, 63)]),
    ("array de dos valores", _poner(formulaVan=lambda **kwds: numpy.array([1.0, -1.0])), {}, ValueError,
     "The truth value of an array with more than one element is ambiguous. Use a.any() or a.all()", [(FTA, 60)]),
]


@pytest.mark.parametrize("preparar, kwds, tipo, mensaje, esperadas", [f[1:] for f in FALLOS],
                         ids=[f[0] for f in FALLOS])
def test_fallos(monkeypatch, preparar, kwds, tipo, mensaje, esperadas):
    if preparar is not None:
        preparar(monkeypatch)
    with pytest.raises(tipo) as excinfo:
        rm.funcionTirAproximacion(**kwds)
    assert str(excinfo.value) == mensaje
    assert entradas(excinfo) == esperadas


def test_el_iterador_que_falla_se_recorre_hasta_el_fallo(monkeypatch, van):
    lector = Lector(0.1, 0.2, Lanza(ValueError("iterador roto")))
    monkeypatch.setattr(rm, "numpy", NumpyFalso(lambda *args: lector))
    guion = van(1.0, 2.0)
    with pytest.raises(ValueError):
        rm.funcionTirAproximacion()
    assert [kwds["tasaRetornoInversion"] for kwds in guion.claves] == [0.1, 0.2]
    assert lector.leidos == 3


def _busquedas(semilla, n):
    """Seeded inputs of the search: amounts of every numeric kind and ranges
    like those of the three passes of tir, integer ones and descending ones."""
    rng = random.Random(semilla)
    for _ in range(n):
        inversion = rng.choice([float, int, numpy.float64])(rng.uniform(0, 5000))
        vida = rng.choice([rng.randint(0, 30), rng.uniform(0, 30), numpy.int64(rng.randint(1, 30))])
        ahorro = rng.choice([float, int])(inversion / max(vida, 1) * rng.uniform(0.2, 4.0))
        kwds = {
            "inversionInicial": inversion,
            "ahorroEconomicoAnual": ahorro,
            "tasaIncrementoPrecioEnergia": rng.choice([0, 0.0, round(rng.uniform(0, 0.08), 3)]),
            "costesMantenimientoAnual": rng.choice([0, round(rng.uniform(0, 50), 2), rng.randint(0, 50)]),
            "vidaUtil": vida,
        }
        rango = rng.choice(["decimas", "centesimas", "milesimas", "enteros", "descendente"])
        if rango == "decimas":
            extremos = (0.0, rng.choice([1.0, 3.0, 5.5]), 0.1)
        elif rango == "centesimas":
            inicio = numpy.arange(0.0, 2.0, 0.1)[rng.randint(0, 19)]
            extremos = (inicio, inicio + 0.1, 0.01)
        elif rango == "milesimas":
            inicio = numpy.arange(0.0, 1.0, 0.01)[rng.randint(0, 99)]
            extremos = (inicio, inicio + 0.01, 0.001)
        elif rango == "enteros":
            extremos = (0, rng.randint(1, 4), 1)
        else:
            extremos = (1.0, 0.0, -0.1)
        kwds.update(zip(("tasaInicial", "tasaFinal", "step"), extremos))
        yield kwds


def test_igual_que_la_referencia():
    vistos = {"corchete": 0, "ninguno": 0}
    for kwds in _busquedas(20171016, 300):
        obtenido = desenlace(rm.funcionTirAproximacion, (), kwds)
        assert obtenido == desenlace(referencia.funcionTirAproximacion, (), kwds), kwds
        vistos["ninguno" if obtenido == ("ok", clave((None, None))) else "corchete"] += 1
    # The table reaches both outcomes often.
    assert min(vistos.values()) >= 20, vistos


def _escenario(monkeypatch, respuestas, **kwds):
    guion = Guion(*respuestas)
    monkeypatch.setattr(rm, "formulaVan", guion)

    def llamar():
        guion.de_nuevo()
        return rm.funcionTirAproximacion(**kwds)
    return llamar


EXITOS = [
    ("ejemplo", [500.0, 137.2, -102.8], {}),
    ("negativo a la primera", [-5.0], {"tasaInicial": Tasa(0.0)}),
    ("todo positivo", [1.0] * 10, {}),
    ("rango vacio", [], {"tasaInicial": 1.0, "tasaFinal": 0.0}),
]


@pytest.mark.parametrize("respuestas, kwds", [e[1:] for e in EXITOS], ids=[e[0] for e in EXITOS])
def test_sin_fugas_guionado(monkeypatch, respuestas, kwds):
    sin_fugas(_escenario(monkeypatch, respuestas, **kwds))


def test_sin_fugas_con_formulaVan_real():
    kwds = {"inversionInicial": 1400.0, "ahorroEconomicoAnual": 150, "tasaIncrementoPrecioEnergia": 0.02,
            "costesMantenimientoAnual": 15, "vidaUtil": 10, "tasaInicial": 0.01, "tasaFinal": 0.02,
            "step": 0.001}
    assert clave(rm.funcionTirAproximacion(**kwds)) == clave(referencia.funcionTirAproximacion(**kwds))
    sin_fugas_donde_se_cuenta(lambda: rm.funcionTirAproximacion(**kwds))
    sin_fugas_donde_se_cuenta(lambda: rm.funcionTirAproximacion(**dict(kwds, tasaFinal=0.0)))


@pytest.mark.parametrize("preparar, kwds", [f[1:3] for f in FALLOS], ids=[f[0] for f in FALLOS])
def test_sin_fugas_en_los_fallos(monkeypatch, preparar, kwds):
    if preparar is not None:
        preparar(monkeypatch)
    sin_fugas(lambda: rm.funcionTirAproximacion(**kwds))
