# -*- coding: utf-8 -*-
"""The object operations that the bodies share, seen through the public
functions: looking up a module global, calling an object (the recursion
limit included), testing truth, walking a loop and ending it, and unpacking
a result into two names."""
import functools
import sys

import numpy
import pytest

from compat import PY3, builtins, entero_largo, rango
import rentabilidadMedidas as rm
import variantes
from dobles import (ERROR_DE_RECURSION, RECURSION, RECURSION_EN_C, RECURSION_EN_MARCO, FinPropio, Guion, Lanza, Lector,
                    NumpyFalso, al_limite, en_el_limite, rebajar_limite, sin_cifra_de_pila)
from oraculo import PARAMETROS, entradas, fn, mensaje_de, sin_fugas, sin_fugas_donde_se_cuenta

FTA = fn("funcionTirAproximacion")
TIR = fn("tir")


def fallo(llamada):
    """The ``sys.exc_info()`` of what ``llamada()`` raises, old-style
    instances included."""
    try:
        llamada()
    except:  # noqa: E722 - an old-style instance is no Exception
        return sys.exc_info()
    pytest.fail("the call did not fail")


class Antigua:
    """An old-style class: its instances can be raised, and it is no
    subclass of StopIteration.  (A plain class on 3, which has no old-style
    classes; the cases that raise it run on 2.7 only.)"""


SOLO_EN_2 = pytest.mark.skipif(PY3, reason="Python 3 has no old-style classes, whose instances 2.7 can raise")


def _antigua(*caso):
    return pytest.param(*caso, marks=SOLO_EN_2)


def _tir_de_una_medida():
    return rm.tir([1], 1.0, 0.0, [0], [1])


# name, stand-in maker, its call count, the call that reaches the name, the
# entry of the NameError when the name is bound nowhere
GLOBALES = [
    ("numpy", lambda: NumpyFalso(lambda *args: []), lambda doble: doble.veces, rm.funcionTirAproximacion,
     (FTA, 52)),
    ("formulaVan", lambda: Guion(-1.0), lambda doble: len(doble.llamadas), rm.funcionTirAproximacion, (FTA, 53)),
    ("funcionTirAproximacion", lambda: Guion((None, None)), lambda doble: len(doble.llamadas), _tir_de_una_medida,
     (TIR, 98)),
]


@pytest.mark.parametrize("nombre, doble, veces, llamada, entrada", GLOBALES, ids=[g[0] for g in GLOBALES])
def test_global_del_modulo_luego_builtin_luego_nameerror(monkeypatch, nombre, doble, veces, llamada, entrada):
    del_modulo, builtin = doble(), doble()
    monkeypatch.setattr(rm, nombre, del_modulo)
    monkeypatch.setattr(builtins, nombre, builtin, raising=False)
    llamada()
    assert (veces(del_modulo), veces(builtin)) == (1, 0)
    monkeypatch.delattr(rm, nombre)
    llamada()
    assert (veces(del_modulo), veces(builtin)) == (1, 1)
    monkeypatch.delattr(builtins, nombre)
    with pytest.raises(NameError) as excinfo:
        llamada()
    assert str(excinfo.value) == "name '%s' is not defined" % nombre
    assert entradas(excinfo) == [entrada]
    sin_fugas_donde_se_cuenta(llamada)


class Metodos(object):
    def __init__(self):
        self.claves = []

    def van(self, **kwds):
        self.claves.append(kwds)
        return -1.0


class MetodosAntiguos:
    def __init__(self):
        self.claves = []

    def __call__(self, **kwds):
        self.claves.append(kwds)
        return -1.0


def _funcion():
    claves = []

    def van(**kwds):
        claves.append(kwds)
        return -1.0
    return van, lambda: claves


