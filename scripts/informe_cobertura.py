"""The line-coverage report of scripts/cobertura.sh, from the counts that the
instrumented builds under build/variantes/ left (gcov's .gcda files):

    python3 scripts/informe_cobertura.py [--desde DIR --de WHAT] FILE...

FILE: the module's sources and headers, relative to the checkout's root
(``scripts/construccion.py dependencias``; others are ignored).  Prints, per
file, the lines run out of the lines that hold code, then every line that no
build ran.  A line counts as run when any build ran it.  ``--desde DIR``
reads only the counts under DIR (one build's folder), ``--de WHAT`` names
what ran them in the title (the test suite by default).
"""
import glob
import json
import os
import subprocess
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def lineas_por_archivo(propios, desde=None):
    """{(file, line): whether any build ran it}, for the files ``propios``."""
    lineas = {}
    carpeta = desde or os.path.join(RAIZ, "build", "variantes", "*")
    for gcda in sorted(glob.glob(os.path.join(carpeta, "**", "*.gcda"), recursive=True)):
        salida = subprocess.run(["gcov", "--json-format", "--stdout", "-o", os.path.dirname(gcda), gcda],
                                cwd=RAIZ, capture_output=True, check=True).stdout
        for texto in salida.decode().splitlines():
            if not texto.strip():
                continue
            for archivo in json.loads(texto)["files"]:
                ruta = os.path.relpath(os.path.join(RAIZ, archivo["file"]), RAIZ)
                if ruta not in propios:
                    continue
                for linea in archivo["lines"]:
                    clave = (ruta, linea["line_number"])
                    lineas[clave] = lineas.get(clave, False) or linea["count"] > 0
    return lineas


def main(propios, desde=None, de="the test suite"):
    lineas = lineas_por_archivo(set(propios), desde)
    if not lineas:
        sys.exit("no coverage data found under %s" % (desde or "build/variantes"))
    archivos = sorted(set(f for f, _ in lineas))
    total = cubiertas = 0
    print("Line coverage of the module's sources by %s" % de)
    for f in archivos:
        suyas = [n for (g, n) in lineas if g == f]
        run = sum(1 for n in suyas if lineas[(f, n)])
        total += len(suyas)
        cubiertas += run
        print("  %-28s %4d / %4d  %6.2f %%" % (f, run, len(suyas), 100.0 * run / len(suyas)))
    print("  %-28s %4d / %4d  %6.2f %%" % ("total", cubiertas, total, 100.0 * cubiertas / total))
    print()
    print("Lines that no build ran:")
    for f in archivos:
        with open(os.path.join(RAIZ, f)) as fuente:
            texto = fuente.read().splitlines()
        for n in sorted(n for (g, n) in lineas if g == f and not lineas[(g, n)]):
            print("  %s:%d: %s" % (f, n, texto[n - 1].strip()))


if __name__ == "__main__":
    argumentos = sys.argv[1:]
    opciones = {}
    while argumentos[:1] in (["--desde"], ["--de"]) and len(argumentos) >= 2:
        opciones[argumentos[0][2:]] = argumentos[1]
        argumentos = argumentos[2:]
    if not argumentos:
        sys.exit(__doc__)
    main(argumentos, **opciones)
