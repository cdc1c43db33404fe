# -*- coding: utf-8 -*-
"""The judge of a call of the module against the pure-Python reference, and
the seeded generator of adversarial argument sets, that the adversarial test
(tests/test_adversario.py) and the differential fuzzer (tests/diferencial.py)
share.

- The generator: ``generar(k)`` makes set ``k`` for formulaVan,
  funcionTirAproximacion or tir with ``random.Random(SEMILLA * 1000003 +
  k)`` (``RM_SEMILLA``, default 20171016), so every set can be made again on
  its own: ints and longs of every size, floats with NaN, infinities and
  signed zeros, NumPy scalars of several dtypes and small arrays, bools,
  None, strings, subclasses of int, long, float and NumPy's float64 (some
  whose arithmetic answers with the subclass), operands whose arithmetic,
  conversions or comparisons raise or answer with odd types (new-style and
  old-style classes), iterables whose iterator raises part-way
  (StopIteration subclasses included), tuple and list subclasses, sequences
  of mixed types, and keyword dictionaries whose keys are byte strings,
  unicode strings (ASCII and not), subclasses of both, keys that match by
  content only, and keys that are not strings at all.  The values are drawn
  by the functions that take a ``random.Random`` (``argumentos``,
  ``valores_de``, ``monto``, ``tasa``, ``vida``, ``secuencia``...); the
  stand-ins they draw from are in tests/dobles.py.
- The bounds: ``seguro`` leaves out the sets that would allocate without
  bound or search for long (``LIMITE_*``; the fuzzer passes wider ones).
- The judge: ``juzgar`` calls the module and, when the set binds, the
  reference with the very same objects (``medir``); the two must agree on
  the result (type and value, floats by their bits, NaNs by type) or on the
  exception (class and message), and the module's traceback entries must be
  those of the reference's frames, translated to the module's source lines.
  The reference is a Python function, so its own binding messages differ: a
  set that does not bind is checked against the message and entry that the
  binding rules give (tests/oraculo.py works them out).  Around every call
  of the module the reference counts of the caller's objects must change as
  the reference's calls change them, no exception may be left pending after
  a result, and in surroundings that record the warnings (the fuzzer's)
  each call must issue those of the reference's.  ``comprobar(k)`` judges
  set ``k``.

The reference judged against is the module ``referencia`` as this file
first imports it: tests/referencia.py, or the copy that tests/diferencial.py
loads in its place (``RM_REFERENCIA``) before it imports this file.
"""
import contextlib
import gc
import operator
import os
import random
import sys

import numpy

from compat import cadenas, entero_largo, MAXINT, rango, texto
import referencia
import rentabilidadMedidas
from dobles import (VERDAD_ROTA, ClaveOpaca, ClaveOpacaU, EnteroTorcido, ErrorRaro, FinPropio, Float64Torcido,
                    Fresco, LargoTorcido, Lista, Nombre, NombreU, OPERACIONES, Raro, RaroViejo, RealTorcido,
                    RESPUESTAS, Rompe, SubEntero, SubLargo, SubReal, Tupla, Viejo, no_internado)
from oraculo import DEFECTOS, PARAMETROS, coincide, desenlace, enlazar, esperado, fallo_de_enlace

SEMILLA = int(os.environ.get("RM_SEMILLA", "20171016"))

NAN = float("nan")
INF = float("inf")


# ---------------------------------------------------------------------------
# The generator
# ---------------------------------------------------------------------------

ENTEROS_PEQUENOS = (0, 1, -1, 2, 3, 5, 7, 10, 12, 100, 255, 256, 257, -5, -6, 1000, 2 ** 20, -2 ** 20)
ENTEROS_MEDIOS = (2 ** 31 - 1, 2 ** 31, -2 ** 31, 2 ** 32 + 1, 2 ** 53 + 1, 10 ** 12, -2 ** 40)
ENTEROS_GRANDES = (MAXINT, -MAXINT - 1, 2 ** 62, -2 ** 62, 2 ** 62 + 1)
LARGOS = (entero_largo(0), entero_largo(1), -entero_largo(1), entero_largo(5), 2 ** 63, -2 ** 63, 2 ** 64 + 1, 10 ** 30, -10 ** 30, 2 ** 1000, -3 ** 500)
REALES = (0.0, -0.0, NAN, -NAN, INF, -INF, 5e-324, -5e-324, 2.2250738585072014e-308, 1e308, -1e308,
          1.5, -2.5, 0.1, 1.0 / 3, 2.0 ** 53, 1e16, -1e-9)
