# -*- coding: utf-8 -*-
"""The tests' stand-ins: callables that answer from a script and write down
how they were called, a replacement for the numpy package whose ``arange``
hands back any object, iterators that raise at a chosen read, numbers that
write down every operation made on them (and, some, their own release),
subclasses of the number types whose arithmetic answers with the subclass,
operands whose every operation may raise or answer with an odd object
(new-style and old-style classes), objects that are numbers only through
``__float__`` or ``__index__``, list and tuple subclasses, one-shot
iterators made afresh for each call, an old-style class to raise, the means
to make one of the module's calls meet the interpreter's recursion limit,
and keywords of every string kind.  The seeded generator of argument sets
that draws on them, and the judge, are in tests/juez.py."""
import ctypes
import functools
import operator
import re
import sys
import types

import numpy

from compat import PY3, builtins, dividir, entero_largo, texto

RECURSION = "maximum recursion depth exceeded while calling a Python object"
# What the limit raises when the module calls a Python function or a bound
# method there: on 2.7 the call's own check, on 3 the check of the callee's
# new frame, before its body runs (such calls go through the callee's
# vectorcall, which has no check of its own).
RECURSION_EN_MARCO = "maximum recursion depth exceeded" if PY3 else RECURSION
# The class of that error: RecursionError on 3, a subclass of RuntimeError.
ERROR_DE_RECURSION = getattr(builtins, "RecursionError", RuntimeError)
# From 3.14 a check at the C limit reports the C stack it found used, which
# moves with the depth: "Stack overflow (used 8154 kB) while calling a
# Python object" where 2.7 to 3.13 say "maximum recursion depth exceeded
# while calling a Python object".
PILA_DESBORDADA = sys.version_info >= (3, 14)


def sin_cifra_de_pila(texto):
    """A recursion check's message in the words of 2.7 to 3.13, whatever the
    interpreter: 3.14's report of the C stack used, figure and all, read as
    their "maximum recursion depth exceeded"."""
    return re.sub(r"^Stack overflow \(used \d+ kB\)", "maximum recursion depth exceeded", texto)


class Guion(object):
    """A callable that answers each call with the next item of its script and
    writes the call down as (positional tuple, keyword dict); an item that is
    an exception instance is raised instead of returned."""

    def __init__(self, *respuestas):
        self.respuestas = list(respuestas)
        self.llamadas = []

    def __call__(self, *args, **kwds):
        self.llamadas.append((args, kwds))
        respuesta = self.respuestas[len(self.llamadas) - 1]
        if isinstance(respuesta, BaseException):
            if PY3:
                # On 3 an exception keeps the traceback of its last raise,
                # and a new raise adds to it: each raise starts afresh.
                respuesta.__traceback__ = None
            raise respuesta
        return respuesta

    @property
    def claves(self):
        """The keyword dicts of the calls, in order."""
        return [kwds for _args, kwds in self.llamadas]

    def de_nuevo(self):
        """Forgets the calls: the script starts again."""
        del self.llamadas[:]
        return self


class GuionSinMemoria(Guion):
    """A Guion that keeps only the number of its calls, not what they
    passed: nothing that a call passed outlives it on the Guion's account."""

    def __call__(self, *args, **kwds):
        return Guion.__call__(self)


class Espia(object):
    """A callable that writes down the keywords of each call and hands the
    call on to ``funcion``."""

    def __init__(self, funcion):
        self.funcion = funcion
        self.claves = []

    def __call__(self, **kwds):
        self.claves.append(kwds)
        return self.funcion(**kwds)


class NumpyFalso(object):
    """Stands in for the numpy package: ``arange`` counts its calls, keeps
    the arguments of the last one and hands back what ``fabrica`` makes of
    them (keeping no more than that, so that repeated calls hold nothing
    new)."""

    def __init__(self, fabrica):
        self.fabrica = fabrica
        self.veces = 0
        self.ultima = None

    def arange(self, *args, **kwds):
        self.veces += 1
        self.ultima = (args, kwds)
        return self.fabrica(*args)


class Lanza(object):
    """A step of a ``Lector`` script: raise ``excepcion`` (an instance or a
    class, new-style or old-style)."""

    def __init__(self, excepcion):
        self.excepcion = excepcion