def _funcion_con_nombres():
    claves = []

    def van(vidaUtil, tasaRetornoInversion, costesMantenimientoAnual, tasaIncrementoPrecioEnergia,
            ahorroEconomicoAnual, inversionInicial):
        claves.append({"vidaUtil": vidaUtil, "tasaRetornoInversion": tasaRetornoInversion,
                       "costesMantenimientoAnual": costesMantenimientoAnual,
                       "tasaIncrementoPrecioEnergia": tasaIncrementoPrecioEnergia,
                       "ahorroEconomicoAnual": ahorroEconomicoAnual, "inversionInicial": inversionInicial})
        return -1.0
    return van, lambda: claves


def _parcial():
    van, claves = _funcion()
    return functools.partial(van), claves


def _metodo():
    objeto = Metodos()
    return objeto.van, lambda: objeto.claves


def _instancia():
    guion = Guion(-1.0)
    return guion, lambda: guion.claves


def _instancia_antigua():
    objeto = MetodosAntiguos()
    return objeto, lambda: objeto.claves


# each maker gives the callable and a function that gives the keywords of
# its calls
LLAMABLES = [
    ("funcion", _funcion),
    ("funcion con los seis nombres en otro orden", _funcion_con_nombres),
    ("metodo ligado", _metodo),
    ("instancia con __call__", _instancia),
    ("instancia antigua con __call__", _instancia_antigua),
    ("functools.partial", _parcial),
]


@pytest.mark.parametrize("hacer", [c[1] for c in LLAMABLES], ids=[c[0] for c in LLAMABLES])
def test_cualquier_llamable_recibe_los_seis_argumentos_por_nombre(monkeypatch, hacer):
    llamable, claves = hacer()
    monkeypatch.setattr(rm, "formulaVan", llamable)
    montos = [object() for _ in range(5)]
    inicio = numpy.float64(0.5)
    par = rm.funcionTirAproximacion(*(montos + [inicio, 0.75, 0.125]))
    [kwds] = claves()
    assert set(kwds) == set(PARAMETROS["formulaVan"])
    nombres = PARAMETROS["funcionTirAproximacion"][:5]
    assert all(kwds[nombre] is monto for nombre, monto in zip(nombres, montos))
    assert kwds["tasaRetornoInversion"] == 0.5
    assert par[0] is inicio and par[1] is kwds["tasaRetornoInversion"]


# The recursion limit.  The module makes the recursion checks that its
# generic operations make on the running interpreter, and no other.  At the
# deepest frame that Python can enter, the first call that each function
# makes (numpy.arange, max) goes past the host's limit where that limit
# counts the checks of C-level calls (2.7, 3.11); from 3.12 it counts Python
# frames only, and nothing of the module, which makes none, fails there.
PRIMERAS = [
    (rm.funcionTirAproximacion, {}, (FTA, 52)),
    (rm.tir, {"arrayVidaUtil": [1]}, (TIR, 90)),
]


@pytest.mark.parametrize("funcion, kwds, entrada", PRIMERAS, ids=["funcionTirAproximacion", "tir"])
def test_primera_llamada_en_el_limite_de_recursion(funcion, kwds, entrada):
    info = en_el_limite(funcion, **kwds)
    if RECURSION_EN_C is None:
        assert info is None
        return
    assert info is not None
    assert info[0] is ERROR_DE_RECURSION
    assert str(info[1]) == RECURSION_EN_C == RECURSION
    assert entradas(info) == [entrada]


# With no recursion check left to pass, as a call from deep inside C code
# has it on any interpreter, that first call fails with the check's own
# error.
@pytest.mark.parametrize("funcion, kwds, entrada", PRIMERAS, ids=["funcionTirAproximacion", "tir"])
def test_primera_llamada_sin_niveles_de_recursion(nulo, funcion, kwds, entrada):
    r = nulo.conNivelesLibres(0, funcion, (), kwds)
    assert r[0] == "excepcion"
    assert r[1] is ERROR_DE_RECURSION
    assert sin_cifra_de_pila(str(r[2])) == RECURSION
    assert entradas(r[1:]) == [entrada]
    sin_fugas_donde_se_cuenta(lambda: nulo.conNivelesLibres(0, funcion, (), kwds))