VALORES_RAROS = (0.0, 0.5, -0.5, 1.0, 2.0, -1.0, 0.1, 3.0, NAN)
# What an odd operand does for each operation it overrides: "lanza" (raise)
# three times as often as each odd answer.
CONDUCTAS = ("lanza",) * 3 + tuple(sorted(RESPUESTAS))


def numpy_escalar(r):
    tipo = r.choice((numpy.int8, numpy.int16, numpy.int32, numpy.int64, numpy.uint8, numpy.uint32,
                     numpy.uint64, numpy.float16, numpy.float32, numpy.float64, numpy.longdouble,
                     numpy.complex64, numpy.complex128, numpy.bool_))
    if issubclass(tipo, numpy.integer):
        info = numpy.iinfo(tipo)
        return tipo(r.choice((0, 1, 3, 7, 100, int(info.max), int(info.min), r.randint(0, 50))))
    if tipo is numpy.bool_:
        return tipo(r.random() < 0.5)
    return tipo(r.choice((0.0, -0.0, 0.05, 1.5, -3.0, 250.0, NAN, INF, -INF, r.uniform(-2, 2))))


def numpy_arreglo(r):
    forma = r.choice(((0,), (1,), (1,), (2,), (1, 1), (3,)))
    tipo = r.choice((numpy.float64, numpy.int64, numpy.float32, object, numpy.bool_))
    n = int(numpy.prod(forma))
    valores = [r.choice((0, 1, 2, 5, -3, 0.5, 3.5, NAN)) for _ in range(n)]
    if tipo in (numpy.int64, numpy.bool_):
        valores = [0 if v != v else int(v) for v in valores]
    return numpy.array(valores, dtype=tipo).reshape(forma)


def raro(r, valor=None):
    conducta = dict((op, r.choice(CONDUCTAS)) for op in r.sample(OPERACIONES, r.randint(0, 4)))
    clase = Raro if r.random() < 0.7 else RaroViejo
    return clase("r%d" % r.randint(0, 9), r.choice(VALORES_RAROS) if valor is None else valor, conducta)


def subclase(r, valor):
    """``valor`` as an instance of a subclass of a number type."""
    if isinstance(valor, float) or r.random() < 0.4:
        return r.choice((RealTorcido, SubReal, Float64Torcido))(float(valor))
    return r.choice((EnteroTorcido, SubEntero, LargoTorcido, SubLargo))(int(valor))


def entero(r):
    k = r.random()
    if k < 0.45:
        return r.randint(-20, 60)
    if k < 0.6:
        return r.choice(ENTEROS_PEQUENOS)
    if k < 0.7:
        return r.choice(ENTEROS_MEDIOS)
    if k < 0.8:
        return r.choice(ENTEROS_GRANDES)
    return r.choice(LARGOS)


def cualquiera(r):
    """Any value at all."""
    k = r.random()
    if k < 0.2:
        return entero(r)
    if k < 0.35:
        return r.choice(REALES)
    if k < 0.42:
        return round(r.uniform(-1000, 1000), r.randint(0, 3))
    if k < 0.55:
        return numpy_escalar(r)
    if k < 0.6:
        return numpy_arreglo(r)
    if k < 0.64:
        return r.random() < 0.5
    if k < 0.68:
        return None
    if k < 0.73:
        return r.choice(("", "ab", "12", u"", u"x", u"3.5", "1e3", "\xc3\xa9t"))
    if k < 0.78:
        return r.choice(([], [1, 2], (), (1.5,), Lista([3]), Tupla((1, 2.0)), [None, "ab"]))
    if k < 0.88:
        return raro(r)
    if k < 0.95:
        return subclase(r, r.choice((0, 1, 2, 0.5, -1.5, 0.02, 10, 1000.0, NAN)))
    return r.choice((complex(1, 2), complex(0, 0), complex(NAN, 1), VERDAD_ROTA, object()))


