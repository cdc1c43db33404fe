#!/usr/bin/env bash
# The main job: appraises the sets of measures of a CSV file with the example
# host program, after setting up what it needs (scripts/setup.sh --minimo)
# and building the module into .venv27 when the sources changed.
#
#   bash scripts/appraise.sh [FILE] [--tasa PCT] [--grafico DIR]
#
# FILE defaults to the sample ejemplo/medidas.csv.  FILE and DIR are taken
# relative to the folder this is called from, e.g.
#   bash scripts/appraise.sh mis-medidas.csv --tasa 4 --grafico graficos
# See ejemplo/README.md for the file and the options.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
# A set-up or build that fails is, for the caller, a program that could not
# run: status 2, as the program itself gives.
{ bash scripts/setup.sh --minimo && bash scripts/build.sh .venv27; } || exit 2
# From the caller's folder, where FILE and DIR are.
cd "$LLAMADOR"
exec "$ROOT/.venv27/bin/python" "$ROOT/ejemplo/tasacion.py" "$@"
