#!/usr/bin/env bash
# Runs the checks, after setting up the machine and the environments when
# needed and building the module into both environments:
#
#   bash scripts/test.sh [--rapido] [pytest arguments...]
#
# The full run (the README's test command, and what .ci/run calls): static
# analysis of the C++ sources, the suite on the release and on the debug
# interpreter, and the suite again under the sanitizers and memcheck.
# --rapido: only the suite on the two interpreters, for checking a change
# (and only the set-up that they need).  The pytest arguments go to the two
# suites.  Ends with one line of every stage, passed or failed (a stage
# that could not start after the set-up or the build failed is "skipped"),
# and exits non-zero when any stage failed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

rapido=""
if [ "${1:-}" = "--rapido" ]; then
    rapido=1
    shift
fi

resumen=()
estado=0
# etapa NAME COMMAND...: runs one stage and records its result.
etapa() {
    local nombre="$1"
    shift
    echo "== $nombre"
    if "$@"; then
        resumen+=("$nombre passed")
    else
        resumen+=("$nombre FAILED")
        estado=1
    fi
}
suite() {
    echo "   ($("$1/bin/python" -c 'import sys; print(sys.executable)'))"
    "$1/bin/python" -m pytest -q -p no:cacheprovider tests "${@:2}"
}
final() {
    local IFS=","
    echo "== stages:${resumen[*]/#/ }"
    exit $estado
}

etapa "set-up" bash scripts/setup.sh $([ -n "$rapido" ] && echo --pruebas || echo --todo)
[ $estado -eq 0 ] && etapa "build" bash scripts/build.sh .venv27 .venv27-dbg
if [ $estado -ne 0 ]; then
    resumen+=("tests skipped")
    final
fi
[ -n "$rapido" ] || etapa "static analysis" bash scripts/analisis.sh
etapa "tests on .venv27" suite .venv27 "$@"
etapa "tests on .venv27-dbg" suite .venv27-dbg "$@"
[ -n "$rapido" ] || etapa "sanitizers and memcheck" bash scripts/sanitizers.sh
final