def monto(r):
    """An amount: mostly plain numbers, sometimes anything."""
    k = r.random()
    if k < 0.35:
        return r.randint(-200, 2000)
    if k < 0.55:
        return round(r.uniform(-100, 2000), r.randint(0, 3))
    if k < 0.62:
        return subclase(r, r.choice((r.randint(-200, 2000), round(r.uniform(-100, 2000), 2))))
    return cualquiera(r)


def tasa(r):
    k = r.random()
    if k < 0.5:
        return r.choice((0.0, 0.01, 0.02, 0.05, 0.1, 0.25, -0.01, round(r.uniform(-0.5, 1.5), 3)))
    if k < 0.6:
        return r.choice((0, 1, -1, 2, -2, -1.0, entero_largo(1)))
    if k < 0.67:
        return subclase(r, r.choice((0.0, 0.02, 0.05, 0.1, -0.01, 0, 1)))
    return cualquiera(r)


def vida(r):
    k = r.random()
    if k < 0.45:
        return r.randint(0, 8)
    if k < 0.55:
        return r.randint(-3, 40)
    if k < 0.65:
        return r.choice((0.0, -0.0, 0.5, 0.99, 1.0, 2.5, 3.7, 10.0, -2.5, 39.9))
    if k < 0.7:
        return r.choice((NAN, INF, -INF, 1e300, -1e300, 1e19, 2 ** 62, MAXINT, 2 ** 63, 10 ** 30, -10 ** 30,
                         entero_largo(5), entero_largo(0)))
    if k < 0.8:
        return r.choice((numpy.int8(3), numpy.uint8(5), numpy.int64(7), numpy.float32(2.5), numpy.float64(4.0),
                         numpy.float16(1.5), numpy.bool_(True), numpy.float64(NAN), numpy.int64(2 ** 62),
                         numpy.uint64(2 ** 63 + 5), numpy.longdouble(3.5)))
    if k < 0.84:
        return r.choice((numpy.array([3.0]), numpy.array([2, 3]), numpy.array([]), numpy.array([[2.0]])))
    if k < 0.87:
        return r.random() < 0.5
    return cualquiera(r)


def secuencia(r, elemento, n=None):
    """A sequence of the kind the tir function takes, of items made by
    ``elemento``."""
    if n is None:
        n = r.choice((0, 1, 1, 2, 2, 3, 4))
    items = [elemento(r) for _ in range(n)]
    k = r.random()
    if k < 0.35:
        return items
    if k < 0.45:
        return tuple(items)
    if k < 0.5:
        return Lista(items)
    if k < 0.55:
        return Tupla(items)
    if k < 0.62:
        try:
            return numpy.array(items, dtype=r.choice((numpy.float64, object)))
        except Exception:  # noqa: BLE001 - items that NumPy cannot take make a list
            return items
    if k < 0.7:
        return Fresco("iter(%r)" % (items,), lambda: iter(list(items)))
    if k < 0.75:
        return Fresco("generador(%r)" % (items,), lambda: (x for x in items))
    if k < 0.86:
        error = r.choice((lambda: ErrorRaro("iter"), FinPropio, StopIteration, lambda: Viejo("iter")))
        return Rompe(items, r.randint(0, n), error)
    if k < 0.89:
        return rango(n)
    if k < 0.92:
        return dict((i, None) for i in range(n))
    return cualquiera(r)


