# -*- coding: utf-8 -*-
"""The differential fuzzer's calls.  An input of bytes decodes into one call
of one of the module's functions and the surroundings it runs in; the call
is made on the module and on the pure-Python reference, with the same
objects, and the two must agree as the adversarial test has them agree (the
judge that both share, ``juez.juzgar`` in tests/juez.py): the result's type
and bits or the exception's class, message and traceback entries, the
reference counts of the caller's objects, and here also the warnings each
call issued.

What an input holds, byte by byte (``LectorDeEntrada`` reads it; a missing
byte reads as 0, so every input, even an empty one, is a call):

- the function (``FUNCIONES``);
- the surroundings (``Entorno``): the rounding mode, NumPy's error settings,
  whether warnings are recorded or made errors, and whether the
  floating-point exception flags are raised before the call;
- the binding: how many arguments go by position (up to two more than the
  function takes), which of the others go by keyword, each keyword's string
  kind, and one extra: no keyword dictionary at all, a keyword that names no
  parameter, one that repeats a positional one, or one that is no string;
- each argument, drawn from the kinds that matter (``TIPOS``): floats with
  their special values, ints small and of any size (beyond 2**63 too),
  bools, NumPy's float64, float32, integer and other scalars, subclasses of
  float, float64 and int (some whose arithmetic answers with the subclass),
  objects with only ``__float__`` or only ``__index__``, operands whose
  operations or comparisons raise or answer with odd objects, sequences
  (lists, tuples and their subclasses, NumPy arrays, one-shot iterators and
  generators, iterables that fail part-way, ranges; empty ones too, and
  sequences of different lengths), None and strings.  The stand-ins among
  them are those of tests/dobles.py.

Bounds: a call is not made when the reference itself would build a list of
billions of ints, or sum so many years or walk so many rates that one call
would take seconds (``acotado``: the judge's ``juez.seguro`` with wider
bounds, and a bound of its own on the powers of int rates): formulaVan sums
at most 100 010 years (the double route's bound of 100 000 included),
funcionTirAproximacion walks at most 5 000 rates, tir's longest life is at
most 210 years (the passes in doubles stop at 200), no sequence is repeated
by a large int, and no int rate makes powers of more than 20 000 bits over
the years.  Lives from 2**61 up are made, since their lists fail at once.

``codificar`` is the inverse of the decoding for the plain kinds, so that
the cases the tests know become the corpus's seeds (``semillas``).

From the command line, on any environment:

    python tests/diferencial.py FILE...        replays each input: prints its
                                               call and its verdict; exit
                                               status 1 on a disagreement
    python tests/diferencial.py --resumen FILE...  the same, printing only
                                               the disagreements and the
                                               counts
    python tests/diferencial.py --semillas DIR writes the seed inputs into DIR

``RM_REFERENCIA=FILE`` judges against another copy of the reference: this
file loads it as the module ``referencia`` before it imports the judge.
"""
from __future__ import print_function

import contextlib
import ctypes
import hashlib
import os
import struct
import sys
import warnings

import numpy

from compat import cargar_fuente, entero_largo, rango, texto


def _cargar_referencia():
    """The reference that RM_REFERENCIA names, when it does, in place of
    tests/referencia.py, as the module ``referencia`` that the tests
    import."""
    ruta = os.environ.get("RM_REFERENCIA")
    if not ruta:
        return
    cargar_fuente("referencia", ruta)


_cargar_referencia()

import juez  # noqa: E402 - after the reference is chosen
from dobles import (OPERACIONES, ClaveOpaca, ClaveOpacaU, ConFloat, ConIndice, EnteroTorcido,  # noqa: E402
                    ErrorRaro, FinPropio, Float64Torcido, Fresco, LargoTorcido, Lista, Nombre, NombreU, Raro,
                    RaroViejo, RealTorcido, Rompe, SubEntero, SubLargo, SubReal, Tupla)
