# -*- coding: utf-8 -*-
"""Allocation failures.  In the build with the test hooks every object that
the module creates itself goes through one counter, and ``_fallarEn(n)``
makes the nth creation from now fail with MemoryError.  For each function,
each argument set below and each n from 1 until the call no longer reaches
the nth creation, the call must either fail with MemoryError (or with the
error that the untouched call raises) or give the untouched call's result;
it must never crash, return a result with an exception still set, or return
NULL without one, and on the debug interpreter the whole sweep must leave
the total reference count where it was.  A MemoryError keeps the traceback
entries that memory allowed: an unbroken chain of the module's functions,
each at the line of its call of the next.

Module initialisation gets the same sweep, with ``RM_FALLO_INIT=n``.

Each sweep runs in a child interpreter, so that a crash fails the test
instead of ending the run.  ``nulo.observar`` (tests/extension_prueba)
calls each function's entry point directly and tells what it returned."""
import json
import sys
import traceback

import numpy
import pytest

import variantes
from compat import PY3, exc_clear
from oraculo import ARCHIVO, DEPURACION, FUNCIONES, MODULO, PARAMETROS, clave

INIT = "init " + MODULO

# ---------------------------------------------------------------------------
# Argument sets: (name, factory of (args, kwds), the untouched call's
# exception or None).  A factory, so that one-shot iterators come new for
# every call.

CASOS = {
    "formulaVan": [
        ("floats", lambda: ((150.0, 100.0, 0.0, 10.0, 0.25, 3.0), {}), None),
        ("ints", lambda: ((150, 100, 0, 10, 1, 3), {}), None),
        ("float64 rate, by keyword", lambda: ((), dict(inversionInicial=1400.0, ahorroEconomicoAnual=150,
                                                       tasaIncrementoPrecioEnergia=0.02,
                                                       costesMantenimientoAnual=15,
                                                       tasaRetornoInversion=numpy.float64(0.013),
                                                       vidaUtil=10)), None),
        ("no arguments", lambda: ((), {}), None),
        ("rate -1: division by zero at 32", lambda: ((100, 50, 0, 1, -1, 3), {}), "ZeroDivisionError"),
        ("life None: TypeError at 31", lambda: ((), {"vidaUtil": None}), "TypeError"),
        ("life NaN: ValueError at 31", lambda: ((), {"vidaUtil": float("nan")}), "ValueError"),
        ("unexpected keyword at 10", lambda: ((1.0,), {"tasa": 1}), "TypeError"),
    ],
    "funcionTirAproximacion": [
        ("bracket", lambda: ((1400.0, 150, 0.02, 15, 10, 0.0, 200.0, 0.1), {}), None),
        ("no arguments: ten rates, no bracket", lambda: ((), {}), None),
        ("empty range", lambda: ((), {"tasaInicial": 1.0, "tasaFinal": 0.0}), None),
        ("negative at the first rate", lambda: ((1e6,), {}), None),
        ("ints and a short life", lambda: ((500, 100, 0, 10, 3, 0, 2, 0.25), {}), None),
        ("formulaVan fails: TypeError at 31 and 53", lambda: ((), {"vidaUtil": None}), "TypeError"),
        ("step 0: arange fails at 52", lambda: ((), {"step": 0.0}), "ZeroDivisionError"),
    ],
    "tir": [
        ("worked example", lambda: (([600, 400], 150, 0.02, [10, 5], [10, 5]), {}), None),
        ("tuples and an iterator", lambda: ((iter([600, 400]), 150, 0.02, (10, 5), (10, 5)), {}), None),
        ("no rate: None after two passes", lambda: (([1], 0, 0.0, [0], [1]), {}), None),
        ("no arguments: max() at 90", lambda: ((), {}), "ValueError"),
        ("life 0: division by zero at 93", lambda: (([100], 50, 0.0, [1], [0]), {}), "ZeroDivisionError"),
        ("cost None: sum() at 96", lambda: (([600, 400], 150, 0.02, [10, None], [10, 5]), {}), "TypeError"),
    ],
}