def medidas_plausibles(r):
    """tir arguments of a real set of measures, whose search ends soon."""
    n = r.randint(1, 3)
    vidas = [r.choice((1, 2, 3, 4, 5, 6, 8, 2.0, 4.5)) for _ in range(n)]
    inversiones = [r.choice((r.randint(50, 2000), round(r.uniform(50, 2000), 2))) for _ in range(n)]
    costes = [r.choice((0, r.randint(0, 30), round(r.uniform(0, 30), 2))) for _ in range(n)]
    # A saving that covers the investment over the longest life, more or
    # less: most of these sets have a rate of return, some have none.
    mayor = max(vidas)
    necesario = sum(i * mayor / float(v) for i, v in zip(inversiones, vidas)) / mayor + sum(costes)
    ahorro = necesario * r.uniform(0.8, 4)
    ahorro = r.choice((int(ahorro), round(ahorro, 2), numpy.float64(ahorro), subclase(r, round(ahorro, 2))))
    subida = r.choice((0.0, 0.02, 0.03, 0, round(r.uniform(-0.05, 0.1), 3), subclase(r, 0.02)))
    tipo = r.choice((list, list, tuple, numpy.array))
    return {"arrayInversionInicial": tipo(inversiones), "ahorroEconomicoAnual": ahorro,
            "tasaIncrementoPrecioEnergia": subida, "arrayCostesMantenimientoAnual": tipo(costes),
            "arrayVidaUtil": tipo(vidas)}


def valores_de(funcion, r):
    """Values of the parameters by name; the rest take their defaults
    (``argumentos``)."""
    if funcion == "formulaVan":
        if r.random() < 0.1:
            # All whole numbers: classic division floors every year's term.
            enteros = [r.choice((r.randint(-50, 5000), entero(r))) for _ in range(5)]
            return dict(zip(("inversionInicial", "ahorroEconomicoAnual", "tasaIncrementoPrecioEnergia",
                             "costesMantenimientoAnual", "tasaRetornoInversion"), enteros),
                        vidaUtil=r.randint(-2, 12))
        return {"inversionInicial": monto(r), "ahorroEconomicoAnual": monto(r), "tasaIncrementoPrecioEnergia": tasa(r),
                "costesMantenimientoAnual": monto(r), "tasaRetornoInversion": tasa(r), "vidaUtil": vida(r)}
    if funcion == "funcionTirAproximacion":
        valores = {"inversionInicial": monto(r), "ahorroEconomicoAnual": monto(r),
                   "tasaIncrementoPrecioEnergia": tasa(r), "costesMantenimientoAnual": monto(r), "vidaUtil": vida(r)}
        if r.random() < 0.65:
            inicio = r.choice((0.0, 0, -0.5, 0.1, numpy.float64(0.2), round(r.uniform(-1, 1), 2)))
            paso = r.choice((0.1, 0.05, 0.25, 0.5, 1, -0.1, numpy.float32(0.1), 0.01))
            fin = inicio + paso * r.choice((-2, 0, 1, 3, 10, 25, 60)) + r.choice((0, 0.001))
        else:
            inicio, fin, paso = [r.choice((tasa(r), vida(r), cualquiera(r))) for _ in range(3)]
        valores.update(tasaInicial=inicio, tasaFinal=fin, step=paso)
        return valores
    if r.random() < 0.4:
        return medidas_plausibles(r)
    vidas = secuencia(r, vida)
    return {"arrayInversionInicial": secuencia(r, monto), "ahorroEconomicoAnual": monto(r),
            "tasaIncrementoPrecioEnergia": tasa(r), "arrayCostesMantenimientoAnual": secuencia(r, monto),
            "arrayVidaUtil": vidas}


def en_orden(funcion, valores):
    """The values of every parameter of ``funcion`` in binding order: those
    of ``valores`` by name, the defaults for the rest."""
    assert set(valores) <= set(PARAMETROS[funcion]), sorted(set(valores) - set(PARAMETROS[funcion]))
    return [valores.get(nombre, defecto) for nombre, defecto in zip(PARAMETROS[funcion], DEFECTOS[funcion])]


def forma_de_clave(r, nombre):
    k = r.random()
    if k < 0.5:
        return nombre
    if k < 0.6:
        return no_internado(nombre)
    if k < 0.7:
        return texto(nombre)
    if k < 0.78:
        return Nombre(nombre)
    if k < 0.86:
        return NombreU(nombre)
    if k < 0.93:
        return ClaveOpaca(nombre)
    return ClaveOpacaU(nombre)


CLAVES_AJENAS = ("tasa", "vida", u"tasa", "x" * 250, u"y" * 230, "a\x00b", u"c\x00d", "vida\xc3\x9atil",
                 u"vida\xdatil", u"\u20ac", "", u"", "step", "vidaUtil", "arrayVidaUtil", Nombre("zz"),
                 NombreU(u"zz"), "inversionInicial ")