def _arange_que_rebaja(*args):
    rebajar_limite()
    return [0.5]


def _costes_que_rebajan():
    yield 0
    rebajar_limite()


class TasaQueRebaja(float):
    """An upper rate whose test against None lowers the recursion limit:
    the next call of tir is the evaluation of formulaVan."""

    def __ne__(self, otro):
        rebajar_limite()
        return True


def _van_de_python(**kwds):
    return -1.0


# The calls of formulaVan and funcionTirAproximacion, whatever kind of
# callable is bound, go through the same recursion check: a stand-in that
# the module has just called lowers the limit, and the module's next call
# fails before its callee runs.
def _busqueda(formulaVan):
    def preparar(mp):
        mp.setattr(rm, "numpy", NumpyFalso(_arange_que_rebaja))
        if formulaVan is not None:
            mp.setattr(rm, "formulaVan", formulaVan)
        return lambda: rm.funcionTirAproximacion()
    return preparar


def _primera_pasada(pasada):
    def preparar(mp):
        if pasada is not None:
            mp.setattr(rm, "funcionTirAproximacion", pasada)
        return lambda: rm.tir([1], 1.0, 0.0, _costes_que_rebajan(), [1])
    return preparar


def _extremo_inferior(formulaVan):
    def preparar(mp):
        pasadas = Guion((0.1, 0.2), (0.1, 0.11), (0.1, TasaQueRebaja(0.101)))
        mp.setattr(rm, "funcionTirAproximacion", pasadas)
        if formulaVan is not None:
            mp.setattr(rm, "formulaVan", formulaVan)

        def llamar():
            pasadas.de_nuevo()
            return rm.tir([1], 1.0, 0.0, [0], [1])
        return llamar
    return preparar


# On 3 the new frame of a method binds the keywords by comparing each with
# the names of its parameters (self here): on 3.11 that comparison's check
# meets the limit; from 3.12 it passes, and the frame itself does not.
if RECURSION_EN_C is None:
    RECURSION_EN_LOS_NOMBRES = RECURSION_EN_MARCO
else:
    RECURSION_EN_LOS_NOMBRES = "maximum recursion depth exceeded in comparison" if PY3 else RECURSION

# name, the call, the entry, the message (see RECURSION_EN_MARCO; None: the
# call does not fail)
LIMITES = [
    ("formulaVan del modulo en la busqueda", _busqueda(None), (FTA, 53), RECURSION_EN_C),
    ("funcion de Python en la busqueda", _busqueda(_van_de_python), (FTA, 53), RECURSION_EN_MARCO),
    ("metodo ligado en la busqueda", _busqueda(Metodos().van), (FTA, 53), RECURSION_EN_LOS_NOMBRES),
    ("funcionTirAproximacion del modulo", _primera_pasada(None), (TIR, 98), RECURSION_EN_C),
    ("funcion de Python como pasada", _primera_pasada(lambda **kwds: (None, None)), (TIR, 98), RECURSION_EN_MARCO),
    ("formulaVan del modulo en el extremo", _extremo_inferior(None), (TIR, 131), RECURSION_EN_C),
    ("funcion de Python en el extremo", _extremo_inferior(_van_de_python), (TIR, 131), RECURSION_EN_MARCO),
]


@pytest.mark.parametrize("preparar, entrada, texto", [c[1:] for c in LIMITES], ids=[c[0] for c in LIMITES])
def test_llamada_en_el_limite_de_recursion(monkeypatch, preparar, entrada, texto):
    info = al_limite(preparar(monkeypatch))
    if texto is None:
        assert info is None
        return
    assert info is not None
    assert info[0] is ERROR_DE_RECURSION
    assert str(info[1]) == texto
    assert entradas(info) == [entrada]


class Verdad(object):
    """An object whose truth is ``valor``, whatever ``valor`` is."""

    def __init__(self, valor):
        self.valor = valor

    def __nonzero__(self):
        return self.valor

    __bool__ = __nonzero__


