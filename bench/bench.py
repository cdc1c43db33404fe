# -*- coding: utf-8 -*-
"""Benchmark of rentabilidadMedidas against its pure-Python reference, run by
the interpreter of the environment measured (``bash scripts/bench.sh`` runs
it on Python 2.7 and 3.11).  What it times, how, the table, the targets and
the options: bench/README.md.
"""
from __future__ import print_function

import argparse
import json
import math
import multiprocessing
import os
import platform
import sys
import time
import timeit

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCIA = os.path.join(RAIZ, "tests", "referencia.py")
# Where scripts/bench.sh builds the native bound for this environment's
# interpreter: build/bench/venv27/, build/bench/venv311/, ...
COTA = os.path.join(RAIZ, "build", "bench", os.path.basename(sys.prefix).lstrip("."))

TANDA = 0.3  # seconds per timed batch
REPETICIONES = 9  # timed batches per implementation and case



# --------------------------------------------------------------------------
# Timing


# Objects that the timers' setup code takes into locals of timeit's inner
# function, so that the timed statement reads them as fast locals.
_ESPACIO = {}


def temporizador(funcion, args=(), kwds=None):
    """A timeit.Timer whose statement is the call written out, positional
    arguments as names and keywords in keyword syntax, as a caller's code
    would make it (no star-arguments, no wrapper function)."""
    clave = len(_ESPACIO)
    kwds = sorted((kwds or {}).items())
    _ESPACIO[clave] = (funcion,) + tuple(args) + tuple(v for _k, v in kwds)
    nombres = ["a%d" % k for k in range(len(args))]
    palabras = ["k%d" % k for k in range(len(kwds))]
    setup = "import sys; _e = sys.modules[%r]._ESPACIO[%d]; %s = _e" % (
        __name__, clave, ", ".join(["_f"] + nombres + palabras) + ",")
    stmt = "_f(%s)" % ", ".join(nombres + ["%s=%s" % (k, p) for (k, _v), p in zip(kwds, palabras)])
    return timeit.Timer(stmt, setup)


def calibrar(timer, tanda):
    """The number of calls that makes one batch last about ``tanda`` seconds."""
    n = 1
    while True:
        t = timer.timeit(n)
        if t >= 0.05:
            break
        n *= 10 if t < 0.005 else 2
    return max(1, int(math.ceil(n * tanda / t)))


def mediana(valores):
    orden = sorted(valores)
    mitad = len(orden) // 2
    if len(orden) % 2:
        return orden[mitad]
    return (orden[mitad - 1] + orden[mitad]) / 2.0


def medir(timers, repeticiones, tanda):
    """Time per call (median over the batches) of each timer; the batches of
    the implementations alternate, so a drift of the machine's speed falls
    on all of them alike."""
    numeros = [calibrar(t, tanda) for t in timers]
    tiempos = [[] for _ in timers]
    for _ in range(repeticiones):
        for t, n, lista in zip(timers, numeros, tiempos):
            lista.append(t.timeit(n) / n)
    return [mediana(lista) for lista in tiempos], numeros


# --------------------------------------------------------------------------
# Results


def oraculo():
    """The tests' oracle (tests/oraculo.py): the outcome of a call as the
    tests compare it, and the reference's parameters."""
    if os.path.join(RAIZ, "tests") not in sys.path:
        sys.path.insert(0, os.path.join(RAIZ, "tests"))
    import oraculo as o
    return o


def evaluaciones(referencia, funcion, args, kwds):
    """How many times the reference evaluates formulaVan for one call of
    ``funcion`` (the reference reaches it through its globals)."""
    original = referencia.formulaVan
    cuenta = [0]

    def contada(*a, **k):
        cuenta[0] += 1
        return original(*a, **k)

    referencia.formulaVan = contada
    try:
        funcion(*args, **(kwds or {}))
    finally:
        referencia.formulaVan = original
    return cuenta[0]


