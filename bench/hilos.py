# -*- coding: utf-8 -*-
"""Throughput of ``tir`` against the number of threads, on the benchmark's
realistic mix (``bench.mezcla_realista``), run by the interpreter of the
environment measured (``bash scripts/bench.sh --hilos`` runs it on
``.venv313t`` and ``.venv313``).  What it times, the table and the targets:
bench/README.md, "Threads".
"""
from __future__ import print_function

import argparse
import copy
import json
import os
import platform
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (the mix and the machine's line)

# The goals with each thread's own argument objects, on the free-threaded
# interpreter: the throughput of 4 and 8 threads against that of one.
OBJETIVOS = {4: 3.4, 8: 6.8}


def nucleos():
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def clave(r):
    """A result as the comparison takes it: its type and its bits."""
    return (type(r).__name__, float(r).hex()) if r is not None else None


def propio(x):
    """A copy of ``x`` made of new objects down to its numbers (deepcopy
    keeps the same float and int objects): a thread's own arguments share
    no reference count with another thread's.  Ints from -5 to 256 are the
    interpreter's immortal ones, whose counts never change."""
    if isinstance(x, (list, tuple)):
        return type(x)(propio(v) for v in x)
    if type(x) is float:
        return float.fromhex(x.hex())
    if type(x) is int:
        return int(str(x))
    return copy.deepcopy(x)


def ronda(tir, mezcla):
    return [clave(tir(*a)) for a in mezcla]


def medir(tir, mezclas, vueltas):
    """Runs one thread per mix in ``mezclas`` (the same list object for
    shared arguments), each calling ``tir`` on its sets ``vueltas`` times,
    all started together.  The calls per second of all of them, the
    results of each thread's first round, and the processor time per call
    (of all the process's threads, the waiting main thread's included)."""
    n = len(mezclas)
    salida = [None] * n
    barrera = threading.Barrier(n + 1)

    def trabajo(k):
        mezcla = mezclas[k]
        barrera.wait()
        salida[k] = ronda(tir, mezcla)
        for _ in range(vueltas - 1):
            for a in mezcla:
                tir(*a)
        barrera.wait()

    hilos = [threading.Thread(target=trabajo, args=(k,)) for k in range(n)]
    for h in hilos:
        h.start()
    barrera.wait()
    inicio, cpu = time.perf_counter(), time.process_time()
    barrera.wait()
    transcurrido, cpu = time.perf_counter() - inicio, time.process_time() - cpu
    for h in hilos:
        h.join()
    llamadas = n * vueltas * len(mezclas[0])
    return llamadas / transcurrido, salida, cpu / llamadas


def _proceso(tir, mezcla, vueltas, barrera):
    barrera.wait()
    for _ in range(vueltas):
        for a in mezcla:
            tir(*a)
    barrera.wait()


def medir_procesos(tir, mezcla, n, vueltas):
    """The calls per second of ``n`` processes (forked from this one, each
    with one thread) making the same calls as ``medir``'s threads: the
    machine's own ceiling, with no object shared at all."""
    import multiprocessing
    contexto = multiprocessing.get_context("fork")
    barrera = contexto.Barrier(n + 1)
    procesos = [contexto.Process(target=_proceso, args=(tir, mezcla, vueltas, barrera)) for _ in range(n)]
    for p in procesos:
        p.start()
    barrera.wait()
    inicio = time.perf_counter()
    barrera.wait()
    transcurrido = time.perf_counter() - inicio
    for p in procesos:
        p.join()
    return n * vueltas * len(mezcla) / transcurrido


def main(argv=None):
    parser = argparse.ArgumentParser(description="Throughput of tir against the number of threads.")
    parser.add_argument("--json", metavar="FILE", help="also write the figures to FILE as JSON")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 1 when a goal is not met (on a free-threaded interpreter)")
    parser.add_argument("--repeats", type=int, default=5, help="timed runs per thread count and kind")
    parser.add_argument("--seconds", type=float, default=0.5, help="about how long one thread's run lasts")
    parser.add_argument("--threads", type=int, nargs="*", help="thread counts (default 1, 2, 4 and up to 8)")
    args = parser.parse_args(argv)

    # OpenBLAS's own threads, which wait spinning for work that never comes
    # here, would take cores from the threads measured.
    os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
    import numpy
    import rentabilidadMedidas
    tir = rentabilidadMedidas.tir
    cores = nucleos()
    cuentas = args.threads or sorted({k for k in (1, 2, 4, min(cores, 8)) if k <= cores})
    mezcla = bench.mezcla_realista()
    solo = ronda(tir, mezcla)
    gil = getattr(sys, "_is_gil_enabled", lambda: True)()
    # Calibration: the rounds of the mix that last about --seconds on one thread.
    inicio = time.perf_counter()
    ronda(tir, mezcla)
    vueltas = max(2, int(args.seconds / (time.perf_counter() - inicio)))

    filas = []
    distintos = 0
    for tipo in ("own", "shared", "processes"):
        mezclas = dict((n, [propio(mezcla) for _ in range(n)] if tipo == "own" else [mezcla] * n)
                       for n in cuentas)
        tasas = dict((n, []) for n in cuentas)
        cpus = dict((n, []) for n in cuentas)
        # Each repeat runs every thread count in turn, so that the speedup
        # of a repeat compares runs made moments apart: a change of the
        # machine's speed or load between repeats falls on both.
        for _ in range(args.repeats):
            for n in cuentas:
                if tipo == "processes":
                    tasas[n].append(medir_procesos(tir, mezcla, n, vueltas))
                    continue
                tasa, salida, cpu = medir(tir, mezclas[n], vueltas)
                tasas[n].append(tasa)
                cpus[n].append(cpu)
                distintos += sum(1 for s in salida if s != solo)
        for n in cuentas:
            razones = [t / b for t, b in zip(tasas[n], tasas[cuentas[0]])]
            fila = {"arguments": tipo, "threads": n, "calls_per_s": statistics.median(tasas[n]),
                    "speedup": statistics.median(razones)}
            if cpus[n]:
                # What a call costs in processor time against one thread's
                # call, repeat by repeat: the speedup that the threads would
                # reach on as many idle cores is n times it.  Other work on
                # the machine takes cores, not much processor time per call.
                fila["cpu_per_call_us"] = statistics.median(cpus[n]) * 1e6
                fila["efficiency"] = statistics.median(
                    [b / c for c, b in zip(cpus[n], cpus[cuentas[0]])])
            filas.append(fila)

    print("tir on the realistic mix (%d sets), %d rounds a thread, median of %d repeats"
          % (len(mezcla), vueltas, args.repeats))
    print("%s; NumPy %s; GIL %s; %d cores usable; load average %s" % (
        sys.version.split()[0] + ("t" if not gil or hasattr(sys, "_is_gil_enabled") and
                                  "free-threading" in sys.version else ""),
        numpy.__version__, "on" if gil else "off", cores,
        " ".join("%.1f" % x for x in os.getloadavg())))
    print("%-9s %8s %14s %9s %13s %11s" % ("arguments", "threads", "calls/s", "speedup", "CPU/call us",
                                          "efficiency"))
    for f in filas:
        extra = ("%13.2f %10.2f" % (f["cpu_per_call_us"], f["efficiency"])) if "efficiency" in f else ""
        print("%-9s %8d %14.0f %8.2fx %s" % (f["arguments"], f["threads"], f["calls_per_s"], f["speedup"], extra))
    print("results of every thread equal to the single-threaded ones: %s"
          % ("yes" if distintos == 0 else "NO (%d threads differed)" % distintos))
    fallos = distintos > 0
    metas = []
    for n, meta in sorted(OBJETIVOS.items()):
        fila = [f for f in filas if f["arguments"] == "own" and f["threads"] == n]
        if not fila:
            continue
        cumplida = fila[0]["speedup"] >= meta
        metas.append({"threads": n, "goal": meta, "speedup": fila[0]["speedup"], "met": cumplida})
        print("goal, own arguments, %d threads >= %.1fx: %s (%.2fx)%s"
              % (n, meta, "met" if cumplida else "NOT met", fila[0]["speedup"],
                 "" if not gil else " - the GIL is on: goals apply to the free-threaded interpreter"))
        if not gil and not cumplida:
            fallos = fallos or args.check
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"python": sys.version, "gil": gil, "cores": cores, "machine": platform.machine(),
                       "rounds": vueltas, "rows": filas, "goals": metas, "equal": distintos == 0}, f, indent=1)
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
