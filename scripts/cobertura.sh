#!/usr/bin/env bash
# Line coverage of the module's C++ sources by the whole test suite.
#
#   bash scripts/cobertura.sh [pytest arguments...]
#   bash scripts/cobertura.sh --informe    (the report of the counts left by
#                                           the last run, and no run)
#
# Builds the module with gcov's instrumentation and no optimisation (the
# variant "cobertura" of setup.py's VARIANTES), runs the whole suite against
# it on the environment with the role coverage, with RM_COBERTURA=1 so that
# every variant a test builds (the test build whose object creations can be
# made to fail included) is instrumented as well, and reports, per source and header that
# setup.py lists, the lines run out of the lines that hold code, and then
# every line that no build ran (scripts/informe_cobertura.py).  A line counts
# as run when any build ran it.  The report is also written to
# build/cobertura/informe.txt.
# Exits with the suite's status.  About as long as one run of the suite
# (some 100 s on this machine).
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
# The environment with the role coverage in scripts/entornos.txt (.venv27),
# set up for it.
ENTORNO="$(con_rol coverage | head -n 1)"
[ -n "$ENTORNO" ] || { log "no environment has the role coverage in scripts/entornos.txt"; exit 2; }
[ -n "${RM_PREPARADO:-}" ] || bash scripts/setup.sh "$ENTORNO:coverage"
bash scripts/build.sh "$ENTORNO"
PY="$(python_de "$ENTORNO")"
export RM_COBERTURA=1

# The suite against the instrumented build, from zero counts; its status.
ejecutar_suite() {
    local dir
    dir="$("$PY" scripts/construccion.py variante cobertura)" || return 1
    find build/variantes \( -path '*-cov-*' -o -path '*/cobertura-*' \) -name '*.gcda' -delete
    PYTHONPATH="$dir" "$PY" scripts/construccion.py importa "$dir" | sed 's/^/[cobertura] /' || return 1
    PYTHONPATH="$dir" "$PY" -m pytest -q -rs -p no:cacheprovider tests "$@"
}

estado=0
if [ "${1:-}" = "--informe" ]; then
    shift
else
    ejecutar_suite "$@" || estado=$?
fi

mkdir -p build/cobertura
mapfile -t propios < <("$PY" scripts/construccion.py dependencias)
python3 scripts/informe_cobertura.py "${propios[@]}" | tee build/cobertura/informe.txt
exit $estado