# --------------------------------------------------------------------------
# Cases


class Caso(object):
    """One benchmark case: the function's name and its arguments.  ``cota``
    times the native bound of the function beside it (the float loop of
    formulaVan, or tir's algorithm on doubles); ``suelo`` the empty native
    function called the same way (the interpreter's cost of the call).
    ``mezcla``, a list of argument tuples, makes the case a call on each of
    them in turn, and its figures the time per call."""

    def __init__(self, clave, titulo, funcion, args=(), kwds=None, cota=False, suelo=False, mezcla=None):
        self.clave = clave
        self.titulo = titulo
        self.funcion = funcion
        self.args = tuple(args)
        self.kwds = kwds
        self.cota = cota
        self.suelo = suelo
        self.mezcla = mezcla


def mezcla_realista(semilla=20261223, n=40):
    """``n`` seeded sets of 1 to 6 measures with lives of 5 to 40 years, each
    saving chosen so that the set's TIR is a rate between 0 % and 40 %."""
    import random
    rng = random.Random(semilla)

    # From random() alone, truncated to cents: the same sets on 2.7 and 3.
    def entero(desde, hasta):
        return desde + int(rng.random() * (hasta - desde + 1))

    def cifra(desde, hasta, decimales=2):
        return int((desde + rng.random() * (hasta - desde)) * 10 ** decimales) / float(10 ** decimales)

    conjuntos = []
    for _ in range(n):
        k = entero(1, 6)
        inversiones = [cifra(100, 10000) for _ in range(k)]
        vidas = [entero(5, 40) for _ in range(k)]
        costes = [cifra(0, 100) for _ in range(k)]
        energia = cifra(0, 0.08, 4)
        tasa = 0.4 * rng.random()
        vida = max(vidas)
        inversion = sum(i * vida / float(v) for i, v in zip(inversiones, vidas))
        descontado = sum((1 + energia) ** i / (1 + tasa) ** i for i in range(1, vida + 1))
        ahorro = int((inversion + sum(costes) * vida) / descontado * 100) / 100.0
        conjuntos.append((inversiones, ahorro, energia, costes, vidas))
    return conjuntos


def temporizador_mezcla(funcion, mezcla):
    """A timeit.Timer of one call on each argument tuple of ``mezcla``."""
    clave = len(_ESPACIO)
    _ESPACIO[clave] = (funcion, mezcla)
    setup = "import sys; _f, _m = sys.modules[%r]._ESPACIO[%d]" % (__name__, clave)
    return timeit.Timer("for _a in _m: _f(*_a)", setup)


def casos(numpy):
    flotantes10 = (1000.0, 150.0, 0.02, 10.0, 0.05, 10.0)
    flotantes30 = (1000.0, 150.0, 0.02, 10.0, 0.05, 30.0)
    tasa64 = (1000.0, 150.0, 0.02, 10.0, numpy.float64(0.05), 30.0)
    enteros = (1000, 150, 1, 10, 2, 30)
    vidaCero = (1000.0, 150.0, 0.02, 10.0, 0.05, 0.0)
    # The rate is above 1 here, so both searches walk their whole range and
    # evaluate every rate: 10 for the default range, 100 for the step 0.01.
    busqueda = (100.0, 150.0, 0.02, 0.0, 10.0)
    return [
        Caso("formulaVan_float_v10", "formulaVan floats, vidaUtil 10", "formulaVan", flotantes10, cota=True),
        Caso("formulaVan_float_v30", "formulaVan floats, vidaUtil 30", "formulaVan", flotantes30, cota=True),
        Caso("formulaVan_float64_rate_v30", "formulaVan float64 rate, vidaUtil 30", "formulaVan", tasa64,
             cota=True),
        Caso("formulaVan_int_v30", "formulaVan ints, vidaUtil 30", "formulaVan", enteros),
        Caso("funcionTirAproximacion_default", "funcionTirAproximacion default range", "funcionTirAproximacion",
             busqueda),
        Caso("funcionTirAproximacion_100", "funcionTirAproximacion 100 rates", "funcionTirAproximacion",
             busqueda + (0.0, 1.0, 0.01)),
        Caso("tir_worked_example", "tir worked example", "tir", ([600, 400], 150, 0.02, [10, 5], [10, 5]),
             cota=True),
        Caso("tir_realistic_mix", "tir realistic sets (40, per call)", "tir", cota=True,
             mezcla=mezcla_realista()),
        # Saving far above the investment: the rate is about 149.4, so the
        # first pass walks about 1500 rates.
        Caso("tir_high_rate", "tir rate near 150", "tir", ([600, 400], 227000, 0.02, [10, 5], [10, 5]),
             cota=True),
        Caso("binding_keywords", "binding: 6 keywords, vidaUtil 0", "formulaVan",
             kwds=dict(zip(oraculo().PARAMETROS["formulaVan"], vidaCero)), suelo=True),
        Caso("binding_positional", "binding: 6 positional, vidaUtil 0", "formulaVan", vidaCero, suelo=True),
    ]