from oraculo import FUNCIONES, PARAMETROS, enlazar  # noqa: E402

# ---------------------------------------------------------------------------
# Reading and writing the bytes


class LectorDeEntrada(object):
    """Reads an input of the fuzzer as choices: its bytes, then zeros once it
    is exhausted."""

    def __init__(self, datos):
        self.datos = bytearray(datos)
        self.pos = 0

    def byte(self):
        if self.pos >= len(self.datos):
            self.pos += 1
            return 0
        b = self.datos[self.pos]
        self.pos += 1
        return b

    def elegir(self, opciones):
        return opciones[self.byte() % len(opciones)]

    def crudo(self, n):
        return bytes(bytearray(self.byte() for _ in range(n)))


class EscritorDeEntrada(object):
    """Writes an input that a LectorDeEntrada reads back as the same
    choices."""

    def __init__(self):
        self.datos = bytearray()

    def byte(self, b):
        self.datos.append(b & 0xFF)

    def elegir(self, opciones, valor):
        self.byte(opciones.index(valor))

    def crudo(self, b):
        self.datos.extend(bytearray(b))


# ---------------------------------------------------------------------------
# Numbers

NAN = float("nan")
INF = float("inf")
# Floats drawn by index; a first byte from 128 up is followed by the
# float's eight bytes.
REALES = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 0.1, 0.01, 0.001, 0.02, 0.05, 0.25, 3.0, 10.0, 2.5, 30.0, 100.0,
          150.0, 200.0, 1000.0, 1e16, 2.0 ** 53, 1e308, -1e308, 5e-324, 2.2250738585072014e-308, 1e-300, NAN,
          INF, -INF, -0.5, 0.3, 1.0 / 3, 199.9, 0.30000000000000004, -1e-17, 4.3, 12.5, 1e19, 2.0 ** 70]


def _bits(x):
    return struct.pack("<d", x)


def leer_real(lector):
    b = lector.byte()
    if b < 128:
        return REALES[b % len(REALES)]
    return struct.unpack("<d", lector.crudo(8))[0]


def escribir_real(escritor, x):
    for k, r in enumerate(REALES):
        if _bits(r) == _bits(x):
            escritor.byte(k)
            return
    escritor.byte(128)
    escritor.crudo(_bits(x))


def leer_entero(lector):
    """An int of any size: a byte with the sign (bit 7) and the number of
    bytes that follow (0 to 31, least significant first)."""
    b = lector.byte()
    n = 0
    for k in range(b & 0x1F):
        n |= lector.byte() << (8 * k)
    return -n if b & 0x80 else n


def escribir_entero(escritor, n):
    magnitud = abs(n)
    cuerpo = bytearray()
    while magnitud:
        cuerpo.append(magnitud & 0xFF)
        magnitud >>= 8
    if len(cuerpo) > 31:
        raise ValueError("an int of more than 31 bytes")
    escritor.byte(len(cuerpo) | (0x80 if n < 0 else 0))
    escritor.crudo(cuerpo)


def leer_pequeno(lector):
    b = lector.byte()
    return b if b < 200 else b - 256


def escribir_pequeno(escritor, n):
    escritor.byte(n if n >= 0 else n + 256)


def _envolver(n, bits, con_signo):
    n %= 1 << bits
    return n - (1 << bits) if con_signo and n >= 1 << (bits - 1) else n


ENTEROS_NUMPY = [(numpy.int64, 64, True), (numpy.int32, 32, True), (numpy.int8, 8, True), (numpy.uint8, 8, False),
                 (numpy.uint64, 64, False), (numpy.int16, 16, True), (numpy.uint32, 32, False)]
OTROS_NUMPY = [numpy.float16, numpy.longdouble, numpy.complex128, numpy.bool_]


# ---------------------------------------------------------------------------
# Values

TEXTOS = ["", "ab", "12", "3", "x", "150", u"", u"x", u"3.5", "1e3"]
SECUENCIAS = ["lista", "tupla", "Lista", "Tupla", "array", "array de objetos", "array de enteros", "iterador",
              "generador", "rompe", "range"]