class Lector(object):
    """An iterator over a script: each read gives the next item, or raises
    where the item is a ``Lanza``; past the end it raises StopIteration.
    ``leidos`` counts the reads."""

    def __init__(self, *pasos):
        self.pasos = list(pasos)
        self.leidos = 0

    def __iter__(self):
        return self

    def next(self):
        self.leidos += 1
        if not self.pasos:
            raise StopIteration
        paso = self.pasos.pop(0)
        if isinstance(paso, Lanza):
            raise paso.excepcion
        return paso

    __next__ = next


class Simbolo(object):
    """A number that stands for a name.  Arithmetic on it gives a new Simbolo
    whose name spells the operation and keeps its two operands; each
    operation, and each comparison, is written in the shared ``diario`` as it
    happens, so that the order and the operands of a computation show.
    Comparisons: ``!= None`` is true, ``< x`` gives ``menor``."""

    def __init__(self, nombre, diario, menor=True):
        self.nombre = nombre
        self.diario = diario
        self.menor = menor
        self.operandos = ()

    def __repr__(self):
        return self.nombre

    def _operar(self, signo, a, b):
        resultado = Simbolo("(%r %s %r)" % (a, signo, b), self.diario)
        resultado.operandos = (a, b)
        self.diario.append(resultado.nombre)
        return resultado

    def __add__(self, otro):
        return self._operar("+", self, otro)

    def __radd__(self, otro):
        return self._operar("+", otro, self)

    def __sub__(self, otro):
        return self._operar("-", self, otro)

    def __rsub__(self, otro):
        return self._operar("-", otro, self)

    def __mul__(self, otro):
        return self._operar("*", self, otro)

    def __rmul__(self, otro):
        return self._operar("*", otro, self)

    def __div__(self, otro):
        return self._operar("/", self, otro)

    def __rdiv__(self, otro):
        return self._operar("/", otro, self)

    # Python 3's true division: what the module divides with on 3 when an
    # operand is not an integer.
    __truediv__, __rtruediv__ = __div__, __rdiv__

    def __ne__(self, otro):
        self.diario.append("(%r != %r)" % (self, otro))
        return otro is not self

    def __eq__(self, otro):
        self.diario.append("(%r == %r)" % (self, otro))
        return otro is self

    __hash__ = object.__hash__

    def __lt__(self, otro):
        self.diario.append("(%r < %r)" % (self, otro))
        return self.menor


class Diario(list):
    """The log that Anotado numbers write into, and the names of the new
    ones: t1, t2, ... in the order they are made."""

    def __init__(self):
        list.__init__(self)
        self.hechos = 0

    def nombre_nuevo(self):
        self.hechos += 1
        return "t%d" % self.hechos


class Anotado(object):
    """A number that writes into its Diario every operation made on it, and
    its own release.  An arithmetic operation or a float conversion gives a
    new Anotado, written ``tN = a + b`` when it is made; a comparison is
    written ``a > b``, an int conversion ``int(a)``, and the release of an
    Anotado ``del a``.  Each one carries the value that the same operations
    give on plain numbers (divisions true), so that comparisons, int() and
    float() answer as they would; it holds nothing else, so that it is
    released as soon as its last reference goes."""

    def __init__(self, nombre, valor, diario):
        self.nombre = nombre
        self.valor = valor
        self.diario = diario

    def __repr__(self):
        return self.nombre

    def __del__(self):
        self.diario.append("del %s" % self.nombre)

    def _nuevo(self, texto, valor, clase=None):
        nuevo = (clase or Anotado)(self.diario.nombre_nuevo(), valor, self.diario)
        self.diario.append("%s = %s" % (nuevo.nombre, texto))
        return nuevo

    def __neg__(self):
        return self._nuevo("-%r" % (self,), -self.valor)

    def __int__(self):
        self.diario.append("int(%r)" % (self,))
        return int(self.valor)

    def __float__(self):
        # A subclass of float, which float() hands on as it is.
        return self._nuevo("float(%r)" % (self,), float(self.valor), RealAnotado)

    __hash__ = object.__hash__


def _valor(x):
    return x.valor if isinstance(x, Anotado) else x


