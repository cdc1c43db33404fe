# -*- coding: utf-8 -*-
"""Argument binding of formulaVan, funcionTirAproximacion and tir: positional
and keyword binding with byte-string and unicode keys, the shared default
objects, every binding error with its message and traceback entry, and the
traceback entry itself."""
import ctypes
import sys

import pytest

from compat import PY3, cadenas, texto
import referencia
import rentabilidadMedidas
import variantes
from dobles import ClaveOpaca, ClaveOpacaU, Nombre, NombreU, no_internado
from oraculo import (ARCHIVO, DEFECTOS, LINEA_ENLACE, PARAMETROS, RECHAZO_DE_CLAVES, clave, desenlace, enlazar,
                     entradas, esperado, fn, sin_fugas)

FUNCIONES = sorted(PARAMETROS)
# A parameter name of another function that this one does not have.
AJENO = {"formulaVan": "step", "funcionTirAproximacion": "tasaRetornoInversion", "tir": "vidaUtil"}


def repetido(nombre, clave_):
    return "%s() got multiple values for keyword argument '%s'" % (nombre, clave_)


def inesperado(nombre, clave_):
    return "%s() got an unexpected keyword argument '%s'" % (nombre, clave_)


def no_cadena(nombre):
    return "%s() keywords must be strings" % nombre


# ---------------------------------------------------------------------------
# Binding errors


def _casos_de_error(nombre):
    p = PARAMETROS[nombre]
    n = len(p)

    def posicional(dados):
        return "%s() takes at most %d positional arguments (%d given)" % (nombre, n, dados)

    return [
        ("demasiados", (0,) * (n + 1), {}, posicional(n + 1)),
        ("muchos demasiados", (0,) * (n + 5), {}, posicional(n + 5)),
        # Too many positional arguments: the keywords are not looked at.
        ("demasiados con claves malas", (0,) * (n + 1), {1: 0, "tasa": 0, p[0]: 0}, posicional(n + 1)),
        ("repetido el primero", (0,), {p[0]: 0}, repetido(nombre, p[0])),
        ("repetido el ultimo", (0,) * n, {p[-1]: 0}, repetido(nombre, p[-1])),
        ("repetido en unicode", (0,), {texto(p[0]): 0}, repetido(nombre, p[0])),
        ("repetido subclase de str", (0,), {Nombre(p[0]): 0}, repetido(nombre, p[0])),
        ("repetido subclase de unicode", (0,), {NombreU(p[0]): 0}, repetido(nombre, p[0])),
        # Keys that no dictionary lookup finds: only their contents match.
        ("repetido con clave opaca", (0,), {ClaveOpaca(p[0]): 0}, repetido(nombre, p[0])),
        ("repetido con clave opaca unicode", (0,), {ClaveOpacaU(p[0]): 0}, repetido(nombre, p[0])),
        ("repetido junto a uno valido", (0,), {p[0]: 0, p[1]: 0}, repetido(nombre, p[0])),
        ("inesperado", (), {"tasa": 0}, inesperado(nombre, "tasa")),
        ("inesperado en unicode", (), {u"tasa": 0}, inesperado(nombre, "tasa")),
        ("inesperado de otra funcion", (), {AJENO[nombre]: 0}, inesperado(nombre, AJENO[nombre])),
        ("inesperado en mayusculas", (), {p[-1].upper(): 0}, inesperado(nombre, p[-1].upper())),
        ("inesperado vacio", (), {"": 0}, inesperado(nombre, "")),
        ("inesperado junto a uno valido", (), {p[0]: 0, "tasa": 0}, inesperado(nombre, "tasa")),
        ("inesperado tras los posicionales", (0, 0), {p[2]: 0, "tasa": 0}, inesperado(nombre, "tasa")),
        ("inesperado largo se corta", (), {"k" * 300: 0}, inesperado(nombre, "k" * 200)),
        ("inesperado en bytes no ascii", (), {"a\xc3\xb1o": 0}, inesperado(nombre, "a\xc3\xb1o")),
        ("no es cadena", (), {1: 0}, no_cadena(nombre)),
        ("no es cadena junto a uno valido", (), {p[0]: 0, None: 0}, no_cadena(nombre)),
    ] + ([
        # On 3 a bytes keyword is no string, not even with a parameter's
        # name (on 2.7 bytes are the native strings, the cases above).
        ("bytes", (), {b"tasa": 0}, no_cadena(nombre)),
        ("bytes con el nombre de un parametro", (), {p[-1].encode("ascii"): 0}, no_cadena(nombre)),
        ("bytes junto a uno valido", (), {p[0]: 0, p[1].encode("ascii"): 0}, no_cadena(nombre)),
    ] if PY3 else [])