ERRORES_DE_ROMPE = [ErrorRaro, FinPropio, StopIteration]
SUB_REALES = [SubReal, RealTorcido]
SUB_ENTEROS = [SubEntero, EnteroTorcido, SubLargo, LargoTorcido]
TIPOS = ["real", "pequeno", "entero", "bool", "float64", "float32", "numpy entero", "numpy otro", "subreal",
         "subfloat64", "subentero", "con float", "con indice", "raro", "secuencia", "none", "texto"]
PROFUNDIDAD = 2  # sequences inside sequences, at most


def _secuencia(clase, items, k, error):
    """The sequence of kind ``clase``; one-shot kinds are made afresh for
    each call (dobles.Fresco)."""
    if clase == "lista":
        return list(items)
    if clase == "tupla":
        return tuple(items)
    if clase == "Lista":
        return Lista(items)
    if clase == "Tupla":
        return Tupla(items)
    if clase.startswith("array"):
        dtype = {"array": numpy.float64, "array de objetos": object, "array de enteros": numpy.int64}[clase]
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                return numpy.array(items, dtype=dtype)
        except Exception:  # noqa: BLE001 - items that NumPy cannot take make a list
            return list(items)
    if clase == "iterador":
        return Fresco("iter(%r)" % (items,), lambda: iter(list(items)))
    if clase == "generador":
        return Fresco("generador(%r)" % (items,), lambda: (x for x in items))
    if clase == "rompe":
        return Rompe(items, k, error)
    return rango(len(items))


def leer_valor(lector, profundidad=0):
    tipo = lector.elegir(TIPOS)
    if tipo == "real":
        return leer_real(lector)
    if tipo == "pequeno":
        return leer_pequeno(lector)
    if tipo == "entero":
        return leer_entero(lector)
    if tipo == "bool":
        return bool(lector.byte() & 1)
    if tipo == "float64":
        return numpy.float64(leer_real(lector))
    if tipo == "float32":
        with numpy.errstate(all="ignore"):
            return numpy.float32(leer_real(lector))
    if tipo == "numpy entero":
        clase, bits, con_signo = lector.elegir(ENTEROS_NUMPY)
        return clase(_envolver(leer_entero(lector), bits, con_signo))
    if tipo == "numpy otro":
        clase = lector.elegir(OTROS_NUMPY)
        with numpy.errstate(all="ignore"):
            return clase(leer_real(lector))
    if tipo == "subreal":
        return lector.elegir(SUB_REALES)(leer_real(lector))
    if tipo == "subfloat64":
        return Float64Torcido(leer_real(lector))
    if tipo == "subentero":
        return lector.elegir(SUB_ENTEROS)(leer_entero(lector))
    if tipo == "con float":
        return ConFloat(leer_real(lector), lector.elegir(ConFloat.CONDUCTAS))
    if tipo == "con indice":
        return ConIndice(leer_entero(lector), lector.elegir(ConIndice.CONDUCTAS))
    if tipo == "raro":
        clase = lector.elegir([Raro, RaroViejo])
        nombre = "r%d" % (lector.byte() % 10)
        valor = leer_real(lector)
        conducta = {}
        for _ in range(lector.byte() % 5):
            conducta[lector.elegir(OPERACIONES)] = lector.elegir(juez.CONDUCTAS)
        return clase(nombre, valor, conducta)
    if tipo == "secuencia":
        clase = lector.elegir(SECUENCIAS)
        n = lector.byte() % 5
        k = lector.byte() % 5 if clase == "rompe" else 0
        error = lector.elegir(ERRORES_DE_ROMPE) if clase == "rompe" else None
        if profundidad >= PROFUNDIDAD:
            items = [leer_real(lector) for _ in range(n)]
        else:
            items = [leer_valor(lector, profundidad + 1) for _ in range(n)]
        return _secuencia(clase, items, k, error)
    if tipo == "none":
        return None
    return lector.elegir(TEXTOS)