# --------------------------------------------------------------------------
# The tight limit

# The goals against the tight limit, module / cotaTir.tirAjustada, each
# measured in one run.
LIMITE_EJEMPLO = 1.20
LIMITE_MEZCLA = 1.05
# The near-empty call on 3.12 and 3.13 against 3.11's (scripts/bench.sh
# compares them when it has run 3.11 too).
LIMITE_VACIA = 1.3
VACIA = (150, 100, 0, 10, 1, 0)
EJEMPLO = ([600, 400], 150, 0.02, [10, 5], [10, 5])
CONJUNTOS_MEZCLA = 300


def medir_limite(modulo, cotaTir, repeticiones, tanda):
    """The module against the tight limit, in one run: tir on the worked
    example and on the realistic mix of 300 sets, each against
    cotaTir.tirAjustada (the same results, to the bit, are checked first),
    and the time of the near-empty call formulaVan(150, 100, 0, 10, 1, 0).
    Returns the figures and the goals against the tight limit."""
    mezcla = mezcla_realista(n=CONJUNTOS_MEZCLA)
    for juego in [EJEMPLO] + mezcla:
        if float.hex(float(modulo.tir(*juego))) != float.hex(cotaTir.tirAjustada(*juego)):
            raise SystemExit("the tight limit gives another value than the module for %r" % (juego,))
    timers = [
        temporizador(modulo.tir, EJEMPLO), temporizador(cotaTir.tirAjustada, EJEMPLO),
        temporizador_mezcla(modulo.tir, mezcla), temporizador_mezcla(cotaTir.tirAjustada, mezcla),
        temporizador(modulo.formulaVan, VACIA),
    ]
    medidos, _numeros = medir(timers, repeticiones, tanda)
    datos = {
        "worked_example_s": medidos[0], "worked_example_tight_s": medidos[1],
        "worked_example_ratio": medidos[0] / medidos[1],
        "mix_sets": len(mezcla),
        "mix_s": medidos[2] / len(mezcla), "mix_tight_s": medidos[3] / len(mezcla),
        "mix_ratio": medidos[2] / medidos[3],
        "near_empty_s": medidos[4],
    }
    metas = [
        ("tir worked example: module / tight limit", datos["worked_example_ratio"], "<=", LIMITE_EJEMPLO),
        ("tir realistic mix (%d sets): module / tight limit" % len(mezcla), datos["mix_ratio"], "<=",
         LIMITE_MEZCLA),
    ]
    datos["goals"] = [{"target": n, "value": v, "limit": l, "sense": s, "met": v <= l} for n, v, s, l in metas]
    return datos


