# -*- coding: utf-8 -*-
"""The tests' oracle: what the module must give for a call, read from the
pure-Python reference (tests/referencia.py), and the means to compare.

- The public functions, their parameters in binding order and their
  defaults, from the reference's own signatures: ``FUNCIONES``,
  ``PARAMETROS``, ``DEFECTOS``.
- The module's source lines, from the tags ``# linea N`` on the reference's
  statements: ``LINEAS`` maps (function, line of the reference) to the
  module's line of the same statement, ``LINEA_ENLACE`` gives the line of
  each function's binding failures.
- Traceback entries: the module's own (``entradas``), and those that the
  reference's frames stand for (``entradas_esperadas``).
- The key of a result (``clave``: the type and, for floats, the bits) and
  the outcome of a call (``desenlace``, ``desenlace_con_avisos``; the
  reference's as the module words it, ``esperado``).
- The binding model: what a call that does not bind must raise
  (``enlazar``, ``fallo_de_enlace``, ``coincide``).
- The reference-count check of the debug interpreter: ``sin_fugas`` for a
  test that checks nothing else, ``sin_fugas_donde_se_cuenta`` for a test
  that checks other things too.

Importing this file imports neither the module, nor the reference, nor
NumPy: a child interpreter can import it before an import of the module that
is meant to fail.
"""
import ast
import collections
import ctypes
import functools
import gc
import os
import re
import sys
import tokenize
import traceback
import warnings

from compat import PY3, exc_clear, texto as _texto_unicode

MODULO = "pyx.Trama.librerias.interfazVum_v23415.rentabilidadMedidas"
ARCHIVO = "Trama\\librerias\\interfazVum_v23415\\rentabilidadMedidas.py"
# The debug interpreters, and only they, count references
# (sys.gettotalrefcount): the reference-count checks run on them alone.
DEPURACION = hasattr(sys, "gettotalrefcount")
SIN_CUENTA = ("this interpreter cannot count references (no sys.gettotalrefcount): the reference-count check runs "
              "on the debug interpreters")
# RM_REFERENCIA names another copy of the reference (the fuzzer's, say).
REFERENCIA = os.environ.get("RM_REFERENCIA") or os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "referencia.py")
_NOMBRE_REFERENCIA = os.path.splitext(os.path.basename(REFERENCIA))[0]


def fn(nombre):
    """The traceback name of one of the module's functions."""
    return MODULO + "." + nombre


# ---------------------------------------------------------------------------
# The reference's signatures and tags

_ETIQUETA = re.compile(r"#\s*linea (\d+)\b")
_SIN_CODIGO = (tokenize.COMMENT, tokenize.NL, tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT,
               tokenize.ENDMARKER)


def _etiquetas(texto):
    """{line: the module's line} of the tags of ``texto``: comments that
    begin with ``# linea N`` and close a line of code."""
    etiquetas = {}
    con_codigo = set()
    leer = functools.partial(next, iter(texto.splitlines(True)), "")
    for tipo, cadena, (fila, _columna), (ultima, _fin), _linea in tokenize.generate_tokens(leer):
        if tipo not in _SIN_CODIGO:
            con_codigo.update(range(fila, ultima + 1))
        elif tipo == tokenize.COMMENT and _ETIQUETA.match(cadena):
            assert fila in con_codigo, "%s:%d: a tag on a line of its own" % (REFERENCIA, fila)
            etiquetas[fila] = int(_ETIQUETA.match(cadena).group(1))
    return etiquetas


def _nombre_de(argumento):
    # An ast.Name in Python 2, an ast.arg in Python 3.
    return getattr(argumento, "arg", None) or argumento.id