def escribir_valor(escritor, x):
    """The bytes of a value of the plain kinds (ValueError for others)."""
    if type(x) is float:
        escritor.elegir(TIPOS, "real")
        escribir_real(escritor, x)
    elif type(x) is bool:
        escritor.elegir(TIPOS, "bool")
        escritor.byte(int(x))
    elif type(x) in (int, entero_largo):
        if -56 <= x < 200:
            escritor.elegir(TIPOS, "pequeno")
            escribir_pequeno(escritor, x)
        else:
            escritor.elegir(TIPOS, "entero")
            escribir_entero(escritor, x)
    elif type(x) is numpy.float64:
        escritor.elegir(TIPOS, "float64")
        escribir_real(escritor, float(x))
    elif type(x) is numpy.float32:
        escritor.elegir(TIPOS, "float32")
        escribir_real(escritor, float(x))
    elif type(x) in [c for c, _b, _s in ENTEROS_NUMPY]:
        escritor.elegir(TIPOS, "numpy entero")
        escritor.byte([c for c, _b, _s in ENTEROS_NUMPY].index(type(x)))
        escribir_entero(escritor, int(x))
    elif type(x) in SUB_REALES:
        escritor.elegir(TIPOS, "subreal")
        escritor.elegir(SUB_REALES, type(x))
        escribir_real(escritor, float(x))
    elif type(x) is Float64Torcido:
        escritor.elegir(TIPOS, "subfloat64")
        escribir_real(escritor, float(x))
    elif type(x) in SUB_ENTEROS:
        escritor.elegir(TIPOS, "subentero")
        escritor.elegir(SUB_ENTEROS, type(x))
        escribir_entero(escritor, int(x))
    elif x is None:
        escritor.elegir(TIPOS, "none")
    elif type(x) in (str, texto) and x in TEXTOS:
        escritor.elegir(TIPOS, "texto")
        escritor.byte(TEXTOS.index(x))
    elif type(x) in (list, tuple, numpy.ndarray) and len(x) < 5:
        clase = {list: "lista", tuple: "tupla"}.get(type(x))
        if clase is None:
            clase = {"f": "array", "O": "array de objetos", "i": "array de enteros"}.get(x.dtype.kind)
            if clase is None or x.ndim != 1:
                raise ValueError("an array of another kind")
            x = [float(e) for e in x] if clase == "array" else list(x)
        escritor.elegir(TIPOS, "secuencia")
        escritor.elegir(SECUENCIAS, clase)
        escritor.byte(len(x))
        for e in x:
            escribir_valor(escritor, e)
    else:
        raise ValueError("no bytes for %r" % (x,))


# ---------------------------------------------------------------------------
# The surroundings of a call

_libm = ctypes.CDLL("libm.so.6")
# glibc's values on x86-64.
MODOS = [("to nearest", 0x000), ("downward", 0x400), ("upward", 0x800), ("toward zero", 0xC00)]
BANDERAS = 0x3D  # FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW, FE_INEXACT
ERRORES_NUMPY = [{"all": "ignore"}, {"all": "warn"}, {"all": "raise"},
                 {"over": "raise", "invalid": "warn", "divide": "ignore", "under": "ignore"}]
FILTROS = ["always", "error"]