CLAVES_NO_TEXTO = (1, None, 2.5, (1, 2), frozenset([1]), entero_largo(1), True, numpy.int64(3))


def argumentos(funcion, r):
    """(positional tuple, keyword dictionary or None) of one call."""
    nombres = PARAMETROS[funcion]
    n = len(nombres)
    valores = en_orden(funcion, valores_de(funcion, r))
    k = r.random()
    m = r.randint(0, n) if k < 0.93 else n + r.randint(1, 2)
    args = tuple(valores[:m]) + tuple(cualquiera(r) for _ in range(max(0, m - n)))
    if r.random() < 0.15:
        return args, None
    kwds = {}
    dar = 0.85 if funcion == "tir" else 0.6
    for j in range(m, n):
        if r.random() < dar:
            kwds[forma_de_clave(r, nombres[j])] = valores[j]
    k = r.random()
    if k < 0.06:
        kwds[r.choice(CLAVES_AJENAS)] = cualquiera(r)
    elif k < 0.1 and m > 0:
        kwds[forma_de_clave(r, nombres[r.randint(0, min(m, n) - 1)])] = cualquiera(r)
    elif k < 0.13:
        kwds[r.choice(CLAVES_NO_TEXTO)] = cualquiera(r)
    return args, kwds


# ---------------------------------------------------------------------------
# Sets that must not be run
# ---------------------------------------------------------------------------
# Some operations that a generated set can reach would allocate without
# bound (a sequence repeated by a large integer, a range of a billion rates):
# the interpreter then fails only after trying to take gigabytes, which the
# sanitizer build reports as a fatal error.  Sets that would reach one, and
# sets whose search would run for long, are left out and made again.

LIMITE_REPETICION = 10 ** 5
LIMITE_ANOS = 60
LIMITE_TASAS = 300
LIMITE_ANOS_TIR = 12


def _es_secuencia(x):
    return isinstance(x, (cadenas, list, tuple)) and len(x) > 0


def _indice(x):
    """x as a Python integer when it can serve as a repeat count (NumPy
    integers included), else None."""
    try:
        return entero_largo(operator.index(x))
    except:  # noqa: E722 - not an index at all (old-style instances raise too)
        return None


def _repeticion_segura(a, b):
    """Whether a * b is no repetition of a sequence by a large integer."""
    for s, n in ((a, b), (b, a)):
        if _es_secuencia(s):
            k = _indice(n)
            if k is not None and abs(k) * len(s) > LIMITE_REPETICION:
                return False
    return True


def _anos(vida_):
    """The count of years that formulaVan sums for this life, or None when
    formulaVan fails before summing any."""
    try:
        return int(vida_ + 1) - 1
    except:  # noqa: E722
        return None


def _van_seguro(ahorro, subida, vida_, limite_anos):
    anos = _anos(vida_)
    if anos is None:
        return True
    if limite_anos < anos < 2 ** 61:
        return False
    if _es_secuencia(ahorro) and anos > 0:
        try:
            factor = 1 + subida
        except:  # noqa: E722
            return True
        k = _indice(factor)
        if k is not None and abs(k) > 1 and abs(k) ** min(anos, 64) * len(ahorro) > LIMITE_REPETICION:
            return False
    return True


def _cuenta_tasas(inicio, fin, paso):
    """The number of rates that numpy.arange would make, by two routes (the
    operands' own arithmetic and their float values); None when neither can
    be worked out."""
    if fin is None:
        inicio, fin = 0, inicio
    if paso is None:
        paso = 1
    cuentas = []
    for hacer in (lambda: operator.truediv(fin - inicio, paso),
                  lambda: (float(fin) - float(inicio)) / float(paso)):
        try:
            cuentas.append(float(hacer()))
        except:  # noqa: E722
            pass
    return max(cuentas) if cuentas else None


def materializar(x):
    """What a one-shot object (a dobles.Fresco) stands for, made afresh;
    any other object itself."""
    return x.hacer() if isinstance(x, Fresco) else x


