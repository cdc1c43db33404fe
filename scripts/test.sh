#!/usr/bin/env bash
# Runs the checks, after setting up the machine and the environments when
# needed and building the module into every environment:
#
#   bash scripts/test.sh [--rapido] [pytest arguments...]
#
# The full run (the README's test command, and what .ci/run calls), stage by
# stage:
# - static analysis of the C++ sources against Python 2.7's, 3.11's and
#   3.13's headers (scripts/analisis.sh);
# - the suite on each environment: .venv27, .venv27-dbg, .venv311,
#   .venv311-np2, .venv311-dbg, .venv312, .venv313, .venv313-dbg, and the
#   free-threaded .venv313t (the thread and stress tests' calls in
#   parallel with the GIL off; no reference counts there);
# - the suite under AddressSanitizer and UndefinedBehaviorSanitizer on
#   SANITIZADAS, and the memcheck run on MEMCHECK (scripts/sanitizers.sh):
#   one release interpreter of each of 2.7, 3.11 and 3.13, and the debug
#   3.13 under the sanitizers, so that the whole command stays well within
#   CI's time on two cores (the other debug interpreters' own checks run in
#   their suites); and the stress and thread tests under ThreadSanitizer
#   on .venv313t-tsan;
# - three minutes of the differential fuzzer on .venv311 (scripts/fuzz.sh
#   180), which also reports the module's edges and lines that its corpus
#   covers.
# --rapido: only the suites on the nine environments, for checking a change
# (and only the set-up that they need).  The pytest arguments go to every
# suite, the sanitizers' included.  A test file that cannot be collected
# fails its suite, and the other files still run.
#
# The set-up and the build run first; the stages after them are independent
# and run side by side, as many at a time as the cores this process may use
# (nproc, which follows taskset), or RM_TRABAJOS of them (RM_TRABAJOS=1 runs
# them one after another).  The longest start first.  Each stage writes its
# output to build/etapas/, and it is printed whole, with the stage's time,
# when the stage ends.  The run ends with one line of every stage, in the
# order above, passed or failed (those after a failed set-up or build are
# "skipped"), and the total time, and exits non-zero when any stage
# failed.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
# A failing stage is recorded, and the next one runs.
set +e

rapido=""
if [ "${1:-}" = "--rapido" ]; then
    rapido=1
    shift
fi

# A suite on every environment of the checkout.
SUITES=("${ENTORNOS[@]}")
SANITIZADAS=(.venv27 .venv311 .venv313 .venv313-dbg)
MEMCHECK=(.venv27 .venv311 .venv313)
PYTEST=(-q -p no:cacheprovider --continue-on-collection-errors "$@")
ARGUMENTOS=("$@")
TRABAJOS="${RM_TRABAJOS:-$(nproc)}"
[[ "$TRABAJOS" =~ ^[1-9][0-9]*$ ]] || { log "RM_TRABAJOS must be a whole number from 1"; exit 2; }
REGISTROS="$ROOT/build/etapas"

# The stages after the build, in the order of the final line...
ETAPAS=("static analysis")
for env in "${SUITES[@]}"; do ETAPAS+=("tests on $env"); done
if [ -n "$rapido" ]; then
    ETAPAS=("${ETAPAS[@]:1}")
else
    for env in "${SANITIZADAS[@]}"; do ETAPAS+=("sanitizers on $env"); done
    for env in "${MEMCHECK[@]}"; do ETAPAS+=("memcheck on $env"); done
    ETAPAS+=("ThreadSanitizer on .venv313t-tsan")
    ETAPAS+=("fuzzing on .venv311")
fi
# ...and in the order they start: these first, the longest (the sanitizers
# on the debug 3.13, the debug interpreters' suites, the static analysis,
# the fuzzer and the other sanitizer runs), then the others in that order.
LARGAS=("sanitizers on .venv313-dbg" "tests on .venv27-dbg" "tests on .venv313-dbg" "tests on .venv311-dbg"
    "static analysis" "fuzzing on .venv311" "sanitizers on .venv313" "sanitizers on .venv311" "sanitizers on .venv27")

duracion() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