def _leer_referencia():
    """The signatures of the reference's public functions and the module's
    line of each line of their statements.  A statement's lines run from its
    first line to the first line of the next statement (of the function's
    header, to its first statement), so that a frame stopped on any line of
    it finds it; a statement without a tag records no line (None)."""
    with open(REFERENCIA) as f:
        texto = f.read()
    etiquetas = _etiquetas(texto)
    cima = ast.parse(texto).body
    parametros = collections.OrderedDict()
    defectos, lineas, enlace = {}, {}, {}
    usadas = set()
    for k, funcion in enumerate(cima):
        if not isinstance(funcion, ast.FunctionDef) or funcion.name.startswith("_"):
            continue
        firma = funcion.args
        assert not (firma.vararg or firma.kwarg or getattr(firma, "kwonlyargs", None)), funcion.name
        assert len(firma.defaults) == len(firma.args), "every parameter has a default: %s" % funcion.name
        parametros[funcion.name] = tuple(_nombre_de(a) for a in firma.args)
        defectos[funcion.name] = tuple(ast.literal_eval(d) for d in firma.defaults)
        fin = cima[k + 1].lineno if k + 1 < len(cima) else texto.count("\n") + 2
        sentencias = sorted((s for s in ast.walk(funcion) if isinstance(s, ast.stmt)), key=lambda s: s.lineno)
        for j, s in enumerate(sentencias):
            hasta = max(sentencias[j + 1].lineno if j + 1 < len(sentencias) else fin, s.lineno + 1)
            propias = [l for l in range(s.lineno, hasta) if l in etiquetas]
            assert len(propias) <= 1, "%s:%d: one tag per statement" % (REFERENCIA, s.lineno)
            usadas.update(propias)
            for l in range(s.lineno, hasta):
                lineas[(funcion.name, l)] = etiquetas[propias[0]] if propias else None
        enlace[funcion.name] = lineas[(funcion.name, funcion.lineno)]
        assert enlace[funcion.name] is not None, "%s: the signature has no tag" % funcion.name
    assert usadas == set(etiquetas), "tags outside the statements of the public functions: %r" % sorted(
        set(etiquetas) - usadas)
    return parametros, defectos, lineas, enlace


PARAMETROS, DEFECTOS, LINEAS, LINEA_ENLACE = _leer_referencia()
FUNCIONES = tuple(PARAMETROS)


# ---------------------------------------------------------------------------
# Traceback entries


def _marcos(tb):
    """The frames of ``tb``: a traceback, an ``ExceptionInfo`` or
    ``sys.exc_info()``."""
    if hasattr(tb, "tb"):
        tb = tb.tb
    elif isinstance(tb, tuple):
        tb = tb[2]
    return traceback.extract_tb(tb)


def _del_modulo(archivo, nombre):
    """Whether a frame is one of the module's entries (of a function or of
    the initialisation); every one must name the module's source file."""
    if nombre.startswith(fn("")) or nombre.startswith("init " + MODULO):
        assert archivo == ARCHIVO, archivo
        return True
    return False


def entradas(tb):
    """The module's own traceback entries of ``tb``, innermost last, as
    (function name, line)."""
    return [(nombre, linea) for archivo, linea, nombre, _texto in _marcos(tb) if _del_modulo(archivo, nombre)]


def entradas_esperadas(tb):
    """The entries that the module gives for the failure that ``tb`` shows:
    the reference's frames of its public functions translated to the
    module's names and lines, and the module's own entries (of calls that
    operands made into the module) as they are; innermost last."""
    salida = []
    for archivo, linea, nombre, _texto in _marcos(tb):
        if os.path.splitext(os.path.basename(archivo))[0] == _NOMBRE_REFERENCIA and nombre in PARAMETROS:
            salida.append((fn(nombre), LINEAS.get((nombre, linea), ("?", linea))))
        elif _del_modulo(archivo, nombre):
            salida.append((nombre, linea))
    return salida


# ---------------------------------------------------------------------------
# Results and outcomes

_DIRECCION = re.compile(r"0x[0-9a-fA-F]+")


def clave(x):
    """What two results must share to be the same: the type and the value,
    floats (NumPy's included) by their bits and NaNs by type; made of texts
    and types only, so that it holds no reference to the objects compared.
    Addresses in a text are left out."""
    numpy = sys.modules.get("numpy")
    if isinstance(x, float):
        return (type(x), float.hex(x))  # "nan" for every NaN
    if isinstance(x, complex):
        return (type(x), clave(x.real), clave(x.imag))
    if numpy is not None and isinstance(x, numpy.ndarray):
        return (type(x), x.dtype.str, x.shape, tuple(clave(e) for e in x.ravel()))
    if numpy is not None and isinstance(x, numpy.floating):
        return (type(x), repr(x), float.hex(float(x)))
    if isinstance(x, (tuple, list)):
        return (type(x),) + tuple(clave(e) for e in x)
    return (type(x), _DIRECCION.sub("0x?", repr(x)))


def mensaje(e):
    """The message of an exception, addresses left out."""
    try:
        texto = str(e)
    except Exception:  # noqa: BLE001 - a message with no byte-string form
        texto = repr(getattr(e, "args", e))
    return _DIRECCION.sub("0x?", texto)


