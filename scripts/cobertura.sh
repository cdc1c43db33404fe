#!/usr/bin/env bash
# Line coverage of the module's C++ sources by the whole test suite.
#
#   bash scripts/cobertura.sh [pytest arguments...]
#   bash scripts/cobertura.sh --informe    (the report of the counts left by
#                                           the last run, and no run)
#
# Builds the module with gcov's instrumentation and no optimisation (the
# variant "cobertura" of tests/variantes.py), runs the whole suite against it
# on the release interpreter, with RM_COBERTURA=1 so that every variant a
# test builds (the test build whose object creations can be made to fail
# included) is instrumented as well, and reports, per source file of
# modulo/, marco/ and finanzas/, the lines run out of the lines that hold
# code, and then every line that no build ran.  A line counts as run when
# any build ran it.  The report is also written to build/cobertura/informe.txt.
# Exits with the suite's status.  About as long as one run of the suite
# (some 100 s on this machine).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh

PY=.venv27/bin/python
export RM_COBERTURA=1

# The suite against the instrumented build, from zero counts; its status.
ejecutar_suite() {
    local dir
    dir="$("$PY" -c 'import sys; sys.path.insert(0, "tests"); import variantes; print(variantes.construir("cobertura"))')"
    find build/variantes \( -path '*-cov-*' -o -path '*/cobertura-*' \) -name '*.gcda' -delete
    PYTHONPATH="$dir" "$PY" -c '
import sys, os, rentabilidadMedidas as m
assert os.path.dirname(os.path.abspath(m.__file__)) == sys.argv[1], m.__file__
print("[cobertura] %s imports %s" % (sys.executable, m.__file__))' "$dir"
    PYTHONPATH="$dir" "$PY" -m pytest -q -p no:cacheprovider tests "$@"
}

estado=0
if [ "${1:-}" = "--informe" ]; then
    shift
else
    ejecutar_suite "$@" || estado=$?
fi

mkdir -p build/cobertura
python3 - "$ROOT" <<'EOF' | tee build/cobertura/informe.txt
import glob, gzip, json, os, subprocess, sys

raiz = sys.argv[1]
carpetas = ("modulo", "marco", "finanzas")
# (file, line) -> was it run by any build
lineas = {}
for gcda in sorted(glob.glob(os.path.join(raiz, "build", "variantes", "*", "**", "*.gcda"), recursive=True)):
    salida = subprocess.run(["gcov", "--json-format", "--stdout", "-o", os.path.dirname(gcda), gcda],
                            cwd=raiz, capture_output=True, check=True).stdout
    for texto in salida.decode().splitlines():
        if not texto.strip():
            continue
        for archivo in json.loads(texto)["files"]:
            ruta = os.path.relpath(os.path.join(raiz, archivo["file"]), raiz)
            if ruta.split(os.sep)[0] not in carpetas:
                continue
            for l in archivo["lines"]:
                clave = (ruta, l["line_number"])
                lineas[clave] = lineas.get(clave, False) or l["count"] > 0

if not lineas:
    sys.exit("no coverage data found under build/variantes")
archivos = sorted(set(f for f, _ in lineas))
total = cubiertas = 0
print("Line coverage of the module's sources by the test suite")
for f in archivos:
    suyas = [l for (g, l) in lineas if g == f]
    run = sum(1 for l in suyas if lineas[(f, l)])
    total += len(suyas)
    cubiertas += run
    print("  %-28s %4d / %4d  %6.2f %%" % (f, run, len(suyas), 100.0 * run / len(suyas)))
print("  %-28s %4d / %4d  %6.2f %%" % ("total", cubiertas, total, 100.0 * cubiertas / total))
print()
print("Lines that no build ran:")
for f in archivos:
    fuente = open(os.path.join(raiz, f)).read().splitlines()
    for l in sorted(l for (g, l) in lineas if g == f and not lineas[(g, l)]):
        print("  %s:%d: %s" % (f, l, fuente[l - 1].strip()))
EOF
exit $estado
