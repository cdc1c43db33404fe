# -*- coding: utf-8 -*-
"""Stand-ins used by the tests of the search and of the internal rate of
return: callables that answer from a script and write down how they were
called, a replacement for the numpy package whose ``arange`` hands back any
object, iterators that raise at a chosen read, numbers that write down every
operation made on them, and the means to make one of the module's calls meet
the interpreter's recursion limit."""
import sys

RECURSION = "maximum recursion depth exceeded while calling a Python object"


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


def fallo_al_limite(llamada):
    """Runs ``llamada()``, which is to fail because a stand-in called by the
    module ran ``rebajar_limite()``; returns the ``sys.exc_info()`` of its
    RuntimeError, with the limit restored."""
    anterior = sys.getrecursionlimit()
    # Every running Python frame counts once in the interpreter's depth, so
    # this frame runs at a depth of at least this many frames.
    _suelo[0] = _marcos(sys._getframe())
    try:
        try:
            llamada()
        finally:
            sys.setrecursionlimit(anterior)
    except RuntimeError:
        return sys.exc_info()
    raise AssertionError("the call did not meet the recursion limit")


def rebajar_limite():
    """Lowers the recursion limit below the depth of the frame that runs
    ``fallo_al_limite``: the next call that checks the depth fails."""
    sys.setrecursionlimit(_suelo[0])


def en_el_limite(funcion, **kwds):
    """Calls ``funcion(**kwds)`` from the deepest Python frame that the
    recursion limit lets in, so that the first call the module makes goes
    past the limit; returns the ``sys.exc_info()`` of its failure, or None
    when the call did not fail."""
    fondo = []

    def bajar():
        try:
            return bajar()
        except RuntimeError:
            if fondo:
                # One frame above the deepest: the module's own error.
                return sys.exc_info()
        # The deepest frame: calling a function of the module from here
        # raises the depth only inside the module's own calls.
        fondo.append(True)
        funcion(**kwds)

    return bajar()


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


class ClaveOpacaU(_SinBusquedaPorNombre, unicode):
    """The unicode form of ClaveOpaca."""
