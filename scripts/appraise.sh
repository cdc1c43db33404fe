#!/usr/bin/env bash
# The main job: sets up the machine and the environments when needed, builds
# the module, and appraises the sample sets of measures of ejemplo/medidas.csv
# with the example host program.  Extra arguments go to the program, e.g.
#   bash scripts/appraise.sh --tasa 4 --grafico graficos
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
bash scripts/build.sh
exec .venv27/bin/python ejemplo/tasacion.py ejemplo/medidas.csv "$@"