def seguro(funcion, valores, limite_anos=LIMITE_ANOS, limite_tasas=LIMITE_TASAS, limite_anos_tir=LIMITE_ANOS_TIR):
    """Whether the set, with these bound values, is safe and cheap to run:
    formulaVan sums at most ``limite_anos`` years, funcionTirAproximacion
    walks at most ``limite_tasas`` rates (and ten times as many years over
    them all), tir's longest life is at most ``limite_anos_tir`` years."""
    v = dict(zip(PARAMETROS[funcion], en_orden(funcion, valores)))
    if funcion == "formulaVan":
        return (_van_seguro(v["ahorroEconomicoAnual"], v["tasaIncrementoPrecioEnergia"], v["vidaUtil"], limite_anos)
                and _repeticion_segura(v["costesMantenimientoAnual"], v["vidaUtil"]))
    if funcion == "funcionTirAproximacion":
        cuenta = _cuenta_tasas(v["tasaInicial"], v["tasaFinal"], v["step"])
        if cuenta is not None and limite_tasas < cuenta < 1e19:
            return False
        anos = _anos(v["vidaUtil"]) or 0
        if cuenta is not None and cuenta < 1e19 and max(anos, 1) * cuenta > 10 * limite_tasas:
            return False
        return (_van_seguro(v["ahorroEconomicoAnual"], v["tasaIncrementoPrecioEnergia"], v["vidaUtil"], limite_anos)
                and _repeticion_segura(v["costesMantenimientoAnual"], v["vidaUtil"]))
    # tir: the longest life and every pair, as the function makes them.
    try:
        vidas = materializar(v["arrayVidaUtil"])
        mayor = max(vidas)
    except:  # noqa: E722 - the function fails there too
        return True
    try:
        for i, _vida in zip(materializar(v["arrayInversionInicial"]), vidas):
            if not _repeticion_segura(i, mayor):
                return False
    except:  # noqa: E722
        return True
    return _van_seguro(v["ahorroEconomicoAnual"], v["tasaIncrementoPrecioEnergia"], mayor, limite_anos_tir)


# ---------------------------------------------------------------------------
# One set
# ---------------------------------------------------------------------------


def _compartido(o):
    """Whether the interpreter shares the object process-wide (small ints,
    None, the booleans, the empty and one-character strings, the empty
    tuple), so that its count moves with unrelated work."""
    if o is None or type(o) is bool or (type(o) is int and -5 <= o < 257):
        return True
    return type(o) in (str, texto, tuple) and len(o) <= 1


def _vigilados(args, kwds):
    """The caller's objects whose reference counts a call must not change."""
    objetos = list(args) + (list(kwds.values()) + [kwds] if kwds is not None else [])
    vistos, salida = set(), []
    for o in objetos:
        if id(o) not in vistos and not _compartido(o):
            vistos.add(id(o))
            salida.append(o)
    return salida


def generar(indice):
    """The set with this index: (function, args, kwds), made afresh."""
    r = random.Random(SEMILLA * 1000003 + indice)
    funcion = r.choice(("formulaVan",) * 4 + ("funcionTirAproximacion",) * 3 + ("tir",) * 3)
    for _intento in range(50):
        args, kwds = argumentos(funcion, r)
        enlace = enlazar(funcion, args, kwds)
        if enlace[0] == "error" or seguro(funcion, enlace[1]):
            return funcion, args, kwds, enlace
    raise AssertionError("no safe set for index %d" % indice)


def _cuentas(objetos):
    return [sys.getrefcount(o) for o in objetos]


@contextlib.contextmanager
def sin_avisos():
    """The surroundings of a call that records no warning (the run's own
    filter ignores them)."""
    yield []