class Entorno(object):
    """The surroundings of a call: the rounding mode, NumPy's error
    settings, the warnings filter's action, and whether the floating-point
    flags are raised before the call.  One byte."""

    def __init__(self, byte=0):
        self.modo = MODOS[byte & 3]
        self.errores = ERRORES_NUMPY[(byte >> 2) & 3]
        self.filtro = FILTROS[(byte >> 4) & 1]
        self.banderas = bool((byte >> 5) & 1)

    def byte(self):
        return (MODOS.index(self.modo) | ERRORES_NUMPY.index(self.errores) << 2 | FILTROS.index(self.filtro) << 4
                | int(self.banderas) << 5)

    @contextlib.contextmanager
    def __call__(self):
        """Around one call: yields the list of the warnings it issued."""
        with numpy.errstate(**self.errores):
            with warnings.catch_warnings(record=True) as avisos:
                warnings.simplefilter(self.filtro)
                if self.banderas:
                    _libm.feraiseexcept(BANDERAS)
                _libm.fesetround(self.modo[1])
                try:
                    yield avisos
                finally:
                    _libm.fesetround(0)

    def __repr__(self):
        return "rounding %s, numpy.errstate(%s), warnings %s%s" % (
            self.modo[0], ", ".join("%s=%r" % kv for kv in sorted(self.errores.items())), self.filtro,
            ", flags raised" if self.banderas else "")


# ---------------------------------------------------------------------------
# A call

FORMAS_DE_CLAVE = [None, Nombre, NombreU, ClaveOpaca, ClaveOpacaU, texto]
EXTRAS = [None, None, None, None, "sin diccionario", "ajena", "repetida", "no texto"]


class Caso(object):
    """One decoded call: the function, the positional values, the keywords as
    (form, name, value), the extra and its value, the surroundings."""

    def __init__(self, funcion, posicionales, claves, extra, valor_extra, entorno):
        self.funcion, self.posicionales, self.claves = funcion, posicionales, claves
        self.extra, self.valor_extra, self.entorno = extra, valor_extra, entorno

    def llamada(self):
        """(function, args, kwds) with objects of their own: the shared
        values are the same objects each time, as the set is judged twice
        at most."""
        args = tuple(self.posicionales)
        if self.extra == "sin diccionario" and not self.claves:
            return self.funcion, args, None
        kwds = {}
        for forma, nombre, valor in self.claves:
            kwds[forma(nombre) if forma else nombre] = valor
        nombres = PARAMETROS[self.funcion]
        if self.extra == "ajena":
            kwds[juez.CLAVES_AJENAS[self.valor_extra[0] % len(juez.CLAVES_AJENAS)]] = self.valor_extra[1]
        elif self.extra == "repetida" and args:
            kwds[nombres[self.valor_extra[0] % min(len(args), len(nombres))]] = self.valor_extra[1]
        elif self.extra == "no texto":
            kwds[juez.CLAVES_NO_TEXTO[self.valor_extra[0] % len(juez.CLAVES_NO_TEXTO)]] = self.valor_extra[1]
        return self.funcion, args, kwds

    def __repr__(self):
        funcion, args, kwds = self.llamada()
        return "%s(*%r, **%r) with %r" % (funcion, args, kwds, self.entorno)


def decodificar(datos):
    """The call that an input stands for."""
    lector = LectorDeEntrada(datos)
    funcion = lector.elegir(FUNCIONES)
    entorno = Entorno(lector.byte())
    nombres = PARAMETROS[funcion]
    m = lector.byte() % (len(nombres) + 3)
    mascara = lector.byte()
    extra = lector.elegir(EXTRAS)
    posicionales = [leer_valor(lector) for _ in range(m)]
    claves = []
    for j in range(m, len(nombres)):
        if mascara >> j & 1:
            b = lector.byte()
            forma = FORMAS_DE_CLAVE[b - 250] if b >= 250 else None
            claves.append((forma, nombres[j], leer_valor(lector)))
    valor_extra = (lector.byte(), leer_valor(lector)) if extra not in (None, "sin diccionario") else None
    return Caso(funcion, posicionales, claves, extra, valor_extra, entorno)