def _aritmetica(signo, operacion):
    def directa(self, otro):
        return self._nuevo("%r %s %r" % (self, signo, otro), operacion(self.valor, _valor(otro)))

    def reflejada(self, otro):
        return self._nuevo("%r %s %r" % (otro, signo, self), operacion(_valor(otro), self.valor))

    return directa, reflejada


def _comparacion(signo, operacion):
    def comparar(self, otro):
        self.diario.append("%r %s %r" % (self, signo, otro))
        return operacion(self.valor, _valor(otro))

    return comparar


for _nombres, _signo, _operacion in ((("add",), "+", operator.add), (("sub",), "-", operator.sub),
                                     (("mul",), "*", operator.mul), (("div", "truediv"), "/", operator.truediv),
                                     (("pow",), "**", operator.pow)):
    for _nombre in _nombres:
        _directa, _reflejada = _aritmetica(_signo, _operacion)
        setattr(Anotado, "__%s__" % _nombre, _directa)
        setattr(Anotado, "__r%s__" % _nombre, _reflejada)
for _nombre, _signo, _operacion in (("gt", ">", operator.gt), ("lt", "<", operator.lt), ("ge", ">=", operator.ge),
                                    ("le", "<=", operator.le), ("eq", "==", operator.eq), ("ne", "!=", operator.ne)):
    setattr(Anotado, "__%s__" % _nombre, _comparacion(_signo, _operacion))


class RealAnotado(Anotado, float):
    """The Anotado that float() of an Anotado gives: a subclass of float."""

    def __new__(cls, nombre, valor, diario):
        return float.__new__(cls, valor)

    def __init__(self, *args):
        # float(x) initialises again what x.__float__ returned, with x alone.
        if len(args) == 3:
            Anotado.__init__(self, *args)


class NumpyAnotado(object):
    """Stands in for the numpy package: every read of ``arange`` gives a new
    callable, whose release is written into the Diario as ``del arange``;
    calling it writes ``arange(...)`` and hands back NumPy's own rates in a
    list that writes ``iter(tasas)`` when it is walked and ``del tasas``
    when it is released."""

    def __init__(self, diario):
        self.diario = diario

    @property
    def arange(self):
        return _ArangeAnotado(self.diario)


class _ArangeAnotado(object):
    def __init__(self, diario):
        self.diario = diario

    def __call__(self, *args):
        self.diario.append("arange%r" % (args,))
        return _TasasAnotadas(numpy.arange(*args), self.diario)

    def __del__(self):
        self.diario.append("del arange")


class _TasasAnotadas(list):
    def __init__(self, tasas, diario):
        list.__init__(self, tasas)
        self.diario = diario

    def __iter__(self):
        self.diario.append("iter(tasas)")
        return list.__iter__(self)

    def __del__(self):
        self.diario.append("del tasas")


class ErrorRaro(Exception):
    """What the odd operands raise."""


class FinPropio(StopIteration):
    """A subclass of StopIteration: ends a loop as StopIteration does."""


class VerdadRota(object):
    """An object whose truth test raises a new ``clase(mensaje)``."""

    def __init__(self, clase, mensaje):
        self.clase, self.mensaje = clase, mensaje

    def __nonzero__(self):
        raise self.clase(self.mensaje)

    __bool__ = __nonzero__

    def __repr__(self):
        return "VerdadRota(%s, %r)" % (self.clase.__name__, self.mensaje)


class Rompe(object):
    """An iterable whose every iterator yields ``elementos[:k]`` and then
    raises ``error()`` (StopIteration subclasses end it quietly)."""

    def __init__(self, elementos, k, error):
        self.elementos, self.k, self.error = elementos, k, error

    def __iter__(self):
        return _IteradorRompe(self)

    def __repr__(self):
        return "Rompe(%r, %d, %r)" % (self.elementos, self.k, self.error)


class _IteradorRompe(object):
    def __init__(self, fuente):
        self.fuente, self.n = fuente, 0

    def __iter__(self):
        return self

    def next(self):
        if self.n >= self.fuente.k or self.n >= len(self.fuente.elementos):
            raise self.fuente.error()
        self.n += 1
        return self.fuente.elementos[self.n - 1]

    __next__ = next


# Subclasses of the number types: plain ones, and ones whose arithmetic
# answers with the subclass.


