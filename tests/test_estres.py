# -*- coding: utf-8 -*-
"""Many threads at once while other threads rebind what the module looks up;
and a rebinding that changes the results, seen by the next call.

Callers run the three functions on a table of argument kinds (floats, ints,
float64, a float subclass, tuples, keywords, failures inside and in binding)
while rebinders switch, back and forth and at random:

- the module's globals ``formulaVan`` and ``funcionTirAproximacion``: the
  module's own function, a Python function that calls it, or no global at
  all (the builtins then hold the module's own, where a lookup falls back);
- the module's global ``numpy``: NumPy, another module object whose
  ``arange`` is NumPy's, or none (the builtins' ``numpy`` is NumPy then);
- ``numpy.arange``: NumPy's own or a Python function that calls it;
- the builtins ``max``, ``zip``, ``sum`` and ``range``: their own or Python
  functions that call them.

Each binding in play stands in for the original through the generic
operations (so the fast routes are taken and left as the bindings change),
and gives the same results as the original, every traceback entry
included: so every outcome of every call must be the one a single thread
gives for it.  On the free-threaded interpreter the calls run in parallel,
the GIL stays off, and a borrowed reference to an entry freed by a
rebinding, or a torn cache, shows up as a crash or a wrong outcome.

RM_ESTRES_SEGUNDOS sets how long the calls run (1.5 s by default; the
free-threaded stages of the test command run it longer).
"""
import os
import random
import sys
import threading
import time
import types

import numpy
import pytest

import referencia
import rentabilidadMedidas
from compat import builtins
from oraculo import desenlace

SEGUNDOS = float(os.environ.get("RM_ESTRES_SEGUNDOS", "1.5"))
LLAMADORES = 8
REENLAZADORES = 3


class Real(float):
    """A float subclass: the fast routes leave it to the generic operations."""


def _conjunto(k):
    """The k-th of a few realistic sets of measures."""
    rng = random.Random(k)
    n = 1 + k % 4
    return ([round(100 + rng.random() * 9900, 2) for _ in range(n)], round(100 + rng.random() * 900, 2),
            round(rng.random() * 0.08, 4), [round(rng.random() * 100, 2) for _ in range(n)],
            [5 + int(rng.random() * 35) for _ in range(n)])


CASOS = [
    ("formulaVan", (1000.0, 150.0, 0.02, 10.0, 0.05, 30.0), None),
    ("formulaVan", (1000, 150, 1, 10, 2, 30), None),
    ("formulaVan", (1000.0, 150.0, 0.02, 10.0, numpy.float64(0.05), 30.0), None),
    ("formulaVan", (Real(1000.0), 150, 0.02, 10, 0.05, 12), None),
    ("formulaVan", (), {"vidaUtil": None}),
    ("formulaVan", tuple(range(7)), None),
    ("funcionTirAproximacion", (1400.0, 150, 0.02, 15, 10), None),
    ("funcionTirAproximacion", (), {"inversionInicial": 1400.0, "ahorroEconomicoAnual": 150.0, "vidaUtil": 10,
                                    "tasaIncrementoPrecioEnergia": 0.02, "costesMantenimientoAnual": 15.0,
                                    "tasaInicial": 0.0, "tasaFinal": 1.0, "step": 0.01}),
    ("funcionTirAproximacion", (1.0, 1.0, 0.0, 0.0, None), None),
    ("funcionTirAproximacion", (), {"step": 0}),
    ("tir", ([600, 400], 150, 0.02, [10, 5], [10, 5]), None),
    ("tir", ((600, 400), 150, 0.02, (10, 5), (10, 5)), None),
    ("tir", _conjunto(1), None),
    ("tir", _conjunto(2), None),
    ("tir", _conjunto(3), None),
    ("tir", ([600.0, 400.0], Real(150.0), 0.02, [10, 5], [10, 5]), None),
    ("tir", ([600, 400], 150, numpy.float64(0.02), [10, 5], [10, 5]), None),
    ("tir", ([600, 400], 0, 0.02, [10, 5], [10, 5]), None),
    ("tir", ([600, 400], 150, None, [10, 5], [10, 5]), None),
    ("tir", ([1], 2, 0.0, [1], [0]), None),
    ("tir", (), None),
]


def _envoltura(f):
    """A Python function that calls ``f`` with whatever it is given."""
    def envuelta(*args, **kwds):
        return f(*args, **kwds)
    return envuelta