# Where one of the module's functions calls another: (caller, line) -> callee.
LLAMADAS = {
    ("tir", 98): "funcionTirAproximacion",
    ("tir", 108): "funcionTirAproximacion",
    ("tir", 122): "funcionTirAproximacion",
    ("tir", 131): "formulaVan",
    ("tir", 138): "formulaVan",
    ("funcionTirAproximacion", 53): "formulaVan",
}
# The statements at which each function creates objects of its own: the
# argument tuples of range, numpy.arange, max, zip and sum, the keyword
# dictionaries of its calls, the bracket, the value of formulaVan when
# its double-precision or int route makes it (line 34), and tir's investment
# over the longest life when its totals are made without max, zip and sum
# (line 93).  A route that comes to make objects at another statement adds
# it here.
CREACIONES = {
    "formulaVan": {31, 34},
    "funcionTirAproximacion": {52, 53, 65},
    "tir": {90, 92, 93, 96, 98, 108, 122, 131, 138, 145},
}

# Far more creations than any argument set makes: a sweep that gets here
# never ends by itself.
TOPE = 5000


# ---------------------------------------------------------------------------
# The child's side.

def _desenlace(f, args, kwds):
    """What one direct call of the entry point gave, as plain data."""
    import nulo
    r = nulo.observar(f, args, kwds)
    if r[0] == "resultado":
        return {"tipo": "ok", "clave": repr(clave(r[1]))}
    if r[0] == "excepcion":
        _tipo, valor, tb = r[1:]
        marcos = traceback.extract_tb(tb) if tb is not None else []
        return {"tipo": "error", "clase": type(valor).__name__, "mensaje": str(valor),
                "marcos": [[a, l, n] for a, l, n, _texto in marcos]}
    if r[0] == "resultado con excepcion":
        return {"tipo": r[0], "clave": repr(clave(r[1])), "clase": r[2].__name__, "mensaje": str(r[3])}
    return {"tipo": r[0]}


def _barrer(m, f, fabrica, progreso=None):
    """One sweep: for n = 1, 2, ... the nth creation fails, until a call
    makes fewer than n creations.  The list of (n, outcome, reached)."""
    salida = []
    for n in range(1, TOPE + 1):
        args, kwds = fabrica()
        if progreso:
            progreso(n)
        m._fallarEn(n)
        d = _desenlace(f, args, kwds)
        alcanzado = m._fallarEn(0) >= n
        salida.append((n, d, alcanzado))
        if not alcanzado:
            break
    exc_clear()
    return salida


def _referencias(m, f, fabrica, rondas=3):
    """Growth of the total reference count over each of ``rondas`` sweeps,
    after one sweep that fills the caches (the code objects of the traceback
    entries among them)."""
    import gc
    _barrer(m, f, fabrica)
    # Filled in place, so that the measurement's own objects are the same in
    # every round but the first.
    deltas = [0] * rondas
    for k in range(rondas):
        gc.collect()
        antes = sys.gettotalrefcount()
        _barrer(m, f, fabrica)
        gc.collect()
        deltas[k] = sys.gettotalrefcount() - antes
    return deltas


def barrido_hijo(funcion):
    """Runs every sweep of ``funcion`` and prints one JSON line per argument
    set and route setting (run in the child)."""
    import rentabilidadMedidas as m
    assert hasattr(m, "_fallarEn"), m.__file__
    f = getattr(m, funcion)
    # Both the fast routes and the generic ones, when the build can switch.
    rutas = [True, False] if hasattr(m, "_rutasRapidas") else [None]
    for ruta in rutas:
        if ruta is not None:
            m._rutasRapidas(ruta)
        for nombre, fabrica, _esperado in CASOS[funcion]:
            def progreso(n):
                sys.stderr.write("sweep %s / %s / fast routes %s / n=%d\n" % (funcion, nombre, ruta, n))
            m._fallarEn(0)
            intacto = _desenlace(f, *fabrica())
            creaciones = m._fallarEn(0)
            intacto2 = _desenlace(f, *fabrica())
            m._fallarEn(0)
            pruebas = _barrer(m, f, fabrica, progreso)
            deltas = _referencias(m, f, fabrica) if DEPURACION else None
            print(json.dumps({"caso": nombre, "rutas": ruta, "intacto": intacto, "intacto2": intacto2,
                              "creaciones": creaciones, "pruebas": pruebas, "deltas": deltas}))
            sys.stdout.flush()


