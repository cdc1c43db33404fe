# -*- coding: utf-8 -*-
"""What scripts/sanitizers.sh runs under valgrind's memcheck, on Python 2.7
and on 3.11: the three functions, with their results checked against the
tests' reference, and their failure paths, twice over; with the test hooks
(the variant "pruebas" first on the path) also every allocation failure of a
few calls.  The module and the test-only extension ``nulo`` come from the
path (PYTHONPATH); the tests' helpers from tests/.

    PYTHONPATH=VARIANT:EXTENSION python scripts/ejercicio_memcheck.py
"""
from __future__ import print_function

import os
import sys

# After the folders of PYTHONPATH, so that the module is the variant's.
sys.path.append(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))

import numpy  # noqa: E402
import rentabilidadMedidas as m  # noqa: E402
import nulo  # noqa: E402

import oraculo  # noqa: E402
import referencia  # noqa: E402

EJEMPLO = ([600, 400], 150, 0.02, [10, 5], [10, 5])


def como_la_referencia(nombre, *args):
    """The module's outcome of ``nombre(*args)`` is the reference's (the
    tests' oracle: type and bits of the result)."""
    esperado = oraculo.esperado(getattr(referencia, nombre), args)
    obtenido = oraculo.desenlace(getattr(m, nombre), args)
    assert obtenido == esperado, (nombre, args, obtenido, esperado)


def falla(tipo, f, *args, **kwds):
    desenlace = oraculo.desenlace(f, args, kwds)
    assert desenlace[0] == "error" and issubclass(desenlace[1], tipo), (f, args, kwds, desenlace)


def con_global(nombre, valor, tipo, f, *args):
    """``f(*args)`` fails with ``tipo`` while the module's global ``nombre``
    is ``valor`` (gone when None)."""
    antes = getattr(m, nombre)
    if valor is None:
        delattr(m, nombre)
    else:
        setattr(m, nombre, valor)
    try:
        falla(tipo, f, *args)
    finally:
        setattr(m, nombre, antes)


class Mayor(object):
    def __gt__(self, otro):
        raise ArithmeticError("gt")


def en_el_limite(f, *args):
    """f(*args) with the recursion limit raised one level at a time from the
    current depth, until the call no longer meets it: each of the module's
    nested calls meets the limit once."""
    marco, profundidad = sys._getframe(), 0
    while marco:
        marco, profundidad = marco.f_back, profundidad + 1
    limite = sys.getrecursionlimit()
    try:
        for tope in range(profundidad + 1, profundidad + 20):
            try:
                sys.setrecursionlimit(tope)
            except RuntimeError:
                # Python 3 refuses a limit that the current depth meets.
                continue
            try:
                f(*args)
            except RuntimeError:
                continue
            return tope - profundidad
    finally:
        sys.setrecursionlimit(limite)
    raise AssertionError("the recursion limit is met at every depth")


def ejercicio():
    como_la_referencia("tir", *EJEMPLO)
    como_la_referencia("tir", [1], 0, 0.0, [0], [1])
    como_la_referencia("formulaVan", 150.0, 100.0, 0.0, 10.0, 0.25, 3.0)
    como_la_referencia("funcionTirAproximacion", 1400.0, 150, 0.02, 15, 10, 0.0, 200.0, 0.1)
    como_la_referencia("formulaVan")
    como_la_referencia("funcionTirAproximacion")
    iterables = lambda: (iter([600, 400]), 150, 0.02, (10, 5), numpy.array([10, 5]))  # noqa: E731
    assert oraculo.clave(m.tir(*iterables())) == oraculo.clave(referencia.tir(*iterables()))
    m.formulaVan(150, 100, 0, 10, 1, 3)
    m.formulaVan(10 ** 30, 7, 1, 2, 3, 40)
    m.formulaVan(**{u"vidaUtil": 3.0})
    falla(TypeError, m.formulaVan, *range(7))
    falla(TypeError, m.funcionTirAproximacion, *range(9))
    falla(TypeError, m.tir, *range(6))
    falla(TypeError, m.formulaVan, 1.0, inversionInicial=2.0)
    falla(TypeError, m.formulaVan, tasa=1)
    falla(TypeError, m.formulaVan, **{u"vida\xfatil": 1})
    assert nulo.observar(m.formulaVan, (), {1: 2})[1] is TypeError
    falla(ZeroDivisionError, m.formulaVan, 100, 50, 0, 1, -1, 3)
    falla(TypeError, m.formulaVan, vidaUtil=None)
    falla(ValueError, m.formulaVan, vidaUtil=float("nan"))
    falla(OverflowError, m.formulaVan, vidaUtil=float("inf"))
    falla(ZeroDivisionError, m.funcionTirAproximacion, step=0.0)
    falla(TypeError, m.funcionTirAproximacion, vidaUtil=None)
    con_global("numpy", None, NameError, m.funcionTirAproximacion)
    con_global("formulaVan", None, NameError, m.funcionTirAproximacion)
    con_global("funcionTirAproximacion", None, NameError, m.tir, *EJEMPLO)
    con_global("formulaVan", lambda **k: Mayor(), ArithmeticError, m.funcionTirAproximacion)
    con_global("formulaVan", lambda **k: numpy.array([1.0, -1.0]), ValueError, m.funcionTirAproximacion)
    con_global("formulaVan", lambda otro: 0, TypeError, m.funcionTirAproximacion)
    con_global("formulaVan", nulo.devolverNulo, SystemError, m.funcionTirAproximacion)
    con_global("funcionTirAproximacion", lambda **k: (1, 2, 3), ValueError, m.tir, *EJEMPLO)
    con_global("funcionTirAproximacion", lambda **k: iter([1]), ValueError, m.tir, *EJEMPLO)
    con_global("funcionTirAproximacion", nulo.devolverNulo, SystemError, m.tir, *EJEMPLO)
    falla(ValueError, m.tir)
    falla(ZeroDivisionError, m.tir, [100], 50, 0.0, [1], [0])
    falla(TypeError, m.tir, [600, None], 150, 0.02, [10, 5], [10, 5])
    falla(TypeError, m.tir, [600, 400], 150, 0.02, [10, None], [10, 5])
    en_el_limite(m.tir, *EJEMPLO)


def fallos_de_memoria():
    """Every allocation failure of a few calls, on the fast routes and on the
    generic ones; the number of cases."""
    llamadas = [
        lambda: m.tir(*EJEMPLO),
        lambda: m.tir([100], 50, 0.0, [1], [0]),
        lambda: m.funcionTirAproximacion(),
        lambda: m.funcionTirAproximacion(vidaUtil=None),
        lambda: m.formulaVan(150, 100, 0, 10, 1, 3),
        lambda: m.formulaVan(100, 50, 0, 1, -1, 3),
    ]
    casos = 0
    for rapidas in (True, False):
        if hasattr(m, "_rutasRapidas"):
            m._rutasRapidas(rapidas)
        for llamada in llamadas:
            n = 1
            while True:
                m._fallarEn(n)
                try:
                    llamada()
                except Exception:  # noqa: BLE001 - every failure is a case
                    pass
                if m._fallarEn(0) < n:
                    break
                casos += 1
                n += 1
    return casos


if __name__ == "__main__":
    for _ in range(2):
        ejercicio()
    print("[memcheck] %s: the three functions and their failure paths" % m.__file__)
    if hasattr(m, "_fallarEn"):
        print("[memcheck] %s: %d allocation-failure cases" % (m.__file__, fallos_de_memoria()))