CASOS_DE_ERROR = [(nombre,) + caso for nombre in FUNCIONES for caso in _casos_de_error(nombre)]
IDS_DE_ERROR = ["%s-%s" % (c[0], c[1]) for c in CASOS_DE_ERROR]


def _rechazadas(kwds):
    """Whether the interpreter refuses these ** keywords before the call."""
    return bool(RECHAZO_DE_CLAVES) and any(not isinstance(k, str) for k in kwds)


@pytest.mark.parametrize("nombre, caso, args, kwds, mensaje", CASOS_DE_ERROR, ids=IDS_DE_ERROR)
def test_errores_de_enlace(nombre, caso, args, kwds, mensaje):
    with pytest.raises(TypeError) as excinfo:
        getattr(rentabilidadMedidas, nombre)(*args, **kwds)
    assert type(excinfo.value) is TypeError
    if _rechazadas(kwds):
        # The interpreter's own refusal, made before the call.
        mensaje = RECHAZO_DE_CLAVES
        assert entradas(excinfo) == []
    else:
        assert entradas(excinfo) == [(fn(nombre), LINEA_ENLACE[nombre])]
    assert str(excinfo.value) == mensaje
    # The binding rules that the adversarial sets are checked with say the same.
    assert enlazar(nombre, args, kwds) == ("error", mensaje, True)


@pytest.mark.skipif(not PY3, reason="Python 2.7 has no vector calls")
@pytest.mark.parametrize("nombre, caso, args, kwds, mensaje", CASOS_DE_ERROR, ids=IDS_DE_ERROR)
def test_errores_de_enlace_de_una_llamada_vectorial(nulo, nombre, caso, args, kwds, mensaje):
    """A C caller's vector call passes any keyword names, those that no
    Python call can (bytes, an int, None) among them: the module's own
    binding error for each, with its entry."""
    with pytest.raises(TypeError) as excinfo:
        nulo.llamarVector(getattr(rentabilidadMedidas, nombre), args, tuple(kwds), tuple(kwds.values()))
    assert type(excinfo.value) is TypeError
    assert str(excinfo.value) == mensaje
    assert entradas(excinfo) == [(fn(nombre), LINEA_ENLACE[nombre])]


@pytest.mark.skipif(not PY3, reason="Python 2.7 has no vector calls")
@pytest.mark.parametrize("tipo_de_clave", [str, no_internado, Nombre, ClaveOpaca])
@pytest.mark.parametrize("nombres, valores", [
    # A name twice: its last value, at its first place, as in the
    # dictionary that the interpreter makes of them.
    (("vidaUtil", "vidaUtil"), (3.0, 4.0)),
    (("vidaUtil", "inversionInicial", "vidaUtil"), (3.0, 100.0, 5.0)),
    (("vidaUtil", "tasa", "vidaUtil", "tasa"), (3.0, 0, 4.0, 1)),
    (("inversionInicial", "inversionInicial"), (3.0, 4.0)),
    (("tasaRetornoInversion", "ahorroEconomicoAnual", "vidaUtil"), (0.25, 150.0, 3.0)),
])
def test_nombres_de_una_llamada_vectorial_como_su_diccionario(nulo, tipo_de_clave, nombres, valores):
    """The names of a C caller's vector call, repeated or of any string
    kind, bind as the dictionary the interpreter makes of them binds."""
    f = rentabilidadMedidas.formulaVan
    claves = tuple(tipo_de_clave(k) for k in nombres)
    kwds = {}
    for k, v in zip(claves, valores):
        kwds[k] = v
    for args in [(), (150.0,)]:
        assert desenlace(nulo.llamarVector, (f, args, claves, valores)) == desenlace(f, args, kwds), args