# ---------------------------------------------------------------------------
# The parent's side.

def entradas_modulo(marcos):
    """The module's entries among traceback frames, as (function, line),
    outermost first; every frame must be one of the module's."""
    salida = []
    for archivo, linea, nombre in marcos:
        assert archivo == ARCHIVO and nombre.startswith(MODULO + "."), (archivo, linea, nombre)
        salida.append((nombre[len(MODULO) + 1:], linea))
    return salida


def comprobar_cadena(funcion, entradas):
    """A MemoryError's entries: empty (the outermost entry could not be
    made), or an unbroken chain from ``funcion`` down, each entry at a call
    of the next, the innermost at a statement that creates objects (a call
    whose callee's own entry could not be made among them)."""
    if not entradas:
        return
    assert entradas[0][0] == funcion, entradas
    for (de, linea), (a, _l) in zip(entradas, entradas[1:]):
        assert LLAMADAS.get((de, linea)) == a, entradas
    ultima, linea = entradas[-1]
    assert linea in CREACIONES[ultima], ("a MemoryError at a statement that creates nothing", entradas)


def sin_marcos(d):
    return dict((k, v) for k, v in d.items() if k != "marcos")


@pytest.fixture(scope="module")
def extension():
    return variantes.extension_prueba()


def barrer(funcion, extension):
    rc, out, err = variantes.ejecutar(
        "pruebas", "import test_memoria; test_memoria.barrido_hijo(%r)" % funcion,
        env={"OPENBLAS_NUM_THREADS": "1"}, rutas=[extension])
    cola = "\n".join(err.splitlines()[-20:])
    assert rc == 0, "the child ended with status %d; last lines of its stderr:\n%s" % (rc, cola)
    return [json.loads(linea) for linea in out.splitlines() if linea.startswith("{")]


@pytest.mark.parametrize("funcion", sorted(CASOS))
def test_cada_creacion_que_falla(funcion, extension):
    informes = barrer(funcion, extension)
    esperados = dict((nombre, esperado) for nombre, _f, esperado in CASOS[funcion])
    assert sorted(set(i["caso"] for i in informes)) == sorted(esperados)
    casos = 0
    for informe in informes:
        donde = "%s, %s, fast routes %s" % (funcion, informe["caso"], informe["rutas"])
        intacto = informe["intacto"]
        # The untouched call is repeatable and takes the path its case names.
        assert sin_marcos(intacto) == sin_marcos(informe["intacto2"]), donde
        if esperados[informe["caso"]] is None:
            assert intacto["tipo"] == "ok", (donde, intacto)
        else:
            assert (intacto["tipo"], intacto["clase"]) == ("error", esperados[informe["caso"]]), (donde, intacto)
            entradas_modulo(intacto["marcos"])
        pruebas = informe["pruebas"]
        assert len(pruebas) < TOPE, donde
        # The last n is past every creation: the untouched outcome.
        n, ultimo, alcanzado = pruebas[-1]
        assert not alcanzado and ultimo == intacto, (donde, n, ultimo)
        for n, d, alcanzado in pruebas[:-1]:
            casos += 1
            assert alcanzado, (donde, n)
            assert d["tipo"] in ("ok", "error"), (donde, n, d)
            if d == intacto:
                continue
            assert d["tipo"] == "error" and d["clase"] == "MemoryError", (donde, n, d, intacto)
            comprobar_cadena(funcion, entradas_modulo(d["marcos"]))
        if informe["deltas"] is not None:
            # A reference kept by any failure point would grow every sweep, one
            # dropped twice would shrink it.
            assert informe["deltas"][1:] == [0] * (len(informe["deltas"]) - 1), (donde, informe["deltas"])
    assert casos > 0
    sys.stderr.write("%s: %d allocation-failure cases\n" % (funcion, casos))