def _operacion_torcida(base, op):
    metodo = getattr(base, "__%s__" % op)

    def operacion(self, *otros):
        r = metodo(self, *otros)
        # The answer is the subclass again whenever it is of the base type.
        if type(r) is base:
            try:
                return type(self)(r)
            except OverflowError:
                return r
        return r

    return operacion


def _clase_torcida(base, nombre):
    """A subclass of a number type whose arithmetic answers with the
    subclass: a route that took it for its base type would give the base
    type instead."""
    atributos = {"__repr__": lambda self: "%s(%s)" % (nombre, base.__repr__(self))}
    for op in ("add", "radd", "sub", "rsub", "mul", "rmul", "div", "rdiv", "truediv", "rtruediv", "pow",
               "rpow", "neg"):
        if hasattr(base, "__%s__" % op):
            atributos["__%s__" % op] = _operacion_torcida(base, op)
    return type(nombre, (base,), atributos)


RealTorcido = _clase_torcida(float, "RealTorcido")
EnteroTorcido = _clase_torcida(int, "EnteroTorcido")
LargoTorcido = _clase_torcida(entero_largo, "LargoTorcido")
Float64Torcido = _clase_torcida(numpy.float64, "Float64Torcido")
SubReal = type("SubReal", (float,), {"__repr__": lambda self: "SubReal(%r)" % float(self)})
SubEntero = type("SubEntero", (int,), {"__repr__": lambda self: "SubEntero(%d)" % int(self)})
SubLargo = type("SubLargo", (entero_largo,), {"__repr__": lambda self: "SubLargo(%d)" % entero_largo(self)})


# Operands with odd behaviour: every operation raises, answers with an odd
# object or acts as the operand's float value would; objects that are numbers
# only through __float__ or __index__; an old-style class to raise; list and
# tuple subclasses; one-shot objects made afresh for each call.


class Viejo:
    """An old-style class raised as an exception."""

    def __init__(self, texto):
        self.texto = texto

    def __str__(self):
        return "Viejo(%s)" % self.texto

    __repr__ = __str__


VERDAD_ROTA = VerdadRota(ErrorRaro, "nonzero")

# What an odd operation answers with, by name.  Mutable answers are made anew
# each time, so that an in-place operation on one never changes another.
RESPUESTAS = {
    "ninguno": lambda yo: None,
    "vacio": lambda yo: "",
    "uvacio": lambda yo: u"",
    "lista": lambda yo: [],
    "tupla": lambda yo: (),
    "noimpl": lambda yo: NotImplemented,
    "yo": lambda yo: yo,
    "arreglo": lambda yo: numpy.array([1.0, -1.0]),
    "verdadrota": lambda yo: VERDAD_ROTA,
    "si": lambda yo: True,
    "medio": lambda yo: 0.5,
}
BINARIAS = {
    "add": operator.add, "sub": operator.sub, "mul": operator.mul, "div": dividir,
    "truediv": operator.truediv, "floordiv": operator.floordiv, "pow": operator.pow,
    "gt": operator.gt, "lt": operator.lt, "ge": operator.ge, "le": operator.le,
    "eq": operator.eq, "ne": operator.ne,
}
REFLEJADAS = ("radd", "rsub", "rmul", "rdiv", "rtruediv", "rfloordiv", "rpow")
UNARIAS = {"neg": operator.neg, "pos": operator.pos, "abs": abs, "int": int, "long": entero_largo, "float": float,
           "nonzero": bool}
OPERACIONES = tuple(BINARIAS) + REFLEJADAS + ("iadd",) + tuple(UNARIAS)


def _hacer(yo, op, otro=None):
    """Operation ``op`` of an odd operand: raise, answer with an odd object,
    or act as its float value would (the default)."""
    conducta = yo.conducta.get(op, "valor")
    if conducta == "lanza":
        raise ErrorRaro("%s.%s" % (yo.nombre, op))
    if conducta != "valor":
        return RESPUESTAS[conducta](yo)
    v = yo.valor
    if op in UNARIAS:
        return UNARIAS[op](v)
    if op == "iadd":
        return v + otro
    if op in REFLEJADAS:
        return BINARIAS[op[1:]](otro, v)
    return BINARIAS[op](v, otro)


def _metodo(op):
    if op in UNARIAS:
        return lambda self: _hacer(self, op)
    if op == "pow":
        return lambda self, otro, modulo=None: _hacer(self, op, otro)
    return lambda self, otro: _hacer(self, op, otro)