# ---------------------------------------------------------------------------
# Binding that succeeds, seen through formulaVan

# A value for every parameter of every function, by name, that no mix-up of
# two parameters of one function leaves unnoticed and no default equals.  A
# parameter that the reference gains needs one here.
MUESTRAS = {
    "inversionInicial": 100.0, "ahorroEconomicoAnual": 150.0, "tasaIncrementoPrecioEnergia": 0.02,
    "costesMantenimientoAnual": 10.0, "tasaRetornoInversion": 0.25, "vidaUtil": 4.0,
    "tasaInicial": 0.05, "tasaFinal": 2.5, "step": 0.15,
    "arrayInversionInicial": [600, 400], "arrayCostesMantenimientoAnual": [10, 5], "arrayVidaUtil": [10, 5],
}
VALORES = tuple(MUESTRAS[p] for p in PARAMETROS["formulaVan"])


@pytest.mark.parametrize("nombre", FUNCIONES)
def test_cada_parametro_por_clave_como_por_posicion(nombre):
    """Every parameter by keyword, alone and then all together, binds as the
    positional call with the same values, and that call gives the
    reference's outcome: a parameter whose name binding does not know, or
    binds to another slot, fails here."""
    f, g = getattr(rentabilidadMedidas, nombre), getattr(referencia, nombre)
    nombres, defectos = PARAMETROS[nombre], DEFECTOS[nombre]
    valores = tuple(MUESTRAS.get(p, d) for p, d in zip(nombres, defectos))
    llamadas = [({p: v}, defectos[:k] + (v,)) for k, (p, v) in enumerate(zip(nombres, valores))]
    llamadas.append((dict(zip(nombres, valores)), valores))
    for kwds, args in llamadas:
        obtenido = desenlace(f, (), kwds)
        assert obtenido == desenlace(f, args), (kwds, args)
        assert obtenido == esperado(g, args), (kwds, args)
    assert set(nombres) <= set(MUESTRAS), "no sample value for %r" % sorted(set(nombres) - set(MUESTRAS))


@pytest.mark.parametrize("tipo_de_clave", [str, texto, no_internado, Nombre, NombreU, ClaveOpaca, ClaveOpacaU])
@pytest.mark.parametrize("posicionales", range(7))
def test_claves_enlazan_como_posicionales(posicionales, tipo_de_clave):
    """Any split into positional arguments and keywords of any string kind
    binds by the parameters' order, not the docstring's (which lists the
    rate of return before the costs)."""
    args = VALORES[:posicionales]
    kwds = dict((tipo_de_clave(p), v) for p, v in zip(PARAMETROS["formulaVan"][posicionales:], VALORES[posicionales:]))
    assert clave(rentabilidadMedidas.formulaVan(*args, **kwds)) == clave(referencia.formulaVan(*VALORES))


@pytest.mark.parametrize("args, kwds", [
    ((), {}),
    ((), {"vidaUtil": 3.0}),
    ((150.0,), {"vidaUtil": 3.0}),
    ((150.0, 100.0), {u"tasaRetornoInversion": 0.25, "vidaUtil": 3.0}),
    ((150.0, 100.0, 0.02, 10.0), {}),
    ((150.0,), {}),
])
def test_parametros_omitidos_toman_su_valor_por_defecto(args, kwds):
    assert clave(rentabilidadMedidas.formulaVan(*args, **kwds)) == clave(referencia.formulaVan(*args, **kwds))


class Observador(object):
    """An operand that records the other operand of its multiplications: as
    the life it sees the costs, as the costs it sees the life, and as the
    price rise (through the growth power it returns) the saving."""

    def __init__(self):
        self.vistos = []

    def __add__(self, otro):  # life + 1: two years, 1 and 2
        return 3

    def __radd__(self, otro):  # 1 + price rise: the growth factor
        return self

    def __pow__(self, otro):  # the growth power
        return self

    def __mul__(self, otro):
        self.vistos.append(otro)
        return 0.0

    __rmul__ = __mul__