suite() {
    local py
    py="$(python_de "$1")"
    echo "   ($("$py" -c 'import sys; print(sys.executable)'))"
    "$py" -m pytest "${PYTEST[@]}" tests
}
# correr STAGE: the command of a stage after the build, by its name.
correr() {
    case "$1" in
        "static analysis") bash scripts/analisis.sh ;;
        "tests on "*) suite "${1#tests on }" ;;
        "sanitizers on "*) bash scripts/sanitizers.sh asan "${1#sanitizers on }" -- "${ARGUMENTOS[@]}" ;;
        "memcheck on "*) bash scripts/sanitizers.sh memcheck "${1#memcheck on }" ;;
        "ThreadSanitizer on "*) bash scripts/sanitizers.sh tsan "${1#ThreadSanitizer on }" -- "${ARGUMENTOS[@]}" ;;
        "fuzzing on .venv311") bash scripts/fuzz.sh 180 ;;
    esac
}

declare -A resultado
estado=0
# anotar STAGE STATUS SECONDS: records how a stage ended.
anotar() {
    if [ "$2" -eq 0 ]; then resultado[$1]=passed; else resultado[$1]=FAILED; estado=1; fi
    echo "== $1: ${resultado[$1]} in $(duracion "$3")"
}
# etapa STAGE COMMAND...: runs a stage of its own, its output as it comes.
etapa() {
    local nombre="$1" inicio=$SECONDS
    shift
    echo "== $nombre"
    "$@"
    anotar "$nombre" $? $((SECONDS - inicio))
}
registro() { printf '%s/%s.log\n' "$REGISTROS" "${1// /-}"; }
# lanzar STAGE: starts a stage in the background; its output goes to its
# log, and its status and time, when it ends, to the log's ".fin".
lanzar() {
    local log
    log="$(registro "$1")"
    rm -f "$log.fin"
    echo "== started: $1"
    (
        inicio=$SECONDS
        correr "$1" >"$log" 2>&1
        echo "$? $((SECONDS - inicio))" >"$log.fin"
    ) &
}
# a_la_par: runs ETAPAS side by side, TRABAJOS at a time, longest first.
a_la_par() {
    local pendientes=() corriendo=() quedan nombre log fin sin_hijos
    declare -A es_etapa larga
    for nombre in "${ETAPAS[@]}"; do es_etapa[$nombre]=1; done
    for nombre in "${LARGAS[@]}"; do
        [ -z "${es_etapa[$nombre]:-}" ] || { pendientes+=("$nombre"); larga[$nombre]=1; }
    done
    for nombre in "${ETAPAS[@]}"; do [ -n "${larga[$nombre]:-}" ] || pendientes+=("$nombre"); done
    mkdir -p "$REGISTROS"
    while [ "${#pendientes[@]}" -gt 0 ] || [ "${#corriendo[@]}" -gt 0 ]; do
        while [ "${#pendientes[@]}" -gt 0 ] && [ "${#corriendo[@]}" -lt "$TRABAJOS" ]; do
            lanzar "${pendientes[0]}"
            corriendo+=("${pendientes[0]}")
            pendientes=("${pendientes[@]:1}")
        done
        # 127: no stage is left running, and any without its ".fin" was
        # killed before it could write it.
        wait -n
        sin_hijos=$(($? == 127))
        quedan=()
        for nombre in "${corriendo[@]}"; do
            log="$(registro "$nombre")"
            [ -f "$log.fin" ] || [ "$sin_hijos" -eq 0 ] || echo "1 0" >"$log.fin"
            if [ -f "$log.fin" ]; then
                read -r -a fin <"$log.fin"
                echo "== $nombre"
                cat "$log"
                anotar "$nombre" "${fin[0]}" "${fin[1]}"
            else
                quedan+=("$nombre")
            fi
        done
        corriendo=("${quedan[@]}")
    done
}
final() {
    local nombre lineas=()
    for nombre in set-up build "${ETAPAS[@]}"; do lineas+=("$nombre ${resultado[$nombre]:-skipped}"); done
    local IFS=","
    echo "== stages:${lineas[*]/#/ } (in $(duracion "$SECONDS"))"
    exit $estado
}

etapa "set-up" bash scripts/setup.sh $([ -n "$rapido" ] && echo --pruebas || echo --todo)
[ $estado -eq 0 ] && etapa "build" bash scripts/build.sh "${SUITES[@]}"
[ $estado -eq 0 ] && a_la_par
final