class Comparado(object):
    """A net present value whose comparisons with zero give the objects it
    was made with."""

    def __init__(self, mayor, menor):
        self.mayor = mayor
        self.menor = menor

    def __gt__(self, otro):
        return self.mayor

    def __lt__(self, otro):
        return self.menor


VERDADES = [
    ("listas", [0], []),
    ("cadenas", "si", ""),
    ("enteros largos", entero_largo(2), entero_largo(0)),
    ("booleanos de NumPy", numpy.bool_(True), numpy.bool_(False)),
    ("arrays de un valor", numpy.array([1.0]), numpy.array([0.0])),
    # (2.7 takes an int from __nonzero__; 3 takes only a bool from __bool__)
    ("__nonzero__", Verdad(True), Verdad(False if PY3 else 0)),
]


@pytest.mark.parametrize("cierto, falso", [v[1:] for v in VERDADES], ids=[v[0] for v in VERDADES])
def test_los_resultados_de_comparar_se_prueban_como_verdad(monkeypatch, cierto, falso):
    guion = Guion(Comparado(cierto, falso), Comparado(falso, falso), Comparado(falso, cierto))
    monkeypatch.setattr(rm, "formulaVan", guion)
    par = rm.funcionTirAproximacion()
    tasas = [kwds["tasaRetornoInversion"] for kwds in guion.claves]
    assert len(tasas) == 3
    assert par[0] is tasas[0] and par[1] is tasas[2]


# The interpreter's own text for a truth test that gives no bool.
VERDAD_QUE_NO_ES_BOOL = mensaje_de(bool, Verdad("x"))


@pytest.mark.parametrize("comparado, linea", [
    (Comparado(Verdad("x"), False), 60),
    (Comparado(False, Verdad("x")), 63),
], ids=["mayor", "menor"])
def test_prueba_de_verdad_que_falla(monkeypatch, comparado, linea):
    monkeypatch.setattr(rm, "formulaVan", lambda **kwds: comparado)
    with pytest.raises(TypeError) as excinfo:
        rm.funcionTirAproximacion()
    assert str(excinfo.value) == VERDAD_QUE_NO_ES_BOOL
    assert entradas(excinfo) == [(FTA, linea)]
    sin_fugas_donde_se_cuenta(rm.funcionTirAproximacion)


class ListaPropia(list):
    """A list whose iteration is not its items."""

    def __iter__(self):
        return iter(["propia", "de", "la", "subclase"])


class TuplaPropia(tuple):
    """A tuple whose iteration is not its items."""

    def __iter__(self):
        return iter(["propia"])


def _generador():
    yield 1
    yield 2


# what arange hands back, the rates that formulaVan then receives
RECORRIDOS = [
    ("lista", lambda: [1, 2, 3], [1, 2, 3]),
    ("tupla", lambda: (1, 2), [1, 2]),
    ("subclase de lista", lambda: ListaPropia([1, 2]), ["propia", "de", "la", "subclase"]),
    ("subclase de tupla", lambda: TuplaPropia((1, 2)), ["propia"]),
    ("generador", _generador, [1, 2]),
    ("xrange", lambda: rango(3), [0, 1, 2]),
    ("array de NumPy", lambda: numpy.array([1.5, 2.5]), [1.5, 2.5]),
    ("fin con StopIteration", lambda: Lector(1, 2, Lanza(StopIteration)), [1, 2]),
    ("fin con una subclase de StopIteration", lambda: Lector(1, Lanza(FinPropio)), [1]),
    ("fin con una instancia de la subclase", lambda: Lector(1, 2, Lanza(FinPropio("fin"))), [1, 2]),
]


