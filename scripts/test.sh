#!/usr/bin/env bash
# Runs the checks, after setting up what they need and building the module:
#
#   bash scripts/test.sh [--rapido] [--etapa STAGE]... [--entorno ENV]... [--lista] [--] [pytest arguments...]
#
# The stages are a reading of scripts/entornos.txt, each environment's roles
# giving its own:
# - "static analysis": the C++ sources against the headers of every
#   environment with the role analysis (scripts/analisis.sh);
# - "tests on ENV": the suite, role suite; on the debug interpreters the
#   reference-count checks are live, and on the free-threaded one the thread
#   and stress tests' calls run in parallel with the GIL off;
# - "cross-build": the same argument sets on every environment with the
#   role cross-build, each compared with the first of them
#   (tests/test_cruce.py);
# - "wheels": the wheel that scripts/build.sh leaves in dist/ENV/ for every
#   environment with the role wheel, the ones that are shipped, named and
#   found by auditwheel manylinux_2_17 or older (scripts/ruedas.py);
# - "sanitizers on ENV", "memcheck on ENV", "ThreadSanitizer on ENV": the
#   suite under AddressSanitizer and UndefinedBehaviorSanitizer, the short
#   memcheck run, and the stress and thread tests under ThreadSanitizer, by
#   the roles sanitizers, memcheck and tsan (scripts/sanitizers.sh);
# - "fuzzing on ENV": three minutes of the differential fuzzer, role fuzzing
#   (scripts/fuzz.sh 180).
#
# --rapido        only the suites, for checking a change
# --etapa STAGE   only that stage: a stage's name ("tests on .venv312",
#                 "cross-build") or a kind of stage ("tests", "wheels",
#                 "sanitizers", "memcheck", "ThreadSanitizer", "fuzzing",
#                 "static analysis"); again for more
# --entorno ENV   only the stages on ENV (again for more); the static
#                 analysis, the cross-build and the wheels only when --etapa
#                 names them
# --lista         prints the stages that would run, one a line, and runs none
# An unknown stage or environment stops the command with one line, status 2.
# The pytest arguments go to every suite, the sanitizers' included (not to
# the cross-build).  A test file that cannot be collected fails its suite,
# and the other files still run.
#
# The set-up (scripts/setup.sh, for exactly the environments and roles of the
# stages that run) and the build run once, first; the stages' own scripts
# set up nothing again.  The stages after them are independent and run side
# by side, as many at a time as the cores this process may use (nproc, which
# follows taskset), or RM_TRABAJOS of them (RM_TRABAJOS=1 runs them one
# after another), the longest first: by the times of the last run when
# there are, otherwise by an estimate per kind.  Each stage writes its output
# to build/etapas/, and it is printed whole, with the stage's time, when the
# stage ends; every stage's time goes to build/etapas/tiempos.tsv.  The run
# ends with one line of every stage, passed or failed (those after a failed
# set-up or build are "skipped"), and the total time, and exits non-zero
# when any stage failed.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

rapido="" lista="" pedidas=() entornos=()
while [ "$#" -gt 0 ]; do
    case "$1" in
        --rapido) rapido=1 ;;
        --lista) lista=1 ;;
        --etapa | --entorno)
            [ "$#" -ge 2 ] || { log "$1 needs a name"; exit 2; }
            if [ "$1" = --etapa ]; then pedidas+=("$2"); else conocido "$2"; entornos+=("$2"); fi
            shift
            ;;
        --) shift; break ;;
        *) break ;;
    esac
    shift
done
ARGUMENTOS=("$@")
PYTEST=(-q -rs -p no:cacheprovider --continue-on-collection-errors "$@")
TRABAJOS="${RM_TRABAJOS:-$(nproc)}"
[[ "$TRABAJOS" =~ ^[1-9][0-9]*$ ]] || { log "RM_TRABAJOS must be a whole number from 1"; exit 2; }
REGISTROS="$ROOT/build/etapas"
TIEMPOS="$REGISTROS/tiempos.tsv"

