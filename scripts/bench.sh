#!/usr/bin/env bash
# The benchmark (bench/README.md says what it times and its targets), on
# every environment with the role bench in scripts/entornos.txt (the release
# interpreters: Python 2.7, 3.11 with NumPy 1 and NumPy 2, 3.12 and 3.13):
#
#   bash scripts/bench.sh [ENV...] [--json FILE] [--check] [bench.py options...]
#   bash scripts/bench.sh --hilos [ENV...] [--json FILE] [--check] [hilos.py options...]
#
# --hilos runs bench/hilos.py instead, the throughput of tir against the
# number of threads, on the environments with the role threads (.venv313t and
# .venv313) when none is named (no native bound is built for it).
#
# ENV: the environments to run it on.  For each: its set-up for the role
# (scripts/setup.sh ENV:bench, or ENV:threads), the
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
rol=bench
[ "$programa" = bench.py ] || rol=threads
entornos=()
while [ "$#" -gt 0 ] && [[ "$1" != -* ]]; do
    conocido "${1%/}"
    entornos+=("${1%/}")
    shift
done
[ "${#entornos[@]}" -gt 0 ] || mapfile -t entornos < <(con_rol "$rol")
opciones=("$@")

pares=()
for env in "${entornos[@]}"; do pares+=("$env:$rol"); done
bash scripts/setup.sh "${pares[@]}"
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
        en "$env" python bench/cota/construir.py "$cota"
        suyas=(--cota "$ROOT/$cota" "${suyas[@]}")
    fi
    log "bench/$programa on $env"
    # From the caller's folder, so that a relative --json FILE lands there.
    (cd "$LLAMADOR" && en "$env" python "$ROOT/bench/$programa" "${suyas[@]}") || estado=1
done
# The ratios against the tight limit of every interpreter run, in one table,
# with each goal not met; the near-empty call against 3.11's where 3.11 ran.
if [ "$programa" = bench.py ]; then
    resumenes=()
    for env in "${entornos[@]}"; do
        [ -f "build/bench/${env#.}/limite.json" ] && resumenes+=("build/bench/${env#.}/limite.json")
    done
    [ "${#resumenes[@]}" -eq 0 ] || python3 bench/bench.py --resumen "${resumenes[@]}" || estado=1
fi
exit $estado