@pytest.mark.parametrize("fabrica, tasas", [r[1:] for r in RECORRIDOS], ids=[r[0] for r in RECORRIDOS])
def test_recorrido_de_lo_que_da_arange(monkeypatch, fabrica, tasas):
    guion = Guion(*([1.0] * 10))
    monkeypatch.setattr(rm, "formulaVan", guion)
    monkeypatch.setattr(rm, "numpy", NumpyFalso(lambda *args: fabrica()))
    assert rm.funcionTirAproximacion() == (None, None)
    assert [kwds["tasaRetornoInversion"] for kwds in guion.claves] == tasas

    def llamar():
        guion.de_nuevo()
        rm.funcionTirAproximacion()
    sin_fugas_donde_se_cuenta(llamar)


@pytest.mark.parametrize("inicial, cambio, tasas", [
    ([1], lambda lista, tasa: tasa < 4 and lista.append(tasa + 1), [1, 2, 3, 4]),
    ([1, 2, 3, 4, 5], lambda lista, tasa: lista.pop(), [1, 2, 3]),
], ids=["crece", "mengua"])
def test_una_lista_que_cambia_durante_el_recorrido_se_sigue(monkeypatch, inicial, cambio, tasas):
    lista = list(inicial)
    vistas = []

    def van(**kwds):
        vistas.append(kwds["tasaRetornoInversion"])
        cambio(lista, kwds["tasaRetornoInversion"])
        return 1.0

    monkeypatch.setattr(rm, "formulaVan", van)
    monkeypatch.setattr(rm, "numpy", NumpyFalso(lambda *args: lista))
    assert rm.funcionTirAproximacion() == (None, None)
    assert vistas == tasas


class IterSinIterador(object):
    def __iter__(self):
        return 5


class IterQueFalla(object):
    def __iter__(self):
        raise KeyError("iter")


ANTIGUA = Antigua()


def _nombre(caso):
    """The id of a case of the tables below: its first item (of a param, its
    first value)."""
    return caso.values[0] if hasattr(caso, "values") else caso[0]


def _sin_nombre(caso):
    """A case of the tables below without its id, its marks kept."""
    if hasattr(caso, "values"):
        return pytest.param(*caso.values[1:], marks=caso.marks)
    return caso[1:]

# what arange hands back, what the search then raises, its message (None:
# the very instance raised), the rates evaluated before it
RECORRIDOS_FALLIDOS = [
    _antigua("instancia antigua", lambda: Lector(1, Lanza(ANTIGUA)), Antigua, None, [1]),
    _antigua("clase antigua", lambda: Lector(1, 2, Lanza(Antigua)), Antigua, None, [1, 2]),
    ("otra excepcion a medias", lambda: Lector(1, Lanza(LookupError("a medias"))), LookupError, "a medias", [1]),
    ("__iter__ que falla", IterQueFalla, KeyError, "'iter'", []),
    ("__iter__ que no da un iterador", IterSinIterador, TypeError, mensaje_de(iter, IterSinIterador()), []),
    ("ni lista ni iterable", lambda: None, TypeError, "'NoneType' object is not iterable", []),
]


@pytest.mark.parametrize("fabrica, tipo, mensaje, tasas", [_sin_nombre(r) for r in RECORRIDOS_FALLIDOS],
                         ids=[_nombre(r) for r in RECORRIDOS_FALLIDOS])
def test_recorrido_que_falla(monkeypatch, fabrica, tipo, mensaje, tasas):
    guion = Guion(*([1.0] * 10))
    monkeypatch.setattr(rm, "formulaVan", guion)
    monkeypatch.setattr(rm, "numpy", NumpyFalso(lambda *args: fabrica()))
    info = fallo(rm.funcionTirAproximacion)
    assert info[0] is tipo
    if mensaje is None:
        assert isinstance(info[1], Antigua)
    else:
        assert str(info[1]) == mensaje
    assert entradas(info) == [(FTA, 52)]
    assert [kwds["tasaRetornoInversion"] for kwds in guion.claves] == tasas

    def llamar():
        guion.de_nuevo()
        rm.funcionTirAproximacion()
    sin_fugas_donde_se_cuenta(llamar)