def medir(funcion, args, kwds, entorno=sin_avisos):
    """Calls the module and (when the set binds) the reference with the set
    ``funcion(*args, **kwds)``, each call inside ``entorno()``, a context
    that yields the list where it records the warnings issued.  Returns the
    binding, the two outcomes, the changes of the reference counts of the
    caller's objects over each call, the warnings of each call as (category
    name, text), and a description of the set."""
    # Each one-shot object is made for the module's call here, and made again
    # for the reference's; every other object is the same for both.  The
    # keyword dictionary keeps its keys and their order.
    origen = {}

    def dar(v):
        if isinstance(v, Fresco):
            o = v.hacer()
            origen[id(o)] = (o, v)
            return o
        return v

    args = tuple(dar(a) for a in args)
    if kwds is not None:
        for k in list(kwds):
            kwds[k] = dar(kwds[k])
    enlace = enlazar(funcion, args, kwds)
    descripcion = "%s(*%r, **%r)" % (funcion, args, kwds)

    # The collector is held off during each call, so that it cannot free
    # older garbage that held one of the objects in the middle of a count.
    vigilados = _vigilados(args, kwds)
    gc.disable()
    try:
        antes = _cuentas(vigilados)
        with entorno() as registrados:
            obtenido = desenlace(getattr(rentabilidadMedidas, funcion), args, kwds)
        cambio = [b - a for a, b in zip(antes, _cuentas(vigilados))]
    finally:
        gc.enable()
    avisos = [(a.category.__name__, str(a.message)) for a in registrados]
    if enlace[0] == "error":
        return enlace, obtenido, None, cambio, [0] * len(cambio), (avisos, []), descripcion

    frescos = dict((id(o), f.hacer()) for o, f in origen.values())
    ref_kwds = dict((str(nombre), frescos.get(id(v), v)) for nombre, v in enlace[1].items())
    # The reference's counterparts of the watched objects: its own one-shot
    # objects and keyword dictionary, and every other object itself.
    suyos = [ref_kwds if o is kwds else frescos.get(id(o), o) for o in vigilados]
    gc.disable()
    try:
        antes = _cuentas(suyos)
        with entorno() as registrados:
            previsto = esperado(getattr(referencia, funcion), (), ref_kwds)
        cambio_ref = [b - a for a, b in zip(antes, _cuentas(suyos))]
    finally:
        gc.enable()
    avisos_ref = [(a.category.__name__, str(a.message)) for a in registrados]
    return enlace, obtenido, previsto, cambio, cambio_ref, (avisos, avisos_ref), descripcion


def juzgar(hacer, entorno=sin_avisos):
    """Runs the set that ``hacer()`` makes afresh, (function, args, kwds),
    on the module and the reference inside ``entorno`` (see ``medir``);
    returns (function, kind of outcome, None) or (function, kind,
    description of the disagreement)."""
    funcion = hacer()[0]
    enlace, obtenido, previsto, cambio, cambio_ref, avisos, descripcion = medir(*hacer(), entorno=entorno)
    if cambio != cambio_ref:
        # Counts are compared with what the same Python code does to them
        # (NumPy's own failures keep a reference now and then).  A difference
        # is measured once more after a full collection before it counts.
        gc.collect()
        enlace, obtenido, previsto, cambio, cambio_ref, avisos, descripcion = medir(*hacer(), entorno=entorno)
    problemas = []
    if cambio != cambio_ref:
        problemas.append("reference counts of the arguments changed by %r, the reference's by %r"
                         % (cambio, cambio_ref))
    if obtenido[0] == "pendiente":
        problemas.append("a result was returned with an exception pending")

    if enlace[0] == "error":
        _, texto, exacto = enlace
        tipo = "enlace"
        previsto = fallo_de_enlace(funcion, texto)
        bien = coincide(obtenido, previsto, exacto)
    else:
        tipo = "resultado" if previsto[0] == "ok" else "excepcion"
        bien = obtenido == previsto
    if not bien:
        problemas.append("module: %r\n    expected: %r" % (obtenido, previsto))
    if enlace[0] != "error" and avisos[0] != avisos[1]:
        problemas.append("warnings of the module: %r\n    of the reference: %r" % avisos)
    if problemas:
        return funcion, tipo, "%s\n    %s" % (descripcion, "\n    ".join(problemas))
    return funcion, tipo, None


def comprobar(indice):
    """Runs set ``indice``; returns (function, kind of outcome, None) or
    (function, kind, description of the disagreement)."""
    funcion, tipo, fallo = juzgar(lambda: generar(indice)[:3])
    if fallo:
        fallo = "set %d (seed %d): %s" % (indice, SEMILLA, fallo)
    return funcion, tipo, fallo