def imprimir_limite(d):
    print("tight limit (cotaTir.tirAjustada: tir's algorithm on doubles, each grown saving and value "
          "computed once):")
    print("  tir worked example        module %10s  tight %10s  module/tight %s" % (
        tiempo(d["worked_example_s"]), tiempo(d["worked_example_tight_s"]), veces(d["worked_example_ratio"])))
    print("  tir realistic mix (%3d)   module %10s  tight %10s  module/tight %s  (per call)" % (
        d["mix_sets"], tiempo(d["mix_s"]), tiempo(d["mix_tight_s"]), veces(d["mix_ratio"])))
    print("  near-empty call formulaVan%r: %s" % (VACIA, tiempo(d["near_empty_s"])))
    for o in d["goals"]:
        print("  %-62s %8s (%s %.2f)  %s" % (o["target"], veces(o["value"]), o["sense"], o["limit"],
                                             "met" if o["met"] else "NOT MET"))


def resumir(rutas):
    """The summary of the tight-limit figures that runs on several
    interpreters wrote (``limite.json`` beside each one's bound): one row per
    interpreter, the near-empty call against 3.11's, and each goal not met.
    Returns whether every goal was met."""
    filas = []
    for ruta in rutas:
        with open(ruta) as f:
            d = json.load(f)
        filas.append((os.path.basename(os.path.dirname(ruta)), d["machine"]["python"], d["limit"]))
    base = [l["near_empty_s"] for _e, v, l in filas if v.startswith("3.11.")]
    print("module / tight limit, per interpreter (each row from one run):")
    print("  %-12s %-8s %14s %14s %12s %12s" % ("environment", "Python", "worked example", "mix (%d)" % (
        filas[0][2]["mix_sets"] if filas else CONJUNTOS_MEZCLA), "near-empty", "vs 3.11"))
    no_cumplidas = []
    for entorno, version, l in filas:
        relativa = l["near_empty_s"] / base[0] if base else None
        print("  %-12s %-8s %14s %14s %12s %12s" % (entorno, version, veces(l["worked_example_ratio"]),
                                                    veces(l["mix_ratio"]), tiempo(l["near_empty_s"]),
                                                    veces(relativa)))
        for o in l["goals"]:
            if not o["met"]:
                no_cumplidas.append("%s (%s): %s %s, goal %s %.2f" % (entorno, version, o["target"],
                                                                     veces(o["value"]), o["sense"], o["limit"]))
        if relativa is not None and version[:4] in ("3.12", "3.13") and relativa > LIMITE_VACIA:
            no_cumplidas.append("%s (%s): near-empty call %s against 3.11's, goal <= %.2f" % (
                entorno, version, veces(relativa), LIMITE_VACIA))
    for linea in no_cumplidas:
        print("NOT MET: " + linea)
    if not no_cumplidas:
        print("every goal against the tight limit met")
    return not no_cumplidas


def comprobar_tasa_alta(referencia, caso):
    """Checks that the high-rate set is what its case says: the reference's
    rate is near 150, the net present value is about zero there, and the
    first pass walks about 1500 rates."""
    inversiones, ahorro, incremento, costes, vidas = caso.args
    tasa = referencia.tir(*caso.args)
    vida = max(vidas)
    inversion = sum(i * vida / float(v) for i, v in zip(inversiones, vidas))
    van = referencia.formulaVan(inversion, ahorro, incremento, sum(costes), tasa, vida)
    primera = evaluaciones(referencia, referencia.funcionTirAproximacion,
                           (inversion, ahorro, incremento, sum(costes), vida, 0.0, 200.0, 0.1), None)
    problemas = []
    if not 140.0 <= tasa <= 160.0:
        problemas.append("rate %r is not near 150" % tasa)
    if not abs(van) <= 1e-6 * inversion:
        problemas.append("net present value %r at the rate is not about zero" % van)
    if not 1400 <= primera <= 1600:
        problemas.append("first pass walks %d rates" % primera)
    return tasa, van, primera, problemas


# --------------------------------------------------------------------------
# Machine