# Every stage of the table, in the order of the final line, with its kind
# and the environments it runs on (and their roles in it).
TODAS=()
declare -A TIPO=() SOBRE=()
agregar() { TODAS+=("$1"); TIPO[$1]="$2"; SOBRE[$1]="$3"; }
[ -z "${CON_ROL[analysis]}" ] || agregar "static analysis" "static analysis" "${CON_ROL[analysis]}"
for env in $(con_rol suite); do agregar "tests on $env" tests "$env"; done
[ "$(con_rol cross-build | wc -l)" -lt 2 ] || agregar "cross-build" "cross-build" "${CON_ROL[cross-build]}"
[ -z "${CON_ROL[wheel]}" ] || agregar "wheels" "wheels" "${CON_ROL[wheel]}"
for env in $(con_rol sanitizers); do agregar "sanitizers on $env" sanitizers "$env"; done
for env in $(con_rol memcheck); do agregar "memcheck on $env" memcheck "$env"; done
for env in $(con_rol tsan); do agregar "ThreadSanitizer on $env" ThreadSanitizer "$env"; done
for env in $(con_rol fuzzing); do agregar "fuzzing on $env" fuzzing "$env"; done
# The role each kind of stage asks of its environments.
declare -A ROL=([static analysis]=analysis [tests]=suite [cross-build]=cross-build [wheels]=wheel
    [sanitizers]=sanitizers [memcheck]=memcheck [ThreadSanitizer]=tsan [fuzzing]=fuzzing)

for nombre in "${pedidas[@]}"; do
    conocida=""
    for etapa in "${TODAS[@]}"; do
        [ "$nombre" != "$etapa" ] && [ "$nombre" != "${TIPO[$etapa]}" ] || conocida=1
    done
    [ -n "$conocida" ] || { log "unknown stage '$nombre' (bash scripts/test.sh --lista lists the stages; the kinds: tests, cross-build, wheels, static analysis, sanitizers, memcheck, ThreadSanitizer, fuzzing)"; exit 2; }
done
# elegida STAGE: whether the command line keeps it.
elegida() {
    local nombre env
    [ -z "$rapido" ] || [ "${TIPO[$1]}" = tests ] || return 1
    if [ "${#pedidas[@]}" -gt 0 ]; then
        local si=""
        for nombre in "${pedidas[@]}"; do [ "$nombre" != "$1" ] && [ "$nombre" != "${TIPO[$1]}" ] || si=1; done
        [ -n "$si" ] || return 1
    fi
    [ "${#entornos[@]}" -gt 0 ] || return 0
    # The stages over several environments only by name.
    [ "$1" != "static analysis" ] && [ "$1" != "cross-build" ] && [ "$1" != "wheels" ] ||
        [ "${#pedidas[@]}" -gt 0 ] || return 1
    for env in "${entornos[@]}"; do [[ " ${SOBRE[$1]} " != *" $env "* ]] || return 0; done
    return 1
}
ETAPAS=()
for etapa in "${TODAS[@]}"; do ! elegida "$etapa" || ETAPAS+=("$etapa"); done
[ "${#ETAPAS[@]}" -gt 0 ] || { log "no stage is left to run on what the command line asks"; exit 2; }
if [ -n "$lista" ]; then
    printf '%s\n' "${ETAPAS[@]}"
    exit 0
fi

# What the stages need: the set-up's ENV:ROLE pairs, and the environments
# whose installed module they run.
PARES=() CONSTRUIR=()
declare -A VISTO=()
for etapa in "${ETAPAS[@]}"; do
    for env in ${SOBRE[$etapa]}; do
        PARES+=("$env:${ROL[${TIPO[$etapa]}]}")
        case "${TIPO[$etapa]}" in
            tests | cross-build | wheels | sanitizers | memcheck)
                [ -n "${VISTO[$env]:-}" ] || { CONSTRUIR+=("$env"); VISTO[$env]=1; }
                ;;
        esac
    done
done

duracion() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