def codificar(funcion, args=(), kwds=None, entorno=None):
    """The input of the call ``funcion(*args, **kwds)`` (plain names and
    values only), inside ``entorno`` (its byte, default 0)."""
    escritor = EscritorDeEntrada()
    nombres = PARAMETROS[funcion]
    escritor.elegir(list(FUNCIONES), funcion)
    escritor.byte(entorno or 0)
    escritor.byte(len(args))
    mascara = 0
    for j, nombre in enumerate(nombres):
        if kwds and nombre in kwds:
            if j < len(args):
                raise ValueError("a keyword that repeats a positional argument")
            mascara |= 1 << j
    if kwds and set(kwds) - set(nombres):
        raise ValueError("a keyword that names no parameter")
    escritor.byte(mascara)
    escritor.byte(EXTRAS.index("sin diccionario") if kwds is None else 0)
    for valor in args:
        escribir_valor(escritor, valor)
    for j, nombre in enumerate(nombres):
        if mascara >> j & 1:
            escritor.byte(0)
            escribir_valor(escritor, kwds[nombre])
    return bytes(escritor.datos)


# ---------------------------------------------------------------------------
# Judging an input

LIMITES = dict(limite_anos=100010, limite_tasas=5000, limite_anos_tir=210)


LIMITE_BITS = 20000


def _potencias_acotadas(valores, tasas, vida):
    """Whether the powers of the years stay small: an int base (1 + rate)
    beyond 1 in size, raised to every year of the life, makes ints of its
    bits times the years."""
    anos = juez._anos(valores.get(vida, 0.0))
    if not anos or anos < 0:
        return True
    for tasa in tasas:
        try:
            base = juez._indice(1 + valores.get(tasa, 0.0))
        except:  # noqa: E722 - the call fails there too
            continue
        if base is not None and abs(base) > 1 and abs(base).bit_length() * anos > LIMITE_BITS:
            return False
    return True


def acotado(caso):
    """Whether the call is made: it binds and stays within the bounds (see
    the file's docstring), or does not bind."""
    funcion, args, kwds = caso.llamada()
    enlace = enlazar(funcion, args, kwds)
    if enlace[0] == "error":
        return True
    valores = dict((str(k), v) for k, v in enlace[1].items())
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with numpy.errstate(all="ignore"):
            if not juez.seguro(funcion, valores, **LIMITES):
                return False
            if funcion == "formulaVan":
                return _potencias_acotadas(valores, ("tasaIncrementoPrecioEnergia", "tasaRetornoInversion"),
                                           "vidaUtil")
            if funcion == "funcionTirAproximacion":
                return _potencias_acotadas(valores, ("tasaIncrementoPrecioEnergia",), "vidaUtil")
            try:
                vidas = juez.materializar(valores.get("arrayVidaUtil", []))
                valores["vidaUtil"] = max(vidas)
            except:  # noqa: E722 - the call fails there
                return True
            return _potencias_acotadas(valores, ("tasaIncrementoPrecioEnergia",), "vidaUtil")


def juzgar(datos):
    """None when the module and the reference agree on the input's call (or
    the call is not made), else a description of the disagreement."""
    caso = decodificar(datos)
    if not acotado(caso):
        return None
    _funcion, _tipo, fallo = juez.juzgar(caso.llamada, caso.entorno)
    if fallo:
        return "%s\n    with %r" % (fallo, caso.entorno)
    return None


def nombre_de(datos):
    """The file name of an input in a corpus: its hash, as libFuzzer names
    them."""
    return hashlib.sha1(datos).hexdigest()


# ---------------------------------------------------------------------------
# Seeds: the cases that the tests know