def maquina(modulo, numpy):
    modelo = "unknown"
    nucleos = None
    try:
        with open("/proc/cpuinfo") as f:
            for linea in f:
                nombre, _sep, valor = linea.partition(":")
                nombre = nombre.strip()
                if nombre == "model name" and modelo == "unknown":
                    modelo = valor.strip()
                elif nombre == "cpu cores" and nucleos is None:
                    nucleos = int(valor)
    except (IOError, ValueError):
        pass
    datos = {
        "cpu": modelo,
        "cores": nucleos,
        "logical_cpus": multiprocessing.cpu_count(),
        "python": platform.python_version(),
        "python_executable": sys.executable,
        "debug_interpreter": hasattr(sys, "gettotalrefcount"),
        "numpy": numpy.__version__,
        "module": modulo.__file__,
        "OPENBLAS_CORETYPE": os.environ.get("OPENBLAS_CORETYPE"),
    }
    return datos


def linea_maquina(d):
    texto = "machine: %s, %s cores (%d logical CPUs); Python %s%s; NumPy %s" % (
        d["cpu"], d["cores"] if d["cores"] is not None else "?", d["logical_cpus"], d["python"],
        " (debug)" if d["debug_interpreter"] else "", d["numpy"])
    if d["OPENBLAS_CORETYPE"] is not None:
        texto += "; OPENBLAS_CORETYPE=%s" % d["OPENBLAS_CORETYPE"]
    return texto + "\nmodule: %s" % d["module"]


# --------------------------------------------------------------------------
# Report


def tiempo(s):
    if s is None:
        return "-"
    for unidad, escala in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if s >= escala:
            return "%.3g %s" % (s / escala, unidad)
    return "%.3g ns" % (s / 1e-9)


def veces(x):
    return "-" if x is None else "%.2fx" % x


def texto_resultado(fila):
    textos = []
    if not fila["same_result"]:
        textos.append("DIFFERS FROM REFERENCE")
    if fila["native_same_value"] is False:
        textos.append("DIFFERS FROM NATIVE")
    return ", ".join(textos) or "same"


def objetivos(filas):
    por_clave = dict((f["case"], f) for f in filas)
    v30 = por_clave["formulaVan_float_v30"]
    lista = [
        ("formulaVan floats vidaUtil 30: >= 5x faster than reference", v30["ratio"], ">=", 5.0),
        ("formulaVan floats vidaUtil 30: within 1.3x of native bound", v30["module_to_native"], "<=", 1.3),
        ("tir worked example: >= 8x faster than reference", por_clave["tir_worked_example"]["ratio"], ">=", 8.0),
        ("tir rate near 150: >= 8x faster than reference", por_clave["tir_high_rate"]["ratio"], ">=", 8.0),
        ("tir worked example: within 1.0x of native bound", por_clave["tir_worked_example"]["module_to_native"],
         "<=", 1.0),
        ("tir realistic sets: within 0.75x of native bound", por_clave["tir_realistic_mix"]["module_to_native"],
         "<=", 0.75),
        ("no case slower than reference (lowest ratio)", min(f["ratio"] for f in filas), ">=", 1.0),
    ]
    salida = []
    for nombre, valor, sentido, limite in lista:
        cumple = valor >= limite if sentido == ">=" else valor <= limite
        salida.append({"target": nombre, "value": valor, "limit": limite, "sense": sentido, "met": cumple})
    return salida