def _iniciar_raro(self, nombre, valor, conducta):
    self.nombre, self.valor, self.conducta = nombre, valor, conducta


def _clase_rara(base, nombre):
    """The class of the odd operands: every operation of OPERACIONES goes
    through ``_hacer``.  ``base`` None makes an old-style class."""
    atributos = dict(("__%s__" % op, _metodo(op)) for op in OPERACIONES)
    atributos["__init__"] = _iniciar_raro
    atributos["__hash__"] = lambda self: hash(self.nombre)
    atributos["__repr__"] = lambda self: "%s(%r, %r, %r)" % (nombre, self.nombre, self.valor,
                                                             sorted(self.conducta.items()))
    # Python 3's name of the truth test.
    atributos["__bool__"] = atributos["__nonzero__"]
    if base is None:
        return types.ClassType(nombre, (), atributos)
    return type(nombre, (base,), atributos)


# The same operand as a new-style and as an old-style class: the interpreter
# takes different routes through the number protocol for each.  Python 3 has
# no old-style classes: the generator draws the same numbers and makes a
# Raro there.
Raro = _clase_rara(object, "Raro")
RaroViejo = Raro if PY3 else _clase_rara(None, "RaroViejo")
RARO_LANZA = Raro("lanza", 1.0, dict((op, "lanza") for op in OPERACIONES))
RESPUESTAS["raro"] = lambda yo: RARO_LANZA


class Lista(list):
    """A list subclass: walked through its iterator, not by index."""


class Tupla(tuple):
    """A tuple subclass."""


class Fresco(object):
    """A one-shot object (iterator, generator): each call gets its own, made
    by ``hacer``, so that the module and the reference see the same items."""

    def __init__(self, descripcion, hacer):
        self.descripcion, self.hacer = descripcion, hacer

    def __repr__(self):
        return "Fresco(%s)" % self.descripcion


class ConFloat(object):
    """An object that is a number only through ``__float__``, which returns
    its value, raises, returns an int or returns a float subclass."""

    CONDUCTAS = ("valor", "lanza", "entero", "subclase")

    def __init__(self, valor, conducta):
        self.valor, self.conducta = valor, conducta

    def __float__(self):
        if self.conducta == "lanza":
            raise ErrorRaro("__float__")
        if self.conducta == "entero":
            return 1
        if self.conducta == "subclase":
            return SubReal(self.valor)
        return self.valor

    def __repr__(self):
        return "ConFloat(%r, %r)" % (self.valor, self.conducta)


class ConIndice(object):
    """An object that is a number only through ``__index__`` (and ``__int__``
    on 2.7, which has no int() of an index), which returns its value, raises
    or returns a float."""

    CONDUCTAS = ("valor", "lanza", "real")

    def __init__(self, valor, conducta):
        self.valor, self.conducta = valor, conducta

    def __index__(self):
        if self.conducta == "lanza":
            raise ErrorRaro("__index__")
        if self.conducta == "real":
            return 1.5
        return self.valor

    if not PY3:
        __int__ = __index__

    def __repr__(self):
        return "ConIndice(%r, %r)" % (self.valor, self.conducta)


# The recursion limit.  A call of the module meets it in one of two ways:
# from the deepest Python frame that the limit lets in (``en_el_limite``), or
# after a stand-in that the module has just called lowered the limit below
# the depth of the frames already running (``rebajar_limite`` inside
# ``fallo_al_limite``).  Either way nothing but the module runs between that
# moment and its call, and the limit is put back before the exception is
# caught (catching it makes the interpreter build the exception object, which
# is itself a checked call).

_suelo = [1]


def _marcos(marco):
    n = 0
    while marco is not None:
        n += 1
        marco = marco.f_back
    return n


def _profundidad():
    """The interpreter's depth at the caller's frame, on 3: the recursion
    check counts C calls too, and sys.setrecursionlimit names the depth when
    it refuses a limit below it (the depth there counts this frame and the
    call of sys.setrecursionlimit)."""
    try:
        sys.setrecursionlimit(1)
    except RecursionError as e:  # noqa: F821 - Python 3 only
        return int(re.search(r"at the recursion depth (\d+)", str(e)).group(1)) - 2
    raise AssertionError("a recursion limit of 1 was accepted")


