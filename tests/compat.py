# -*- coding: utf-8 -*-
"""What the tests need that Python 2.7 and Python 3 spell differently, so
that one test source serves both.

- ``PY3``: whether this is Python 3.
- ``texto``: the text type (``unicode`` on 2.7, ``str`` on 3);
  ``cadenas``: every string type a name can be given as (``basestring``,
  ``str``); ``entero_largo``: the type of ints beyond a machine word
  (``long``, ``int``); ``MAXINT``: ``sys.maxint`` (``sys.maxsize`` on 3,
  the same value here).
- ``builtins``: the builtins module (``__builtin__`` on 2.7); ``rango``:
  the lazy range (``xrange`` on 2.7, ``range`` on 3).
- ``segun(en_27, en_3)``: the one of two values that the running
  interpreter gives (for the interpreter's own texts, prefer the reference
  run on the same interpreter).
- ``suma(iterable)``: Python 2.7's sum, the module's on every interpreter
  where ``sum`` is the builtin: ``+`` from the int 0, item by item from the
  left (from 3.12 the builtin adds floats with compensation).
- ``cargar_fuente(nombre, ruta)``: the Python file ``ruta`` run as the
  module ``nombre``, put in ``sys.modules`` before it runs.
- ``exc_clear()``: forgets the exception being handled (2.7 only; 3 does it
  at the end of the ``except`` block).
- ``dividir(a, b)``: classic division, as the module's formulas divide: on
  3 floor division when both operands are integers (Python int or bool, or
  NumPy integer scalars), true division otherwise; on 2.7 the function of
  the ``/`` operator (this file has no ``from __future__ import
  division``).  On 3 it releases its operands as the operator does, the
  dividend first, which a function's frame does not do from 3.14.

Importing this file imports neither the module nor NumPy before it is
needed: ``dividir`` looks NumPy up in ``sys.modules`` (an operand that is a
NumPy integer has imported it).
"""
import operator
import sys
import types

PY3 = sys.version_info[0] >= 3


def segun(en_27, en_3):
    return en_3 if PY3 else en_27


def suma(iterable):
    total = 0
    for x in iterable:
        total = total + x
    return total


if PY3:
    import builtins

    texto = str
    cadenas = str
    entero_largo = int
    MAXINT = sys.maxsize
    rango = range

    def exc_clear():
        pass

    def _entero(x):
        if isinstance(x, int):
            return True
        numpy = sys.modules.get("numpy")
        return numpy is not None and isinstance(x, numpy.integer)

    def dividir(a, b):
        if _entero(a) and _entero(b):
            r = a // b
        else:
            r = a / b
        # The operands go in the order the interpreter's own division lets
        # them go, the dividend first: from 3.14 a frame that ends releases
        # its arguments the other way round.
        del a
        del b
        return r
else:
    import __builtin__ as builtins  # noqa: F401

    texto = unicode  # noqa: F821
    cadenas = basestring  # noqa: F821
    entero_largo = long  # noqa: F821
    MAXINT = sys.maxint
    rango = xrange  # noqa: F821
    exc_clear = sys.exc_clear
    # The ``/`` operator's own function (PyNumber_Divide, without -Qnew).
    dividir = operator.div


if PY3:
    import importlib.machinery
    import importlib.util

    def cargar_fuente(nombre, ruta):
        # Loaded as the import system loads a source file, with its loader,
        # which the interpreter's warnings read (from 3.15 a module whose
        # globals lack it warns).
        cargador = importlib.machinery.SourceFileLoader(nombre, ruta)
        modulo = importlib.util.module_from_spec(importlib.util.spec_from_file_location(nombre, ruta, loader=cargador))
        sys.modules[nombre] = modulo
        cargador.exec_module(modulo)
        return modulo
else:
    def cargar_fuente(nombre, ruta):
        modulo = types.ModuleType(nombre)
        modulo.__file__ = ruta
        sys.modules[nombre] = modulo
        with open(ruta, "rb") as f:
            codigo = compile(f.read(), ruta, "exec")
        exec(codigo, modulo.__dict__)
        return modulo
