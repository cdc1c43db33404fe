#!/usr/bin/env bash
# Static analysis of the module's C++ sources (modulo/, marco/, finanzas/):
# clang-tidy with the checks of .clang-tidy, on the released build and on
# the test build (RM_PRUEBAS), and cppcheck over every configuration of the
# sources.  Prints every finding and exits non-zero when there is any.
#
#   bash scripts/analisis.sh
#
# About 40 s on two cores (clang-tidy's runs go in parallel, one per core).
# clang-tidy and cppcheck are installed by scripts/setup.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
for herramienta in clang-tidy cppcheck clang-format; do
    command -v "$herramienta" >/dev/null || { echo "$herramienta is missing: run scripts/setup.sh" >&2; exit 1; }
done

# The interpreter's headers, taken as system headers as the build takes them.
PY_INC="$(/usr/bin/python2.7 -c 'from distutils import sysconfig; print(sysconfig.get_python_inc())')"
FUENTES=(modulo/*.cpp marco/*.cpp finanzas/*.cpp)
# The build's language and code-generation options (setup.py), as one word
# list for the shell of each run below.
BANDERAS="-std=c++17 -I. -isystem $PY_INC -fno-exceptions -fno-rtti"

salida="$(mktemp -d)"
trap 'rm -rf "$salida"' EXIT

# clang-tidy: one run per source file and build, in parallel; a finding is
# an error (WarningsAsErrors in .clang-tidy), so a run with one fails.
export BANDERAS salida
printf '%s\n' "${FUENTES[@]}" | sed 's/^/- /; p; s/^- /-DRM_PRUEBAS /' |
    xargs -P "$(nproc)" -L 1 sh -c '
        macro="$0"; [ "$macro" = "-" ] && macro=""
        informe="$salida/$(echo "$1$macro" | tr "/ " "__").txt"
        if ! clang-tidy --quiet "$1" -- $BANDERAS $macro >"$informe" 2>&1; then
            echo "clang-tidy $1 ${macro:-(released build)}: findings" >>"$informe"
            touch "$salida/fallo"
        fi'
estado=0
if [ -e "$salida/fallo" ]; then
    cat "$salida"/*.txt
    estado=1
fi
echo "clang-tidy: $([ "$estado" -eq 0 ] && echo "no findings" || echo "findings above")"

# cppcheck, over every configuration of the preprocessor conditions (the test
# build's included).  The interpreter's headers are not read (its own
# library file describes the API), hence missingIncludeSystem.  Left out:
# - useStlAlgorithm: the loops that it would turn into algorithms create
#   objects and stop at the first failure, which reads plainer as a loop.
if ! cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
        --std=c++17 --language=c++ --library=python -I. -q --template=gcc \
        --suppress=missingIncludeSystem --suppress=useStlAlgorithm "${FUENTES[@]}"; then
    echo "cppcheck: findings above"
    estado=1
else
    echo "cppcheck: no findings"
fi
# The sources as .clang-format lays them out.
if ! clang-format --dry-run --Werror "${FUENTES[@]}" modulo/*.h marco/*.h finanzas/*.h; then
    echo "clang-format: sources not formatted (clang-format -i)"
    estado=1
else
    echo "clang-format: formatted"
fi
exit $estado
