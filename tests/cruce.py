# -*- coding: utf-8 -*-
"""The same argument sets on every interpreter the module builds for.

``casos(semilla, n)`` makes argument sets for the three functions as Python
source texts, which every interpreter turns into the same objects.  Run as a
program, ``cruce.py CASOS.json`` calls the module installed in the running
interpreter on each set and prints one outcome per set, as JSON: the
result's type name and exact value, or the exception's type name, message
and the module's traceback entries.  tests/test_cruce.py runs it on each
environment and compares.

The texts use only what both Python 2.7 and Python 3 read the same way.
"""
import json
import random
import sys

from oraculo import DEFECTOS, MODULO, PARAMETROS

# Numbers whose arithmetic both interpreters and every NumPy share: exact
# ints and floats, with NumPy float64 rates.
ENTEROS = ["0", "1", "-1", "2", "3", "10", "150", "-2", "1000", "10 ** 20", "True"]
REALES = ["0.0", "-0.0", "0.5", "2.5", "1e308", "-1e308", "5e-324", "float('inf')", "float('nan')"]
TASAS = ["0.05", "0.0", "-1.0", "-1", "0", "1", "0.25", "-0.5", "3.0", "numpy.float64(0.03)",
         "numpy.float64(0.25)", "numpy.float64(-1.0)", "numpy.float64('nan')"]
VIDAS = ["0", "1", "3", "10", "30", "2.5", "0.5", "-2", "40.0", "float('nan')", "float('inf')",
         "numpy.float64(12.0)", "10 ** 20"]
# NumPy scalars whose promotion NumPy 2 changed (NEP 50), and values the
# functions reject.
NUMPY = ["numpy.float32(0.25)", "numpy.int64(5)", "numpy.int32(3)", "numpy.float32(150.0)"]
RAROS = ["None", "'a'", "[1]"]
CLAVES_MALAS = ["'tasa'", "1", "b'x'"]


def _numero(rnd, tasa=False):
    k = rnd.random()
    if k < 0.3:
        return repr(rnd.uniform(-2000.0, 2000.0))
    if k < 0.45:
        return str(rnd.randint(-500, 5000))
    if k < 0.7:
        return rnd.choice(TASAS if tasa else ENTEROS + REALES)
    if k < 0.85:
        return "numpy.float64(%r)" % rnd.uniform(-1.0, 3.0) if tasa else repr(rnd.uniform(0.0, 900.0))
    if k < 0.95:
        return rnd.choice(NUMPY)
    return rnd.choice(RAROS)


def _lista(rnd, elementos):
    texto = "[%s]" % ", ".join(elementos)
    return texto if rnd.random() < 0.8 else "(%s,)" % ", ".join(elementos) if elementos else "()"


def _llamada(rnd, nombres, valores):
    """Positional and keyword texts for the values of ``nombres``: some by
    position, the rest by keyword, sometimes with a key that does not bind."""
    k = rnd.randint(0, len(nombres))
    if rnd.random() < 0.03:
        k = len(nombres) + 1
        valores = valores + ["0"]
    posicionales = valores[:k]
    claves = [(repr(n), v) for n, v in zip(nombres[k:], valores[k:]) if rnd.random() < 0.8]
    r = rnd.random()
    if r < 0.03:
        claves.append((rnd.choice(CLAVES_MALAS), "0"))
    elif r < 0.06 and k:
        claves.append((repr(nombres[0]), "0"))
    rnd.shuffle(claves)
    return posicionales, claves


def _caso(rnd, funcion, valores):
    """One set of ``funcion`` from the texts of ``valores`` by name; every
    other parameter, in binding order, takes its default's text."""
    assert set(valores) <= set(PARAMETROS[funcion]), sorted(set(valores) - set(PARAMETROS[funcion]))
    textos = [valores[n] if n in valores else repr(d) for n, d in zip(PARAMETROS[funcion], DEFECTOS[funcion])]
    return (funcion,) + _llamada(rnd, PARAMETROS[funcion], textos)


