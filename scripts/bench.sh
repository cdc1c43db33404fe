#!/usr/bin/env bash
# The benchmark (bench/README.md says what it times and its targets), on
# every release interpreter: Python 2.7, 3.11 (NumPy 1 and NumPy 2), 3.12
# and 3.13:
#
#   bash scripts/bench.sh [ENV...] [--json FILE] [--check] [bench.py options...]
#   bash scripts/bench.sh --hilos [ENV...] [--json FILE] [--check] [hilos.py options...]
#
# --hilos runs bench/hilos.py instead, the throughput of tir against the
# number of threads, on .venv313t and .venv313 when no environment is named
# (no native bound is built for it).
#
# ENV: the environments to run it on, .venv27, .venv311, .venv311-np2,
# .venv312 and .venv313 when none is named.  For each: the set-up when needed (scripts/setup.sh --pruebas), the
# module built into it (scripts/build.sh), the native bound built for its
# interpreter into build/bench/ENV/ (bench/cota/construir.py), and
# bench/bench.py run by its interpreter.  The other arguments go to
# bench.py; with more than one environment, --json FILE writes one file per
# environment, its name before FILE's extension (bench.json:
# bench-venv27.json, bench-venv311.json).  Exits non-zero when a run does.
# The environment is left as it is (OPENBLAS_CORETYPE included; the table's
# machine line shows it).
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

programa=bench.py
if [ "${1:-}" = "--hilos" ]; then
    programa=hilos.py
    shift
fi
entornos=()
while [ "$#" -gt 0 ] && [[ "$1" == .venv* ]]; do
    entornos+=("${1%/}")
    shift
done
if [ "${#entornos[@]}" -eq 0 ]; then
    entornos=(.venv27 .venv311 .venv311-np2 .venv312 .venv313)
    [ "$programa" = bench.py ] || entornos=(.venv313t .venv313)
fi
opciones=("$@")

bash scripts/setup.sh --pruebas
bash scripts/build.sh "${entornos[@]}"

# con_entorno FILE ENV: FILE, with ENV's name before its extension when
# there is more than one environment.
con_entorno() {
    [ "${#entornos[@]}" -gt 1 ] || { printf '%s\n' "$1"; return; }
    local carpeta="" nombre="$1"
    if [[ "$1" == */* ]]; then
        carpeta="${1%/*}/"
        nombre="${1##*/}"
    fi
    case "$nombre" in
        *.*) printf '%s\n' "$carpeta${nombre%.*}-${2#.}.${nombre##*.}" ;;
        *) printf '%s\n' "$carpeta$nombre-${2#.}" ;;
    esac
}

# The options of bench.py for one environment, one a line.
opciones_de() {
    local k json=""
    for k in "${opciones[@]}"; do
        if [ -n "$json" ]; then
            k="$(con_entorno "$k" "$1")"
            json=""
        elif [ "$k" = "--json" ]; then
            json=1
        elif [[ "$k" == --json=* ]]; then
            k="--json=$(con_entorno "${k#--json=}" "$1")"
        fi
        printf '%s\n' "$k"
    done
}

estado=0
for env in "${entornos[@]}"; do
    mapfile -t suyas < <(opciones_de "$env")
    if [ "$programa" = bench.py ]; then
        cota="build/bench/${env#.}"
        "$(python_de "$env")" bench/cota/construir.py "$cota"
        suyas=(--cota "$ROOT/$cota" "${suyas[@]}")
    fi
    log "bench/$programa on $env"
    # From the caller's folder, so that a relative --json FILE lands there.
    (cd "$LLAMADOR" && "$ROOT/$(python_de "$env")" "$ROOT/bench/$programa" "${suyas[@]}") || estado=1
done
exit $estado