def imprimir(datos):
    print(linea_maquina(datos["machine"]))
    print("timing: per call, median of %d batch(es) of about %.2f s per implementation; "
          "ref/mod = reference / module, mod/nat = module / native" % (datos["repeats"], datos["batch_seconds"]))
    print()
    cabecera = "%-40s %10s %10s %8s %10s %8s %6s  %s" % (
        "case", "module", "reference", "ref/mod", "native", "mod/nat", "evals", "result")
    print(cabecera)
    print("-" * len(cabecera))
    for f in datos["cases"]:
        print("%-40s %10s %10s %8s %10s %8s %6s  %s" % (
            f["title"], tiempo(f["module_s"]), tiempo(f["reference_s"]), veces(f["ratio"]),
            tiempo(f["native_s"]), veces(f["module_to_native"]),
            f["evaluations"] if f["evaluations"] else "-", texto_resultado(f)))
    extra = datos["notes"]
    print()
    for nota in extra:
        print(nota)
    print()
    print("targets:")
    for o in datos["targets"]:
        print("  %-62s %8s (%s %.2f)  %s" % (o["target"], veces(o["value"]), o["sense"], o["limit"],
                                             "met" if o["met"] else "NOT MET"))
    print()
    imprimir_limite(datos["limit"])
    print()
    print("bench took %.0f s" % datos["seconds"])


# --------------------------------------------------------------------------