# ---------------------------------------------------------------------------
# Module initialisation.  The creations of the import in their order, as
# (count, line of the step's traceback entry), None before the module exists.
# Python 3 signs each function's docstring with its text signature just
# before it binds the function: one creation more at the function's line.

FIRMA = 1 if PY3 else 0
# The name strings: the module's own (numpy, __test__, the five builtins,
# arange and the module's qualified name), then every function's and every
# parameter's name, each text once.
NOMBRES = 9 + len(set(FUNCIONES).union(*PARAMETROS.values()))

CREACIONES_INIT = [
    (2, None),  # the empty tuple and the empty byte string
    (NOMBRES, 1),
    (9, 1),     # seven floats, two ints
    (1, 67),    # the pair (None, None)
    (3, 7),     # the from-list, the locals and the level -1 of the NumPy import
    (FIRMA, 10),  # formulaVan's docstring with its text signature
    (1, 10),    # formulaVan
    (FIRMA, 38),
    (1, 38),    # funcionTirAproximacion
    (1, 77),    # the default lists of tir, one per list parameter
    (1, 80),
    (1, 81),
    (FIRMA, 77),
    (1, 77),    # tir
    (1, 1),     # __test__
]

# The child imports NumPy once, then forks one process per n, which imports
# the module with the nth creation failing and prints what happened.
CODIGO_INIT = r"""
import json, os, sys, traceback
import numpy
resultados = []
n = 0
while True:
    n += 1
    lectura, escritura = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(lectura)
        os.environ["RM_FALLO_INIT"] = str(n)
        try:
            import rentabilidadMedidas as m
        except BaseException as e:
            marcos = traceback.extract_tb(sys.exc_info()[2])
            r = {"importado": False, "clase": type(e).__name__, "mensaje": str(e),
                 "marcos": [[a, l, f] for a, l, f, _ in marcos if f.startswith("init ")]}
        else:
            r = {"importado": True, "atributos": sorted(k for k in vars(m) if not k.startswith("_")),
                 "pendientes": m._fallarEn(0)}
        os.write(escritura, json.dumps(r).encode("utf-8"))
        os._exit(0)
    os.close(escritura)
    texto = b""
    while True:
        trozo = os.read(lectura, 65536)
        if not trozo:
            break
        texto += trozo
    os.close(lectura)
    _, estado = os.waitpid(pid, 0)
    r = json.loads(texto) if texto else {}
    r.update(n=n, estado=estado)
    resultados.append(r)
    if estado != 0 or r.get("importado") or n > 1000:
        break
print(json.dumps(resultados))
"""


def test_cada_creacion_de_la_importacion_que_falla():
    rc, out, err = variantes.ejecutar("pruebas", CODIGO_INIT, env={"OPENBLAS_NUM_THREADS": "1"})
    assert rc == 0, err
    resultados = json.loads(out.splitlines()[-1])
    for r in resultados:
        assert r["estado"] == 0, ("the import crashed", r)
    esperadas = [linea for cuantas, linea in CREACIONES_INIT for _ in range(cuantas)]
    fallidas, ultima = resultados[:-1], resultados[-1]
    assert ultima["importado"] and ultima["n"] == len(esperadas) + 1, ultima
    assert ultima["atributos"] == ["formulaVan", "funcionTirAproximacion", "numpy", "tir"]
    assert ultima["pendientes"] == 0
    for r, linea in zip(fallidas, esperadas):
        assert not r["importado"] and (r["clase"], r["mensaje"]) == ("MemoryError", ""), r
        entradas = [(f, l) for a, l, f in r["marcos"]]
        assert all(a == ARCHIVO for a, _l, _f in r["marcos"]), r
        assert entradas == ([] if linea is None else [(INIT, linea)]), (r, linea)
    sys.stderr.write("module initialisation: %d allocation-failure cases\n" % len(fallidas))