class _Ausente(object):
    """The state of a name that is not bound."""


AUSENTE = _Ausente()


def _fijar(espacio, nombre, valor):
    """Binds ``nombre`` in the dictionary ``espacio`` to ``valor``, or
    removes it for AUSENTE."""
    if valor is AUSENTE:
        espacio.pop(nombre, None)
    else:
        espacio[nombre] = valor


def test_llamadas_en_paralelo_mientras_se_reenlaza():
    funciones = dict((n, getattr(rentabilidadMedidas, n)) for n in ("formulaVan", "funcionTirAproximacion", "tir"))
    solo = [desenlace(funciones[f], a, k) for f, a, k in CASOS]
    globales = vars(rentabilidadMedidas)
    builtins_propios = dict((n, getattr(builtins, n)) for n in ("max", "zip", "sum", "range"))
    arange = numpy.arange

    def numpy_otro():
        m = types.ModuleType("numpy")
        m.arange = arange
        return m

    # (dictionary, name, the states it takes: the original first, then
    # makers of the others, each made anew at every rebinding, so that the
    # binding replaced is freed when nothing else holds it)
    estados = [
        (globales, "formulaVan", [funciones["formulaVan"], lambda: _envoltura(funciones["formulaVan"]), AUSENTE]),
        (globales, "funcionTirAproximacion",
         [funciones["funcionTirAproximacion"], lambda: _envoltura(funciones["funcionTirAproximacion"]), AUSENTE]),
        (globales, "numpy", [numpy, numpy_otro, AUSENTE]),
        (vars(numpy), "arange", [arange, lambda: _envoltura(arange)]),
    ] + [(vars(builtins), n, [f, lambda f=f: _envoltura(f)]) for n, f in sorted(builtins_propios.items())]
    # Where a module global is missing, the lookup falls back to these.
    respaldo = [(n, funciones[n]) for n in ("formulaVan", "funcionTirAproximacion")] + [("numpy", numpy)]
    errores = []
    cuentas = {"llamadas": 0, "cambios": 0}
    cerrojo = threading.Lock()
    fin = [False]
    listos = threading.Event()

    def llamador(semilla):
        rng = random.Random(semilla)
        orden = list(range(len(CASOS)))
        hechas = 0
        listos.wait()
        try:
            while not fin[0]:
                rng.shuffle(orden)
                for j in orden:
                    f, a, k = CASOS[j]
                    obtenido = desenlace(funciones[f], a, k)
                    hechas += 1
                    if obtenido != solo[j]:
                        errores.append("thread %d, %s%r %r: %r, not %r" % (semilla, f, a, k, obtenido, solo[j]))
        except BaseException as e:  # noqa: BLE001 - reported below
            errores.append("thread %d: %r" % (semilla, e))
        with cerrojo:
            cuentas["llamadas"] += hechas

    def reenlazador(semilla):
        rng = random.Random(1000 + semilla)
        hechos = 0
        listos.wait()
        while not fin[0]:
            espacio, nombre, valores = estados[rng.randrange(len(estados))]
            k = rng.randrange(len(valores))
            _fijar(espacio, nombre, valores[k]() if k > 0 and valores[k] is not AUSENTE else valores[k])
            hechos += 1
            if hechos % 64 == 0:
                time.sleep(0)
        with cerrojo:
            cuentas["cambios"] += hechos

    for nombre, valor in respaldo:
        setattr(builtins, nombre, valor)
    hilos = ([threading.Thread(target=llamador, args=(k,)) for k in range(LLAMADORES)] +
             [threading.Thread(target=reenlazador, args=(k,)) for k in range(REENLAZADORES)])
    try:
        for h in hilos:
            h.start()
        listos.set()
        time.sleep(SEGUNDOS)
        fin[0] = True
        for h in hilos:
            h.join()
    finally:
        fin[0] = True
        for espacio, nombre, valores in estados:
            _fijar(espacio, nombre, valores[0])
        for nombre, _valor in respaldo:
            delattr(builtins, nombre)
    assert not errores, "%d wrong outcomes:\n%s" % (len(errores), "\n".join(errores[:10]))
    assert cuentas["llamadas"] >= len(CASOS) and cuentas["cambios"] > 0, cuentas
    # Everything back as it was: the single-threaded outcomes again.
    assert [desenlace(funciones[f], a, k) for f, a, k in CASOS] == solo