def mensaje_de(f, *args, **kwds):
    """The message of what ``f(*args, **kwds)`` raises on the running
    interpreter: the expected text of a failure whose words come from the
    interpreter or NumPy (a reference function run on the same arguments,
    for one), never written out for one version."""
    try:
        f(*args, **kwds)
    except Exception as e:  # noqa: BLE001 - whatever the call raises is the text
        return mensaje(e)
    raise AssertionError("%r did not fail" % (f,))


_PyErr_Occurred = ctypes.pythonapi.PyErr_Occurred
_PyErr_Occurred.restype = ctypes.c_void_p
_PyErr_Occurred.argtypes = []


def _pendiente():
    """Whether an exception is pending in the interpreter's thread state."""
    try:
        return bool(_PyErr_Occurred())
    except BaseException:  # noqa: BLE001 - ctypes raises a pending exception itself
        return True


_olvidar_la_excepcion = exc_clear


def desenlace(f, args=(), kwds=None):
    """The outcome of ``f(*args, **kwds)`` (no keyword dictionary at all when
    ``kwds`` is None) as a comparable value that holds nothing of the call:
    ('ok', key of the result), ('pendiente', key) for a result returned with
    an exception still set, or ('error', class, message, traceback entries
    as the module gives them, see ``entradas_esperadas``)."""
    try:
        resultado = f(*args) if kwds is None else f(*args, **kwds)
        if _pendiente():
            return ("pendiente", clave(resultado))
        return ("ok", clave(resultado))
    except:  # noqa: E722 - old-style instances are raised too
        tipo, valor, tb = sys.exc_info()
        try:
            if isinstance(valor, KeyboardInterrupt):
                raise
            clase = valor.__class__ if valor is not None else tipo
            return ("error", clase, mensaje(valor), entradas_esperadas(tb))
        finally:
            del tb, valor
            _olvidar_la_excepcion()


def desenlace_con_avisos(f, args=(), kwds=None, filtro="always"):
    """(outcome, warnings issued during the call as (category name, text)),
    under the warnings filter action ``filtro`` ("error" makes them
    exceptions, and so part of the outcome)."""
    with warnings.catch_warnings(record=True) as avisos:
        warnings.simplefilter(filtro)
        obtenido = desenlace(f, args, kwds)
    return obtenido, [(a.category.__name__, str(a.message)) for a in avisos]


def esperado(f, args=(), kwds=None):
    """The outcome of a call of the reference's function ``f`` as the module
    must give it: unpacking into two names fails in this interpreter with
    'too many values to unpack', where the module gives the count expected
    as later interpreters do."""
    salida = desenlace(f, args, kwds)
    if salida[0] == "error" and salida[2] == "too many values to unpack":
        salida = salida[:2] + ("too many values to unpack (expected 2)",) + salida[3:]
    return salida


# ---------------------------------------------------------------------------
# Binding, as the module's rules give it


def _texto_de_clave(clave_):
    """The key's bytes as a message shows them, or None for a key that has no
    form in the encoding of messages (the default encoding on 2.7, UTF-8 on
    3; its wording is the module's choice)."""
    if not PY3 and isinstance(clave_, str):
        return "".join([clave_])
    try:
        return u"".join([clave_]).encode(sys.getdefaultencoding())
    except UnicodeError:
        return None


def _campo(texto, limite=None):
    """A byte string as %s puts it into a message: up to its first NUL, and
    at most ``limite`` bytes; on 3, decoded from UTF-8 as the message's
    text is (a character cut by the limit is replaced)."""
    texto = texto.split(b"\0")[0]
    texto = texto[:limite] if limite else texto
    return texto.decode("utf-8", "replace") if PY3 else texto


def _rechazo_de_claves():
    """The interpreter's own TypeError for a call whose keyword dictionary
    (``**``) holds a key that is no string, as it makes it for any function
    of the vector convention before the call (on Python 3), or None where
    such a key reaches the function (2.7)."""
    if not PY3:
        return None

    def cualquiera(**_kwds):
        pass

    try:
        cualquiera(**{1: 0})
    except TypeError as e:
        return str(e)
    return None


