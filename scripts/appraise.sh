#!/usr/bin/env bash
# The main job: appraises the sets of measures of a CSV file with the example
# host program, after setting up what it needs and building the module when
# the sources changed.
#
#   bash scripts/appraise.sh [--python 3|2.7] [FILE] [--tasa PCT] [--grafico DIR [--grafico-conjuntos N]]
#                            [--csv FILE] [--xlsx FILE] [--orden van|tir|indice] [--resumen] [--version]
#
# By default the program runs on the machine's own Python 3 (Debian 12's
# python3, 3.11) in .venv311; with --python 2.7, on Python 2.7 in .venv27,
# for hosts that stay there.  Either is set up for the main job alone
# (scripts/setup.sh --principal ENV: its interpreter, g++, NumPy,
# matplotlib and openpyxl, none of the checks' tools).  Both print the same tables.  FILE defaults to the sample
# ejemplo/medidas.csv.  FILE, DIR and the CSV file are taken relative to the
# folder this is called from, e.g.
#   bash scripts/appraise.sh mis-medidas.csv --tasa 4 --grafico graficos
# See ejemplo/README.md for the file and the options.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

# A bad --python is, like any bad option, one line as argparse's last one
# (``appraise.sh: error: ...``) and status 2.
uso() {
    printf 'appraise.sh: error: argument --python: %s (see --help)\n' "$1" >&2
    exit 2
}

python=3
argumentos=()
while [ "$#" -gt 0 ]; do
    case "$1" in
        --python)
            [ "$#" -ge 2 ] || uso "expected one argument"
            python="$2"
            shift 2
            ;;
        --python=*)
            python="${1#--python=}"
            shift
            ;;
        --)
            argumentos+=("$@")
            break
            ;;
        *)
            argumentos+=("$1")
            shift
            ;;
    esac
done
case "$python" in
    3) env=.venv311 ;;
    2.7) env=.venv27 ;;
    *) uso "'$python' is not 3 (the machine's own Python 3) or 2.7" ;;
esac

# A set-up or build that fails is, for the caller, a program that could not
# run: status 2, as the program itself gives.
{ bash scripts/setup.sh --principal "$env" && bash scripts/build.sh "$env"; } || exit 2
# From the caller's folder, where FILE and DIR are.
cd "$LLAMADOR"
TASACION_ORDEN=appraise.sh exec "$ROOT/$env/bin/python" "$ROOT/ejemplo/tasacion.py" "${argumentos[@]+"${argumentos[@]}"}"