# ---------------------------------------------------------------------------
# A rebinding that changes the results is seen by the next call


class Clave(str):
    """A str subclass: as a key it replaces the entry of the equal str."""


def _menos_uno(f):
    def menos_uno(**kwds):
        return f(**kwds) - 1.0
    return menos_uno


def _pasos_a_la_mitad(f):
    def mitad(**kwds):
        kwds["step"] = kwds["step"] / 2
        return f(**kwds)
    return mitad


def _numpy_a_la_mitad(m):
    otro = types.ModuleType("numpy")
    otro.arange = lambda a, b, s: numpy.arange(a, b, s / 2)
    return otro


# (what is rebound, how: a function of the module or the reference whose
# globals change that makes the change and returns how to undo it)
def _en_globales(nombre, nuevo, clave=None):
    def cambiar(m):
        espacio = vars(m)
        original = espacio[nombre]
        espacio[clave(nombre) if clave else nombre] = nuevo(original)
        return lambda: espacio.__setitem__(nombre, original)
    return cambiar


def _en_builtins(nombre, nuevo):
    def cambiar(m):
        espacio = vars(m)
        original = espacio.pop(nombre)
        setattr(builtins, nombre, nuevo(original))

        def deshacer():
            delattr(builtins, nombre)
            espacio[nombre] = original
        return deshacer
    return cambiar


def _arange_a_la_mitad(m):
    original = numpy.arange
    numpy.arange = lambda a, b, s: original(a, b, s / 2)
    return lambda: setattr(numpy, "arange", original)


def _con_update(m):
    espacio = vars(m)
    original = espacio["formulaVan"]
    espacio.update({"formulaVan": _menos_uno(original)})
    return lambda: espacio.update({"formulaVan": original})


CAMBIOS = [
    ("formulaVan", _en_globales("formulaVan", _menos_uno)),
    ("funcionTirAproximacion", _en_globales("funcionTirAproximacion", _pasos_a_la_mitad)),
    ("numpy", _en_globales("numpy", _numpy_a_la_mitad)),
    ("numpy.arange", _arange_a_la_mitad),
    ("formulaVan de los builtins", _en_builtins("formulaVan", _menos_uno)),
    ("funcionTirAproximacion de los builtins", _en_builtins("funcionTirAproximacion", _pasos_a_la_mitad)),
    ("formulaVan con una clave str derivada", _en_globales("formulaVan", _menos_uno, Clave)),
    ("formulaVan con update", _con_update),
]
# Sets whose sums are exact, so that every interpreter's sum gives them alike.
SETS_EXACTOS = [([600, 400], 150, 0.02, [10, 5], [10, 5]), ([1500.0, 250.0], 200.0, 0.03, [20.0], [20, 8])]


@pytest.mark.parametrize("nombre, cambiar", CAMBIOS, ids=[c[0] for c in CAMBIOS])
def test_un_reenlace_se_ve_en_la_llamada_siguiente(nombre, cambiar):
    """The module tells at every call whether the names its fast route
    stands in for are still its own (on the free-threaded build from the
    answers its dictionary watcher keeps): after each rebinding the next
    call gives what the reference gives with the same rebinding, and after
    undoing it the first results again."""
    antes = [desenlace(rentabilidadMedidas.tir, a) for a in SETS_EXACTOS]
    salida = {}
    for m in (rentabilidadMedidas, referencia):
        deshacer = cambiar(m)
        try:
            salida[m] = [desenlace(m.tir, a) for a in SETS_EXACTOS]
        finally:
            deshacer()
    assert salida[rentabilidadMedidas] == salida[referencia]
    assert salida[rentabilidadMedidas] != antes
    assert [desenlace(rentabilidadMedidas.tir, a) for a in SETS_EXACTOS] == antes


@pytest.mark.skipif(not hasattr(sys, "_is_gil_enabled"), reason="an interpreter that always has the GIL")
def test_el_gil_sigue_apagado():
    """On the free-threaded interpreter importing the module leaves the GIL
    off (the module declares that it runs without it), with no warning."""
    import sysconfig
    if not sysconfig.get_config_var("Py_GIL_DISABLED"):
        pytest.skip("built with the GIL")
    assert sys._is_gil_enabled() is False