# On Python 3 the module's functions take a vector call: a ** dictionary
# with a key that is no string (bytes, an int, None) fails in the
# interpreter, with its own text and no entry of the module, before the
# call, as for every such function.  A key of a str subclass still reaches
# the module's binding.
RECHAZO_DE_CLAVES = _rechazo_de_claves()


def enlazar(funcion, args, kwds):
    """('ok', {name: value}) for the parameters that the call
    ``funcion(*args, **kwds)`` binds, or ('error', exact message, or a
    prefix when the wording is free, whether it is exact)."""
    nombres = PARAMETROS[funcion]
    n, m = len(nombres), len(args)
    if RECHAZO_DE_CLAVES and kwds and any(not isinstance(k, str) for k in kwds):
        return ("error", RECHAZO_DE_CLAVES, True)
    if m > n:
        return ("error", "%s() takes at most %d positional argument%s (%d given)"
                % (funcion, n, "" if n == 1 else "s", m), True)
    valores = dict(zip(nombres, args))
    if kwds is None:
        return ("ok", valores)
    restantes = len(kwds)
    for j in range(m, n):
        if restantes <= 0:
            break
        if nombres[j] in kwds:
            valores[nombres[j]] = kwds[nombres[j]]
            restantes -= 1
    if restantes <= 0:
        return ("ok", valores)
    for clave_, valor in kwds.items():
        if isinstance(clave_, str):
            contenido = "".join([clave_])
        elif not PY3 and isinstance(clave_, _texto_unicode):
            contenido = u"".join([clave_])
        else:
            return ("error", "%s() keywords must be strings" % funcion, True)
        posteriores = [nombre for nombre in nombres[m:] if nombre == contenido]
        if posteriores:
            valores[posteriores[0]] = valor
            continue
        texto = _texto_de_clave(clave_)
        if contenido in nombres[:m]:
            return ("error", "%s() got multiple values for keyword argument '%s'" % (funcion, _campo(texto)), True)
        if texto is None:
            return ("error", "%s() got an unexpected keyword argument " % funcion, False)
        return ("error", "%s() got an unexpected keyword argument '%s'" % (funcion, _campo(texto, 200)), True)
    return ("ok", valores)


def fallo_de_enlace(funcion, texto):
    """The outcome of a call of ``funcion`` that does not bind: a TypeError
    with this message and one entry, at the line of the definition; none
    when the interpreter refused the keywords before the call."""
    if texto == RECHAZO_DE_CLAVES:
        return ("error", TypeError, texto, [])
    return ("error", TypeError, texto, [(fn(funcion), LINEA_ENLACE[funcion])])


def coincide(obtenido, esperado_, exacto=True):
    """Whether an outcome is the one expected; when ``exacto`` is false the
    expected message need only begin the one obtained."""
    if exacto or esperado_[0] != "error":
        return obtenido == esperado_
    return (obtenido[0] == "error" and len(obtenido) == len(esperado_) and obtenido[1] is esperado_[1]
            and obtenido[2].startswith(esperado_[2]) and obtenido[3:] == esperado_[3:])


# ---------------------------------------------------------------------------
# Reference counts


def sin_fugas(llamada, rondas=4, veces=25):
    """On the debug interpreter, calls ``llamada`` (failures included) in
    rounds and fails when the interpreter's total reference count grows by
    a reference per call or more; elsewhere skips the test, whose only check
    this is (``SIN_CUENTA``).  From 3.12 None, the booleans and the small
    ints are immortal and never counted: a leak of one of them shows on the
    debug 2.7 and 3.11 only."""
    if not DEPURACION:
        # Imported here: the scripts, the benchmarks and the tests' child
        # interpreters import this file without pytest.
        import pytest
        pytest.skip(SIN_CUENTA)

    def ronda():
        for _ in range(veces):
            try:
                llamada()
            except Exception:  # noqa: BLE001
                pass
        _olvidar_la_excepcion()
        gc.collect()

    ronda()
    deltas = [0] * rondas
    for k in range(rondas):
        antes = sys.gettotalrefcount()
        ronda()
        deltas[k] = sys.gettotalrefcount() - antes
    assert sum(deltas[1:]) < veces, "references grow over repeated calls: %r" % (deltas,)


def sin_fugas_donde_se_cuenta(llamada, rondas=4, veces=25):
    """``sin_fugas`` in a test that checks other things too: the count where
    the interpreter can count, and nothing elsewhere, where the test stands
    on its other checks."""
    if DEPURACION:
        sin_fugas(llamada, rondas, veces)