if PY3:
    # sys.setrecursionlimit refuses a limit below the running depth; the
    # interpreter's own function does not.
    _Py_SetRecursionLimit = ctypes.pythonapi.Py_SetRecursionLimit
    _Py_SetRecursionLimit.argtypes = [ctypes.c_int]
    _Py_SetRecursionLimit.restype = None


def fallo_al_limite(llamada):
    """Runs ``llamada()``, which is to fail because a stand-in called by the
    module ran ``rebajar_limite()``; returns the ``sys.exc_info()`` of its
    RuntimeError, with the limit restored."""
    info = al_limite(llamada)
    if info is None:
        raise AssertionError("the call did not meet the recursion limit")
    return info


def al_limite(llamada):
    """Runs ``llamada()``, in which a stand-in may run ``rebajar_limite()``;
    returns the ``sys.exc_info()`` of its RuntimeError, or None when it
    ended without one, with the limit restored."""
    anterior = sys.getrecursionlimit()
    if PY3:
        # One above this frame's depth: this frame can still put the limit
        # back, and every frame below it (the module's call among them) is
        # past it.
        _suelo[0] = _profundidad() + 1
    else:
        # Every running Python frame counts once in the interpreter's depth,
        # so this frame runs at a depth of at least this many frames.
        _suelo[0] = _marcos(sys._getframe())
    try:
        try:
            llamada()
        finally:
            sys.setrecursionlimit(anterior)
    except RuntimeError:
        return sys.exc_info()
    return None


def rebajar_limite():
    """Lowers the recursion limit below the depth of the frame that runs
    ``fallo_al_limite``: the next call that checks the depth fails."""
    if PY3:
        _Py_SetRecursionLimit(_suelo[0])
    else:
        sys.setrecursionlimit(_suelo[0])


def _un_builtin_al_limite():
    """The message of what calling a builtin function from C raises at the
    host's recursion limit, or None when it does not fail: on 2.7 and 3.11
    that limit counts every recursion check; from 3.12 Python frames count
    against it, and the checks of C-level calls against a C limit of their
    own, which sys.setrecursionlimit does not move."""
    parcial = functools.partial(max, 1, 2)

    def llamada():
        rebajar_limite()
        parcial()
    info = al_limite(llamada)
    return None if info is None else str(info[1])


# What a call that the module makes to a builtin or to one of its own
# functions raises at the host's limit, on the running interpreter.
RECURSION_EN_C = _un_builtin_al_limite()

_EN_EL_FONDO = object()


def en_el_limite(funcion, **kwds):
    """Calls ``funcion(**kwds)`` from the deepest Python frame that the
    recursion limit lets in, so that the first call the module makes goes
    past the limit; returns the ``sys.exc_info()`` of its failure, or None
    when the call did not fail.  On 3 the call of a function of the module
    counts in the depth itself, so the call is made one frame above the
    deepest."""
    fondo = []

    def bajar():
        try:
            abajo = bajar()
        except RuntimeError:
            if fondo:
                # One frame above the one that called: the module's own
                # error.
                return sys.exc_info()
            if PY3:
                fondo.append(True)
                return _EN_EL_FONDO
        else:
            if abajo is not _EN_EL_FONDO:
                return abajo
        # The frame that calls (on 2.7 the deepest): calling a function of
        # the module from here raises the depth only inside the module's own
        # calls.
        fondo.append(True)
        funcion(**kwds)

    return bajar()


# Keywords.

class Nombre(str):
    """A keyword of a subclass of str."""


class NombreU(texto):
    """A keyword of a subclass of unicode."""


def no_internado(texto):
    """An equal byte string that is not the interned name object."""
    return "".join(list(texto))


class _SinBusquedaPorNombre(object):
    """Hash and equality that ignore the text: no dictionary lookup by a
    parameter's name finds such a keyword, so only a comparison of contents
    can bind it."""

    def __hash__(self):
        return 7

    def __eq__(self, otro):
        return self is otro

    def __ne__(self, otro):
        return self is not otro


class ClaveOpaca(_SinBusquedaPorNombre, str):
    """A byte-string keyword that no lookup by name finds."""


class ClaveOpacaU(_SinBusquedaPorNombre, texto):
    """The unicode form of ClaveOpaca."""