suite() {
    echo "   ($(en "$1" python -c 'import sys; print(sys.executable)'))"
    en "$1" python -m pytest "${PYTEST[@]}" tests
}
# correr STAGE: the command of a stage after the build.
correr() {
    local env="${SOBRE[$1]}"
    case "${TIPO[$1]}" in
        "static analysis") bash scripts/analisis.sh ;;
        tests) suite "$env" ;;
        cross-build)
            RM_CRUCE=1 en "$(con_rol cross-build | head -n 1)" python -m pytest -q -rs -p no:cacheprovider \
                tests/test_cruce.py
            ;;
        wheels)
            local lugares=() e
            for e in $env; do lugares+=("dist/${e#.}"); done
            "$AUDITWHEEL/bin/python" scripts/ruedas.py "$PLATAFORMA" "${lugares[@]}"
            ;;
        sanitizers) bash scripts/sanitizers.sh asan "$env" -- "${ARGUMENTOS[@]}" ;;
        memcheck) bash scripts/sanitizers.sh memcheck "$env" ;;
        ThreadSanitizer) bash scripts/sanitizers.sh tsan "$env" -- "${ARGUMENTOS[@]}" ;;
        fuzzing) RM_FUZZ_ENTORNO="$env" bash scripts/fuzz.sh 180 ;;
    esac
}

# The seconds a stage is expected to take, for the order they start in:
# its time in the last run, or an estimate from runs on two cores.
declare -A ANTES=()
if [ -f "$TIEMPOS" ]; then
    while IFS=$'\t' read -r segundos nombre; do ANTES[$nombre]="$segundos"; done <"$TIEMPOS"
fi
estimada() {
    local segundos
    case "${TIPO[$1]}" in
        "static analysis") segundos=240 ;;
        tests) segundos=110 ;;
        cross-build) segundos=60 ;;
        wheels) segundos=10 ;;
        sanitizers) segundos=150 ;;
        memcheck) segundos=40 ;;
        ThreadSanitizer) segundos=45 ;;
        fuzzing) segundos=200 ;;
    esac
    ! depuracion "${SOBRE[$1]%% *}" || segundos=$((segundos * 5 / 2))
    echo "${ANTES[$1]:-$segundos}"
}

# A failing stage is recorded, and the next one runs.
set +e
declare -A resultado
estado=0
# anotar STAGE STATUS SECONDS: records how a stage ended.
anotar() {
    if [ "$2" -eq 0 ]; then resultado[$1]=passed; else resultado[$1]=FAILED; estado=1; fi
    printf '%s\t%s\n' "$3" "$1" >>"$TIEMPOS.nuevo"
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
    mapfile -t pendientes < <(for nombre in "${ETAPAS[@]}"; do printf '%s\t%s\n' "$(estimada "$nombre")" "$nombre"; done |
        sort -t $'\t' -k1,1nr -s | cut -f2-)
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
    printf '%s\t%s\n' "$SECONDS" "whole command" >>"$TIEMPOS.nuevo"
    # The stages that did not run keep their last time.
    declare -A ahora=()
    while IFS=$'\t' read -r _ nombre; do ahora[$nombre]=1; done <"$TIEMPOS.nuevo"
    for nombre in "${!ANTES[@]}"; do
        [ -n "${ahora[$nombre]:-}" ] || printf '%s\t%s\n' "${ANTES[$nombre]}" "$nombre" >>"$TIEMPOS.nuevo"
    done
    mv "$TIEMPOS.nuevo" "$TIEMPOS"
    local IFS=","
    echo "== stages:${lineas[*]/#/ } (in $(duracion "$SECONDS"); times in ${TIEMPOS#"$ROOT/"})"
    exit $estado
}

mkdir -p "$REGISTROS"
rm -f "$TIEMPOS.nuevo"
etapa "set-up" bash scripts/setup.sh "${PARES[@]}"
# The stages' own scripts set up nothing again.
export RM_PREPARADO=1
if [ $estado -eq 0 ]; then
    if [ "${#CONSTRUIR[@]}" -gt 0 ]; then etapa "build" bash scripts/build.sh "${CONSTRUIR[@]}"; else resultado[build]=passed; fi
fi
[ $estado -eq 0 ] && a_la_par
final