def semillas():
    """{file name: input} of the seeds: the tests' tables of calls, the
    worked examples, the route boundaries and ints near 2**53 in every
    rounding mode, and the first adversarial sets whose values have bytes."""
    import test_formula_van
    import test_tir
    casos = [("formulaVan", tuple(a), None) for a in test_formula_van.EXITOS]
    casos += [("formulaVan", (), f[0]) for f in test_formula_van.FALLOS]
    casos += [("tir", c[1], None) for c in test_tir.CONJUNTOS]
    casos += [
        ("formulaVan", (150.0, 100.0, 0.02, 10.0, 0.25, 3), None),
        ("formulaVan", (150.0, 100.0, 0.02, 10.0, 0.25, 3.5), None),
        ("formulaVan", (150.0, 100.0, 0.02, 10.0, 0.25, 0.5), None),
        ("formulaVan", (150, 100, 0.02, 10, numpy.float64(0.25), 30), None),
        ("formulaVan", (150.0, 100.0, 0.02, 10.0, 0.05, 100000), None),
        ("formulaVan", (150.0, 100.0, 0.02, 10.0, 0.05, 100001), None),
        ("funcionTirAproximacion", (1400.0, 150, 0.02, 15, 10), None),
        ("funcionTirAproximacion", (1400.0, 150, 0.02, 15, 10, 0.0, 3.0, 0.05), None),
        ("tir", ([600.0, 400.0], 150.0, 0.02, [10.0, 5.0], [10.0, 5.0]), None),
        ("tir", ([1000.0, 250.0], numpy.float64(420.0), 0.01, [12.5, 3.0], [20, 8]), None),
        ("tir", ([5223.25, 4826.43], 2297.0768372747175, 0.0436, [64.29, 9.55], [28, 17]), None),
        ("tir", ([600.0], 150.0, 0.02, [10.0], [200]), None),
        ("tir", ([600.0], 150.0, 0.02, [10.0], [201]), None),
        ("tir", ([], 150.0, 0.02, [], [10]), None),
    ]
    entradas = []
    for funcion, args, kwds in casos:
        try:
            entradas.append(codificar(funcion, args, kwds))
        except ValueError:  # a value of a kind that has no bytes
            pass
    for modo in range(4):
        for n in (2 ** 53 + 1, 2 ** 53 + 3, 2 ** 62 + 2 ** 9 + 1):
            entradas += [
                codificar("formulaVan", (n, 100.0, 0.0, 0.0, 0.05, 0.5), entorno=modo),
                codificar("formulaVan", (150.0, n, 0.02, 10.0, numpy.float64(0.05), 3), entorno=modo),
                codificar("formulaVan", (150.0, 100.0, 0.02, n // 7, 0.05, 7), entorno=modo),
                codificar("tir", ([n], n // 4, 0.02, [n // 100], [10]), entorno=modo),
            ]
    # The surroundings over the worked example.
    entradas += [codificar("tir", test_tir.EJEMPLO, entorno=e) for e in range(64)]
    for indice in range(400):
        funcion, args, kwds, _ = juez.generar(indice)
        try:
            entradas.append(codificar(funcion, args, kwds, entorno=indice % 64))
        except ValueError:
            pass
    return dict((nombre_de(e), e) for e in entradas)


def main(argv):
    if argv[:1] == ["--semillas"] and len(argv) == 2:
        if not os.path.isdir(argv[1]):
            os.makedirs(argv[1])
        todas = semillas()
        for nombre, datos in todas.items():
            with open(os.path.join(argv[1], nombre), "wb") as f:
                f.write(datos)
        print("%d seeds in %s" % (len(todas), argv[1]))
        return 0
    resumen = argv[:1] == ["--resumen"]
    rutas = argv[1:] if resumen else argv
    if not rutas or rutas[0].startswith("-"):
        print(__doc__)
        return 2
    cuentas = {"agree": 0, "disagree": 0, "beyond the bounds": 0}
    for ruta in rutas:
        with open(ruta, "rb") as f:
            datos = f.read()
        caso = decodificar(datos)
        if not acotado(caso):
            cuentas["beyond the bounds"] += 1
            fallo = "not made: beyond the bounds"
        else:
            fallo = juzgar(datos)
            cuentas["disagree" if fallo else "agree"] += 1
        if not resumen or fallo:
            print("== %s: %r\n   %s" % (ruta, caso, fallo or "the module and the reference agree"))
    print("%d inputs: %s" % (len(rutas), ", ".join("%d %s" % (n, k) for k, n in sorted(cuentas.items()))))
    return int(cuentas["disagree"] > 0)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