def casos(semilla, n):
    """``n`` argument sets of each function: (function name, positional
    texts, [(key text, value text)])."""
    rnd = random.Random(semilla)
    salida = []
    for _ in range(n):
        valores = {"inversionInicial": _numero(rnd), "ahorroEconomicoAnual": _numero(rnd),
                   "tasaIncrementoPrecioEnergia": _numero(rnd, True), "costesMantenimientoAnual": _numero(rnd),
                   "tasaRetornoInversion": _numero(rnd, True), "vidaUtil": rnd.choice(VIDAS + VIDAS + [_numero(rnd)])}
        salida.append(_caso(rnd, "formulaVan", valores))
    for _ in range(n // 4):
        valores = {"inversionInicial": repr(rnd.uniform(0, 5000)),
                   "ahorroEconomicoAnual": rnd.choice([repr(rnd.uniform(0, 900)), str(rnd.randint(0, 900))]),
                   "tasaIncrementoPrecioEnergia": _numero(rnd, True),
                   "costesMantenimientoAnual": rnd.choice(["15", "0", repr(rnd.uniform(0, 40))]),
                   "vidaUtil": rnd.choice(["10", "5", "7.5", "numpy.float64(10)"]),
                   "tasaInicial": rnd.choice(["0.0", "0", "0.5", "numpy.float64(0.1)"]),
                   "tasaFinal": rnd.choice(["1.0", "2", "3.0"]),
                   "step": rnd.choice(["0.1", "0.05", "0.25", "numpy.float64(0.2)"])}
        salida.append(_caso(rnd, "funcionTirAproximacion", valores))
    for _ in range(n // 4):
        k = rnd.randint(0, 3)
        inversiones = [rnd.choice([str(rnd.randint(100, 3000)), repr(rnd.uniform(100, 3000))]) for _ in range(k)]
        vidas = [rnd.choice(["5", "10", "15", "20.0", "25", "0"]) for _ in range(k)]
        costes = [rnd.choice([str(rnd.randint(0, 40)), repr(rnd.uniform(0, 40))]) for _ in range(k)]
        valores = {"arrayInversionInicial": _lista(rnd, inversiones),
                   "ahorroEconomicoAnual": rnd.choice([repr(rnd.uniform(0, 900)), str(rnd.randint(0, 900)), "None"]),
                   "tasaIncrementoPrecioEnergia": rnd.choice(["0.02", "0.0", "numpy.float64(0.03)", "0"]),
                   "arrayCostesMantenimientoAnual": _lista(rnd, costes), "arrayVidaUtil": _lista(rnd, vidas)}
        salida.append(_caso(rnd, "tir", valores))
    return salida


def clase(caso):
    """``exactos`` when every value is an exact int or float, or a NumPy
    float64 rate, and no huge int meets a float64; ``numpy`` otherwise."""
    _f, posicionales, claves = caso
    textos = list(posicionales) + [v for _k, v in claves]
    todo = " ".join(textos)
    if any(x in todo for x in ("float32", "int64", "int32")):
        return "numpy"
    if "float64" in todo and "10 ** 20" in todo:
        return "numpy"
    return "exactos"


# ---------------------------------------------------------------------------
# Outcomes
# ---------------------------------------------------------------------------

def _nombre_tipo(x):
    t = type(x)
    nombre = t.__name__
    if nombre == "long":
        nombre = "int"
    modulo = getattr(t, "__module__", "")
    return nombre if modulo in ("__builtin__", "builtins") else "%s.%s" % (modulo, nombre)


def _valor(x):
    import numpy
    if isinstance(x, tuple):
        return [[_nombre_tipo(e), _valor(e)] for e in x]
    if isinstance(x, (float, numpy.floating)):
        return float.hex(float(x))
    if x is None:
        return None
    return str(int(x)) if isinstance(x, (bool, numpy.integer)) or _nombre_tipo(x) == "int" else repr(x)


def _entradas(tb):
    import traceback
    return [[nombre, linea] for _a, linea, nombre, _t in traceback.extract_tb(tb) if nombre.startswith(MODULO)]


def _clase_propia(tipo):
    """The nearest class of the interpreter's own among the exception's
    classes: NumPy's UFuncTypeError is a TypeError."""
    for t in tipo.__mro__:
        if t.__module__ in ("exceptions", "builtins"):
            return t.__name__
    return tipo.__name__


def desenlace(f, args, kwds):
    """["ok", type name, value] or ["error", the interpreter's exception
    class, message, the module's entries, the exception's own class]."""
    try:
        r = f(*args, **kwds)
    except Exception as e:  # noqa: BLE001 - every failure is an outcome
        return ["error", _clase_propia(type(e)), str(e), _entradas(sys.exc_info()[2]), type(e).__name__]
    return ["ok", _nombre_tipo(r), _valor(r)]


def main(ruta):
    import warnings
    import numpy  # noqa: F401 - the texts name it
    import rentabilidadMedidas
    warnings.simplefilter("ignore")
    with open(ruta) as archivo:
        todos = json.load(archivo)
    entorno = {"numpy": numpy}
    salida = []
    for nombre, posicionales, claves in todos:
        f = getattr(rentabilidadMedidas, nombre)
        args = [eval(t, entorno) for t in posicionales]
        kwds = dict((eval(k, entorno), eval(v, entorno)) for k, v in claves)
        salida.append(desenlace(f, args, kwds))
    sys.stdout.write(json.dumps({"version": "%d.%d" % sys.version_info[:2], "numpy": numpy.__version__,
                                 "desenlaces": salida}))


if __name__ == "__main__":
    main(sys.argv[1])