def test_valores_por_defecto_son_un_mismo_objeto():
    """Every parameter left out is bound to one float 0.0 object, the same on
    every call."""
    vistos = []
    for _ in range(2):
        for kwds in [lambda t: dict(vidaUtil=t),
                     lambda t: dict(costesMantenimientoAnual=t),
                     lambda t: dict(tasaIncrementoPrecioEnergia=t, vidaUtil=2)]:
            observador = Observador()
            assert clave(rentabilidadMedidas.formulaVan(**kwds(observador))) == clave(0.0)
            vistos += observador.vistos
    assert len(vistos) == 8
    assert len(set(map(id, vistos))) == 1
    assert clave(vistos[0]) == clave(0.0)


# ---------------------------------------------------------------------------
# The traceback entry


def _entrada(llamada):
    """The traceback object of the module's entry for a failing call."""
    try:
        llamada()
    except Exception:  # noqa: BLE001
        tb = sys.exc_info()[2]
    else:
        raise AssertionError("the call did not fail")
    while tb is not None and tb.tb_frame.f_code.co_filename != ARCHIVO:
        tb = tb.tb_next
    assert tb is not None
    return tb


def _bytecode_vacio():
    """The bytecode of a code object that holds nothing: none on 2.7; on 3
    what PyCode_NewEmpty gives (3.11 takes no code object without
    bytecode)."""
    if not PY3:
        return ""
    nuevo = ctypes.pythonapi.PyCode_NewEmpty
    nuevo.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
    nuevo.restype = ctypes.py_object
    return nuevo(b"archivo", b"funcion", 1).co_code


def test_entrada_de_traza():
    """The entry's frame runs in the module's globals; its code object names
    the file, the function and the line, holds nothing else, and is the one
    code object of that line for every failure."""
    enlace = [_entrada(lambda: rentabilidadMedidas.formulaVan(*range(7))) for _ in range(2)]
    suma = _entrada(lambda: rentabilidadMedidas.formulaVan(vidaUtil=None))
    vacio = _bytecode_vacio()
    for tb, linea in [(enlace[0], 10), (enlace[1], 10), (suma, 31)]:
        codigo = tb.tb_frame.f_code
        assert tb.tb_lineno == linea
        assert tb.tb_frame.f_globals is vars(rentabilidadMedidas)
        assert (codigo.co_filename, codigo.co_name, codigo.co_firstlineno) == (ARCHIVO, fn("formulaVan"), linea)
        assert (codigo.co_argcount, codigo.co_nlocals, codigo.co_varnames, codigo.co_code) == (0, 0, (), vacio)
    assert enlace[0].tb_frame.f_code is enlace[1].tb_frame.f_code
    assert suma.tb_frame.f_code is not enlace[0].tb_frame.f_code


# ---------------------------------------------------------------------------
# Reference counts


@pytest.mark.parametrize("nombre, caso, args, kwds, mensaje", CASOS_DE_ERROR, ids=IDS_DE_ERROR)
def test_sin_fugas_en_los_errores_de_enlace(nombre, caso, args, kwds, mensaje):
    f = getattr(rentabilidadMedidas, nombre)
    sin_fugas(lambda: f(*args, **kwds))


@pytest.mark.parametrize("tipo_de_clave", [str, texto, ClaveOpaca, ClaveOpacaU])
@pytest.mark.parametrize("posicionales", [0, 2])
@pytest.mark.parametrize("nombre", FUNCIONES)
def test_sin_fugas_al_enlazar(nombre, posicionales, tipo_de_clave):
    """Binding that succeeds, by position and by each kind of keyword; the
    arguments are the defaults' values, so that every body returns or fails
    at once."""
    valores = DEFECTOS[nombre]
    f = getattr(rentabilidadMedidas, nombre)
    kwds = dict((tipo_de_clave(p), v) for p, v in zip(PARAMETROS[nombre][posicionales:], valores[posicionales:]))
    sin_fugas(lambda: f(*valores[:posicionales], **kwds))
    sin_fugas(lambda: f())
