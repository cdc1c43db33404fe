#!/usr/bin/env bash
# Static analysis of the module's C++ sources and headers, as setup.py lists
# them: clang-tidy with the checks of .clang-tidy and cppcheck, each against
# the headers of every environment with the role analysis (Python 2.7, 3.11,
# 3.13 and the free-threaded 3.13, whose Py_GIL_DISABLED code no other
# interpreter compiles), on the released build and on the test build
# (RM_PRUEBAS); and the layout of .clang-format.  Prints every finding and
# exits non-zero when there is any.
#
#   bash scripts/analisis.sh
#
# clang-tidy compiles each source with the build's own flags and each
# interpreter's headers (scripts/construccion.py banderas, run by the
# environment's interpreter); clang-tidy's runs go in parallel, one per
# core.  clang-tidy and cppcheck are installed by scripts/setup.sh.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
# The interpreters whose headers the sources are checked against: those of
# the environments with the role analysis in scripts/entornos.txt, set up
# for it first unless scripts/test.sh, which sets everything up once, runs
# this; each labelled with its version, "t" after a free-threaded one's.
mapfile -t INTERPRETES < <(con_rol analysis)
[ "${#INTERPRETES[@]}" -gt 0 ] || { log "no environment has the role analysis in scripts/entornos.txt"; exit 2; }
if [ -z "${RM_PREPARADO:-}" ]; then
    pares=()
    for env in "${INTERPRETES[@]}"; do pares+=("$env:analysis"); done
    bash scripts/setup.sh "${pares[@]}"
fi
for herramienta in clang-tidy cppcheck clang-format; do
    command -v "$herramienta" >/dev/null || { log "$herramienta is missing: run scripts/setup.sh"; exit 1; }
done
declare -A VERSION=()
for env in "${INTERPRETES[@]}"; do
    existe "$env" || { log "$env is missing: run scripts/setup.sh"; exit 1; }
    VERSION[$env]="$(en "$env" python -c 'import sys, sysconfig
print("%d.%d%s" % (sys.version_info[0], sys.version_info[1], "t" if sysconfig.get_config_var("Py_GIL_DISABLED") else ""))')"
done

mapfile -t FUENTES < <(en "${INTERPRETES[0]}" python scripts/construccion.py fuentes)
mapfile -t CABECERAS < <(en "${INTERPRETES[0]}" python scripts/construccion.py cabeceras)

salida="$(mktemp -d)"
trap 'rm -rf "$salida"' EXIT

# clang-tidy: one run per source file, interpreter and build, in parallel; a
# finding is an error (WarningsAsErrors in .clang-tidy), so a run with one
# fails.  Each job is a line "FLAGS-FILE MACRO SOURCE".
versiones=()
for env in "${INTERPRETES[@]}"; do
    versiones+=("${VERSION[$env]}")
    en "$env" python scripts/construccion.py banderas >"$salida/banderas-${VERSION[$env]}"
done
export salida
for env in "${INTERPRETES[@]}"; do
    for fuente in "${FUENTES[@]}"; do
        printf '%s - %s\n%s -DRM_PRUEBAS %s\n' "${VERSION[$env]}" "$fuente" "${VERSION[$env]}" "$fuente"
    done
done |
    xargs -P "$(nproc)" -L 1 sh -c '
        version="$0" macro="$1" fuente="$2"
        [ "$macro" = "-" ] && macro=""
        informe="$salida/$(echo "$fuente$macro-$version" | tr "/ " "__").txt"
        if ! clang-tidy --quiet "$fuente" -- $(cat "$salida/banderas-$version") $macro >"$informe" 2>&1; then
            echo "clang-tidy $fuente, Python $version, ${macro:-released build}: findings" >>"$informe"
            touch "$salida/fallo"
        fi'
estado=0
if [ -e "$salida/fallo" ]; then
    cat "$salida"/*.txt
    estado=1
fi
echo "clang-tidy (Python ${versiones[*]}): $([ "$estado" -eq 0 ] && echo "no findings" || echo "findings above")"

# cppcheck, over every configuration of the preprocessor conditions (the test
# build's included), once with the version macros of each interpreter.  The
# interpreter's headers are not read (its own library file describes the
# API), hence missingIncludeSystem.  Left out:
# - useStlAlgorithm: the loops that it would turn into algorithms create
#   objects and stop at the first failure, which reads plainer as a loop.
for env in "${INTERPRETES[@]}"; do
    version="${VERSION[$env]}"
    numero="${version%t}" libre=()
    [ "$numero" = "$version" ] || libre=(-DPy_GIL_DISABLED=1)
    if ! cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
            --std=c++17 --language=c++ --library=python -I. -q --template=gcc \
            -DPY_MAJOR_VERSION="${numero%%.*}" -DPY_MINOR_VERSION="${numero#*.}" "${libre[@]}" --force \
            --suppress=missingIncludeSystem --suppress=useStlAlgorithm "${FUENTES[@]}"; then
        echo "cppcheck (Python $version): findings above"
        estado=1
    else
        echo "cppcheck (Python $version): no findings"
    fi
done
# The sources as .clang-format lays them out.
if ! clang-format --dry-run --Werror "${FUENTES[@]}" "${CABECERAS[@]}"; then
    echo "clang-format: sources not formatted (clang-format -i)"
    estado=1
else
    echo "clang-format: formatted"
fi
exit $estado