@SOLO_EN_2
def test_la_instancia_antigua_llega_tal_cual(monkeypatch):
    monkeypatch.setattr(rm, "formulaVan", lambda **kwds: 1.0)
    monkeypatch.setattr(rm, "numpy", NumpyFalso(lambda *args: Lector(Lanza(ANTIGUA))))
    assert fallo(rm.funcionTirAproximacion)[1] is ANTIGUA


class TuplaDeDos(tuple):
    """A tuple of any length that unpacks through its iterator into two
    Nones."""

    def __iter__(self):
        return iter((None, None))


class ListaDeDos(list):
    def __iter__(self):
        return iter((None, None))


# The interpreter's own texts (the module gives the later interpreters' text
# for too many values on 2.7 too).
MUCHOS = "too many values to unpack (expected 2)"
if PY3:
    UNO = "not enough values to unpack (expected 2, got 1)"
    NINGUNO = "not enough values to unpack (expected 2, got 0)"
else:
    UNO = "need more than 1 value to unpack"
    NINGUNO = "need more than 0 values to unpack"

def _al_desempaquetar(valor):
    """The message of the interpreter's own unpacking of ``valor`` into two
    ("cannot unpack non-iterable int object" on 3.x)."""
    try:
        a, b = valor
    except TypeError as e:
        return str(e)
    raise AssertionError("%r unpacks" % (valor,))


# what the first pass hands back; what unpacking it raises (None: it gives
# two Nones, so tir returns None) and its message; the reads of the iterator
DESEMPAQUES = [
    ("tupla de tres", lambda: (1, 2, 3), ValueError, MUCHOS, None),
    ("lista de tres", lambda: [1, 2, 3], ValueError, MUCHOS, None),
    ("tupla de uno", lambda: (5,), ValueError, UNO, None),
    ("lista de uno", lambda: [5], ValueError, UNO, None),
    ("tupla vacia", lambda: (), ValueError, NINGUNO, None),
    ("lista vacia", lambda: [], ValueError, NINGUNO, None),
    ("iterador de tres", lambda: Lector(None, None, None), ValueError, MUCHOS, 3),
    ("iterador de uno", lambda: Lector(5), ValueError, UNO, 2),
    ("iterador vacio", lambda: Lector(), ValueError, NINGUNO, 1),
    ("subclase de StopIteration en el segundo", lambda: Lector(None, Lanza(FinPropio)), ValueError, UNO, 2),
    ("subclase de StopIteration tras el segundo", lambda: Lector(None, None, Lanza(FinPropio)), None, None, 3),
    ("otra excepcion en el primero", lambda: Lector(Lanza(KeyError("primero"))), KeyError, "'primero'", 1),
    ("otra excepcion tras el segundo", lambda: Lector(None, None, Lanza(KeyError("fin"))), KeyError, "'fin'", 3),
    _antigua("clase antigua tras el segundo", lambda: Lector(None, None, Lanza(ANTIGUA)), Antigua, None, 3),
    ("subclase de tupla", lambda: TuplaDeDos((1, 2, 3)), None, None, None),
    ("subclase de lista", lambda: ListaDeDos([1]), None, None, None),
    ("entero", lambda: 5, TypeError, _al_desempaquetar(5), None),
    ("None", lambda: None, TypeError, _al_desempaquetar(None), None),
]


@pytest.mark.parametrize("fabrica, tipo, mensaje, lecturas", [_sin_nombre(d) for d in DESEMPAQUES],
                         ids=[_nombre(d) for d in DESEMPAQUES])
def test_desempaquetado_en_dos(monkeypatch, fabrica, tipo, mensaje, lecturas):
    hechos = []

    def pasada(**kwds):
        hechos.append(fabrica())
        return hechos[-1]

    monkeypatch.setattr(rm, "funcionTirAproximacion", pasada)
    if tipo is None:
        assert _tir_de_una_medida() is None
    else:
        info = fallo(_tir_de_una_medida)
        assert info[0] is tipo
        if mensaje is None:
            assert info[1] is ANTIGUA
        else:
            assert str(info[1]) == mensaje
        assert entradas(info) == [(TIR, 98)]
    if lecturas is not None:
        assert hechos[0].leidos == lecturas

    def llamar():
        del hechos[:]
        _tir_de_una_medida()
    sin_fugas_donde_se_cuenta(llamar)


