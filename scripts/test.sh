#!/usr/bin/env bash
# Runs the checks, after setting up the machine and the environments when
# needed and building the module into every environment:
#
#   bash scripts/test.sh [--rapido] [pytest arguments...]
#
# The full run (the README's test command, and what .ci/run calls), stage by
# stage:
# - static analysis of the C++ sources against Python 2.7's and 3.11's
#   headers (scripts/analisis.sh);
# - the suite on each environment: .venv27, .venv27-dbg, .venv311,
#   .venv311-np2, .venv311-dbg;
# - the suite under AddressSanitizer and UndefinedBehaviorSanitizer on
#   .venv27, .venv27-dbg, .venv311 and .venv311-dbg, and the memcheck run on
#   .venv27 and .venv311 (scripts/sanitizers.sh).
# --rapido: only the suites on the five environments, for checking a change
# (and only the set-up that they need).  The pytest arguments go to every
# suite, the sanitizers' included.  A test file that cannot be collected
# fails its suite, and the other files still run.  Each stage ends with its
# time; the run ends with one line of every stage, passed or failed (a stage
# that could not start after the set-up or the build failed is "skipped"),
# and the total time, and exits non-zero when any stage failed.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
# A failing stage is recorded, and the next one runs.
set +e

rapido=""
if [ "${1:-}" = "--rapido" ]; then
    rapido=1
    shift
fi

SUITES=(.venv27 .venv27-dbg .venv311 .venv311-np2 .venv311-dbg)
SANITIZADAS=(.venv27 .venv27-dbg .venv311 .venv311-dbg)
MEMCHECK=(.venv27 .venv311)
PYTEST=(-q -p no:cacheprovider --continue-on-collection-errors "$@")

duracion() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

resumen=()
estado=0
# etapa NAME COMMAND...: runs one stage and records its result.
etapa() {
    local nombre="$1" inicio=$SECONDS
    shift
    echo "== $nombre"
    if "$@"; then
        resumen+=("$nombre passed")
    else
        resumen+=("$nombre FAILED")
        estado=1
    fi
    echo "== $nombre: ${resumen[-1]##* } in $(duracion $((SECONDS - inicio)))"
}
suite() {
    local py
    py="$(python_de "$1")"
    echo "   ($("$py" -c 'import sys; print(sys.executable)'))"
    "$py" -m pytest "${PYTEST[@]}" tests
}
final() {
    local IFS=","
    echo "== stages:${resumen[*]/#/ } (in $(duracion "$SECONDS"))"
    exit $estado
}

etapa "set-up" bash scripts/setup.sh $([ -n "$rapido" ] && echo --pruebas || echo --todo)
[ $estado -eq 0 ] && etapa "build" bash scripts/build.sh "${SUITES[@]}"
if [ $estado -ne 0 ]; then
    resumen+=("tests skipped")
    final
fi
[ -n "$rapido" ] || etapa "static analysis" bash scripts/analisis.sh
for env in "${SUITES[@]}"; do
    etapa "tests on $env" suite "$env"
done
if [ -z "$rapido" ]; then
    for env in "${SANITIZADAS[@]}"; do
        etapa "sanitizers on $env" bash scripts/sanitizers.sh asan "$env" -- "$@"
    done
    for env in "${MEMCHECK[@]}"; do
        etapa "memcheck on $env" bash scripts/sanitizers.sh memcheck "$env"
    done
fi
final