def cargar_referencia():
    """The pure-Python reference, loaded from its file under a name of its
    own."""
    from compat import cargar_fuente
    return cargar_fuente("referencia_rentabilidadMedidas", REFERENCIA)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Times rentabilidadMedidas against its pure-Python reference.")
    parser.add_argument("--json", metavar="FILE", help="also write the figures to FILE as JSON")
    parser.add_argument("--check", action="store_true", help="exit with status 1 when a target is not met")
    parser.add_argument("--repeats", type=int, default=REPETICIONES, help="timed batches per implementation")
    parser.add_argument("--batch", type=float, default=TANDA, help="seconds per timed batch")
    parser.add_argument("--cota", default=COTA, help="folder that holds the built cotaVan module")
    parser.add_argument("--limite", action="store_true",
                        help="time only the module against the tight limit and the near-empty call")
    parser.add_argument("--resumen", nargs="+", metavar="LIMITE_JSON",
                        help="print the summary of the limite.json files of several runs, and nothing else")
    opciones = parser.parse_args(argv)
    if opciones.resumen:
        return 0 if resumir(opciones.resumen) or not opciones.check else 1

    inicio = time.time()
    import numpy
    import rentabilidadMedidas as modulo
    desenlace = oraculo().desenlace  # puts tests/ on the path, where the reference imports compat
    referencia = cargar_referencia()
    sys.path.insert(0, opciones.cota)
    try:
        import cotaTir
        import cotaVan
    except ImportError:
        sys.exit("cotaVan or cotaTir is not built in %s: run bash scripts/bench.sh" % opciones.cota)
    cotas = {"formulaVan": cotaVan.van, "tir": cotaTir.tir}
    # The tight limit first: the figures, kept beside the bound for the
    # summary of scripts/bench.sh.
    limite = medir_limite(modulo, cotaTir, opciones.repeats, opciones.batch)
    try:
        with open(os.path.join(opciones.cota, "limite.json"), "w") as f:
            json.dump({"machine": maquina(modulo, numpy), "limit": limite}, f, indent=2, sort_keys=True,
                      separators=(",", ": "))
            f.write("\n")
    except (IOError, OSError):
        pass
    if opciones.limite:
        limite["seconds"] = time.time() - inicio
        print(linea_maquina(maquina(modulo, numpy)))
        imprimir_limite(limite)
        if opciones.json:
            with open(opciones.json, "w") as f:
                json.dump({"machine": maquina(modulo, numpy), "limit": limite}, f, indent=2, sort_keys=True,
                          separators=(",", ": "))
                f.write("\n")
        return 1 if opciones.check and not all(o["met"] for o in limite["goals"]) else 0
    filas = []
    notas = []
    diferencias = False
    for caso in casos(numpy):
        f_mod = getattr(modulo, caso.funcion)
        f_ref = getattr(referencia, caso.funcion)
        juegos = caso.mezcla or [caso.args]
        igual = all(desenlace(f_mod, a, caso.kwds) == desenlace(f_ref, a, caso.kwds) for a in juegos)
        if caso.mezcla:
            timers = [temporizador_mezcla(f_mod, juegos), temporizador_mezcla(f_ref, juegos)]
        else:
            timers = [temporizador(f_mod, caso.args, caso.kwds), temporizador(f_ref, caso.args, caso.kwds)]
        igual_cota = None
        if caso.cota:
            # The bound makes a plain float even for a NumPy result: only the
            # value's bits are compared.
            cota = cotas[caso.funcion]
            igual_cota = all(float.hex(cota(*a)) == float.hex(float(f_mod(*a))) for a in juegos)
            timers.append(temporizador_mezcla(cota, juegos) if caso.mezcla else temporizador(cota, caso.args))
        elif caso.suelo:
            timers.append(temporizador(cotaVan.llamada, caso.args, caso.kwds))
        if not igual or igual_cota is False:
            diferencias = True
        n_evals = 0
        if caso.funcion != "formulaVan":
            n_evals = sum(evaluaciones(referencia, f_ref, a, caso.kwds) for a in juegos) // len(juegos)
        medidos, numeros = medir(timers, opciones.repeats, opciones.batch)
        medidos = [m / len(juegos) for m in medidos]
        fila = {
            "case": caso.clave,
            "title": caso.titulo,
            "module_s": medidos[0],
            "reference_s": medidos[1],
            "ratio": medidos[1] / medidos[0],
            "native_s": medidos[2] if len(medidos) > 2 else None,
            "module_to_native": medidos[0] / medidos[2] if len(medidos) > 2 else None,
            "native_kind": ("tir on doubles" if caso.funcion == "tir" else "float loop") if caso.cota
            else "empty call" if caso.suelo else None,
            "calls_per_batch": numeros,
            "evaluations": n_evals,
            "same_result": igual,
            "native_same_value": igual_cota,
        }
        filas.append(fila)
        print("  %-40s done" % caso.titulo, file=sys.stderr)

        if caso.clave == "tir_high_rate":
            tasa, van, primera, problemas = comprobar_tasa_alta(referencia, caso)
            notas.append("tir rate near 150: reference rate %r, net present value there %.3g, "
                         "first pass walks %d rates" % (tasa, van, primera))
            for p in problemas:
                notas.append("WARNING: high-rate set: %s" % p)

    por_clave = dict((f["case"], f) for f in filas)
    notas.insert(0, "binding: module keywords / positional = %.2fx; reference keywords / positional = %.2fx" % (
        por_clave["binding_keywords"]["module_s"] / por_clave["binding_positional"]["module_s"],
        por_clave["binding_keywords"]["reference_s"] / por_clave["binding_positional"]["reference_s"]))
    notas.insert(0, "evals: formulaVan evaluations per call (counted on the reference); "
                    "result: module equals reference in type and bits "
                    "(and the native bound in bits)")
    notas.insert(1, "native: the year loop in plain C++ doubles for the formulaVan float rows; tir's "
                    "algorithm on doubles (pow for every year, arange's rates, the three passes, each made "
                    "once more where it finds no bracket) for the tir rows; for the binding rows an empty C function called the same way "
                    "(the call's own cost)")
    if diferencias:
        notas.append("WARNING: some results differ; their figures compare different work")

    datos = {
        "machine": maquina(modulo, numpy),
        "repeats": opciones.repeats,
        "batch_seconds": opciones.batch,
        "cases": filas,
        "targets": objetivos(filas),
        "notes": notas,
        "limit": limite,
    }
    datos["seconds"] = time.time() - inicio
    imprimir(datos)
    if opciones.json:
        with open(opciones.json, "w") as f:
            json.dump(datos, f, indent=2, sort_keys=True, separators=(",", ": "))
            f.write("\n")
    if diferencias:
        return 1
    if opciones.check and not all(o["met"] for o in datos["targets"] + limite["goals"]):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