def test_un_generador_de_tres_se_lee_entero(monkeypatch):
    leidos = []

    def tres():
        for valor in (1, 2, 3):
            leidos.append(valor)
            yield valor

    monkeypatch.setattr(rm, "funcionTirAproximacion", lambda **kwds: tres())
    with pytest.raises(ValueError) as excinfo:
        _tir_de_una_medida()
    assert str(excinfo.value) == MUCHOS
    assert leidos == [1, 2, 3]


@pytest.mark.parametrize("previas, linea", [
    (((0.1, 0.2),), 108),
    (((0.1, 0.2), (0.1, 0.11)), 122),
], ids=["segunda pasada", "tercera pasada"])
def test_desempaquetado_de_las_otras_pasadas(monkeypatch, previas, linea):
    pasadas = Guion(*(previas + ((1, 2, 3),)))
    monkeypatch.setattr(rm, "funcionTirAproximacion", pasadas)
    with pytest.raises(ValueError) as excinfo:
        _tir_de_una_medida()
    assert str(excinfo.value) == MUCHOS
    assert entradas(excinfo) == [(TIR, linea)]

    def llamar():
        pasadas.de_nuevo()
        _tir_de_una_medida()
    sin_fugas_donde_se_cuenta(llamar)


@pytest.mark.parametrize("preparar", [c[1] for c in LIMITES], ids=[c[0] for c in LIMITES])
def test_sin_fugas_en_el_limite_de_recursion(monkeypatch, preparar):
    llamada = preparar(monkeypatch)
    sin_fugas(lambda: al_limite(llamada))


@pytest.mark.parametrize("funcion, kwds", [
    (rm.funcionTirAproximacion, {}),
    (rm.tir, {"arrayVidaUtil": [1]}),
], ids=["funcionTirAproximacion", "tir"])
def test_sin_fugas_en_la_primera_llamada_en_el_limite(funcion, kwds):
    sin_fugas(lambda: en_el_limite(funcion, **kwds))



SUBCLASE_QUE_FALLA = r"""
import sys
import rentabilidadMedidas as rm
import variantes
from dobles import NumpyFalso
from oraculo import entradas

class LimiteAlLanzar(object):
    # Its next element lowers the recursion limit to 1 and raises: the
    # subclass test of the StopIteration match then fails on the recursion
    # check of __subclasscheck__.
    def __iter__(self):
        return self
    def next(self):
        sys.setrecursionlimit(1)
        raise ERROR
    __next__ = next

ERROR = ValueError("del iterador")
rm.formulaVan = lambda **kwds: 1.0
rm.numpy = NumpyFalso(lambda *args: LimiteAlLanzar())
limite = sys.getrecursionlimit()
try:
    rm.funcionTirAproximacion()
except ValueError:
    sys.setrecursionlimit(limite)
    info = sys.exc_info()
    print("%r %r" % (info[1] is ERROR, entradas(info)))
"""


@pytest.mark.skipif(PY3, reason="Python 3 matches an exception class by its MRO, without __subclasscheck__: "
                    "that subclass test cannot fail")
def test_la_prueba_de_subclase_que_falla_se_informa_y_no_casa():
    """The failing subclass test is reported as unraisable and counts as no
    match: the loop fails with the iterator's own error.  (In a process of
    its own: a recursion limit of 1 upsets the test runner.)"""
    rc, out, err = variantes.correr(SUBCLASE_QUE_FALLA)
    assert rc == 0, err
    assert out.strip() == "True %r" % ([(FTA, 52)],)
    assert "RuntimeError: 'maximum recursion depth exceeded in __subclasscheck__'" in err
