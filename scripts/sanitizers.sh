#!/usr/bin/env bash
# Memory-safety runs of the module, beside the test suite of scripts/test.sh:
#
#   bash scripts/sanitizers.sh [asan|memcheck|tsan|todo] [ENV...] [--] [pytest arguments...]
#
# asan      The whole test suite against the module built with
#           AddressSanitizer and UndefinedBehaviorSanitizer (the variant
#           "sanitizada" of setup.py's VARIANTES), on each environment
#           named (those with the role sanitizers in scripts/entornos.txt
#           when none is).  The
#           interpreters are not built with the sanitizers, so their runtime
#           is preloaded; leak detection is off, since the interpreter keeps
#           its own allocations until it exits; Python 3 allocates through
#           malloc (PYTHONMALLOC=malloc), so that AddressSanitizer sees every
#           object.  RM_SANITIZADORES=1 makes every other variant that a test
#           builds (the test hooks' one) carry the sanitizers too.  Every
#           process writes its AddressSanitizer reports under
#           build/sanitizers/ENV/; UndefinedBehaviorSanitizer's runtime
#           writes to standard error whatever its options say, and ends the
#           process, so the test that ran it fails and the suite's output is
#           searched for its reports.  Any report fails the run, as does a
#           failing test, or a test file that cannot be collected (the
#           others still run).  The pytest arguments narrow the suite.
# memcheck  A short run under valgrind memcheck on each release interpreter
#           named (those with the role memcheck when none is; Python 3 with
#           PYTHONMALLOC=malloc), of the released build and of the one with
#           the test hooks: scripts/ejercicio_memcheck.py (all three
#           functions, their failure paths and, with the hooks, every
#           allocation failure of a few calls).  Any memcheck error with a
#           frame in the module fails the run (scripts/filtro_memcheck.py).
# tsan      The stress test and the thread tests (tests/test_estres.py,
#           whose calls run for RM_ESTRES_SEGUNDOS, 10 s here, and
#           tests/test_hilos.py) against the module built with
#           ThreadSanitizer (the variant "hilos" of setup.py's VARIANTES), on
#           the free-threaded interpreter built with ThreadSanitizer (those
#           with the role tsan when no environment is named): an interpreter
#           without it would hide its own locks and atomics from the
#           sanitizer, which then takes every object handed between threads
#           for a race.  Every process writes its reports under
#           build/sanitizers/tsan-ENV/; scripts/filtro_tsan.py fails the run
#           on any report of an access made by the module's code, and counts
#           the interpreter's own, of which scripts/tsan-python313t.supp
#           silences the known ones.  A failing test fails the run too.
# todo      asan and memcheck, on their own environments (the default).
# Each environment is set up for its role first (scripts/setup.sh), unless
# scripts/test.sh, which sets everything up once, runs this (RM_PREPARADO=1).
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

QUE="${1:-todo}"
[ "$#" -eq 0 ] || shift
entornos=()
while [ "$#" -gt 0 ] && [[ "$1" != -* ]]; do
    conocido "${1%/}"
    entornos+=("${1%/}")
    shift
done
[ "${1:-}" != "--" ] || shift
INFORMES="$ROOT/build/sanitizers"
mkdir -p "$INFORMES"
estado=0

# The major version of an environment's interpreter.
version_de() { en "$1" python -c 'import sys; print(sys.version_info[0])'; }

# The folder of a variant built for the environment's interpreter.
variante() { en "$1" python scripts/construccion.py variante "$2"; }

# preparar ENV NAME: what a run on ENV needs, into the caller's variables:
# py (its interpreter), informes (its reports' folder build/sanitizers/NAME,
# made empty) and malloc (PYTHONMALLOC=malloc on Python 3).  False, the run
# failed, when the environment is missing.
preparar() {
    py="$(python_de "$1")"
    [ -x "$py" ] || { log "$1 is missing: run scripts/setup.sh"; estado=1; return 1; }
    informes="$INFORMES/$2"
    rm -rf "$informes"
    mkdir -p "$informes"
    malloc=()
    [ "$(version_de "$1")" -lt 3 ] || malloc=(PYTHONMALLOC=malloc)
}

ejecutar_asan() {
    local asan
    asan="$(gcc -print-file-name=libasan.so)"
    [ -e "$asan" ] || { log "no AddressSanitizer runtime at $asan"; return 1; }
    local env py dir informes rc malloc
    for env in "$@"; do
        preparar "$env" "${env#.}" || continue
        dir="$(variante "$env" sanitizada)" || { log "the sanitized build failed for $env"; estado=1; continue; }
        # libstdc++ loaded with the runtime, so that its interceptor of C++
        # throws finds the real one (an extension that throws, matplotlib's,
        # otherwise stops the runtime with a failed check).
        local entorno=(env LD_PRELOAD="$asan:$(gcc -print-file-name=libstdc++.so.6)" RM_SANITIZADORES=1 PYTHONPATH="$dir" "${malloc[@]}"
            ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$informes/asan"
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        # The suite must import the sanitized build, not the installed one.
        "${entorno[@]}" "$py" scripts/construccion.py importa "$dir" >&2 || { estado=1; continue; }
        log "test suite on $env with AddressSanitizer and UndefinedBehaviorSanitizer"
        set +e
        "${entorno[@]}" "$py" -m pytest -q -rs -p no:cacheprovider --continue-on-collection-errors tests "${PYTEST[@]}" 2>&1 | tee "$informes/pytest.log"
        rc=${PIPESTATUS[0]}
        set -e
        [ "$rc" -eq 0 ] || { log "the test suite failed on $env under the sanitizers"; estado=1; }
        # Reports: AddressSanitizer's files, and whatever reached the output.
        local f archivos=0 salida
        for f in $(find "$informes" -name 'asan.*' | sort); do
            echo "== $f"
            cat "$f"
            archivos=$((archivos + 1))
        done
        salida="$(grep -c -E 'runtime error:|ERROR: AddressSanitizer' "$informes/pytest.log" || true)"
        log "sanitizer reports on $env: $((archivos + salida))"
        [ $((archivos + salida)) -eq 0 ] || estado=1
    done
}

ejecutar_tsan() {
    local env py dir informes rc archivos
    for env in "$@"; do
        py="$(python_de "$env")"
        [ -x "$py" ] || { log "$env is missing: run scripts/setup.sh"; estado=1; continue; }
        informes="$INFORMES/tsan-${env#.}"
        rm -rf "$informes"
        mkdir -p "$informes"
        # The builds' own runs of the interpreter report nothing.
        dir="$(TSAN_OPTIONS=report_bugs=0 variante "$env" hilos)" ||
            { log "the ThreadSanitizer build failed for $env"; estado=1; continue; }
        local entorno=(env PYTHONPATH="$dir" RM_ESTRES_SEGUNDOS="${RM_ESTRES_SEGUNDOS:-10}"
            TSAN_OPTIONS="halt_on_error=0:exitcode=0:log_path=$informes/tsan:suppressions=$ROOT/scripts/tsan-python313t.supp")
        "${entorno[@]}" "$py" scripts/construccion.py importa "$dir" >&2 || { estado=1; continue; }
        log "stress and thread tests on $env under ThreadSanitizer"
        set +e
        "${entorno[@]}" "$py" -m pytest -q -rs -p no:cacheprovider tests/test_estres.py tests/test_hilos.py "${PYTEST[@]}" 2>&1 |
            tee "$informes/pytest.log"
        rc=${PIPESTATUS[0]}
        set -e
        [ "$rc" -eq 0 ] || { log "the tests failed on $env under ThreadSanitizer"; estado=1; }
        mapfile -t archivos < <(find "$informes" -name 'tsan.*' | sort)
        [ "${#archivos[@]}" -eq 0 ] || python3 scripts/filtro_tsan.py "${archivos[@]}" || estado=1
        [ "${#archivos[@]}" -gt 0 ] || log "ThreadSanitizer reports on $env: none"
    done
}

ejecutar_memcheck() {
    local env py publicada pruebas extension informes ruta xml rc k malloc supresiones
    for env in "$@"; do
        preparar "$env" "memcheck-${env#.}" || continue
        supresiones=()
        [ "$(version_de "$env")" -ge 3 ] || supresiones=(--suppressions="$ROOT/scripts/valgrind-python27.supp")
        publicada="$(variante "$env" publicada)" &&
            pruebas="$(variante "$env" pruebas)" &&
            extension="$("$py" scripts/construccion.py extension)" ||
            { log "the builds of the memcheck run failed for $env"; estado=1; continue; }
        k=0
        for ruta in "$publicada" "$pruebas"; do
            k=$((k + 1))
            xml="$informes/memcheck.$k.xml"
            log "valgrind memcheck on $env, module from $ruta"
            set +e
            env OPENBLAS_NUM_THREADS=1 PYTHONPATH="$ruta:$extension" "${malloc[@]}" \
                valgrind --tool=memcheck --leak-check=no --num-callers=40 --error-exitcode=97 \
                "${supresiones[@]}" --xml=yes --xml-file="$xml" \
                "$py" scripts/ejercicio_memcheck.py
            rc=$?
            set -e
            if [ "$rc" -ne 0 ] && [ "$rc" -ne 97 ]; then
                log "the memcheck program failed on $env (status $rc)"
                estado=1
            fi
        done
        python3 scripts/filtro_memcheck.py "$informes"/memcheck.*.xml || estado=1
    done
}

PYTEST=("$@")
mapfile -t ASAN < <(con_rol sanitizers)
mapfile -t MEMCHECK < <(con_rol memcheck)
mapfile -t TSAN < <(con_rol tsan)
if [ "${#entornos[@]}" -gt 0 ]; then
    ASAN=("${entornos[@]}")
    MEMCHECK=("${entornos[@]}")
    TSAN=("${entornos[@]}")
fi
# preparar_para ROLE ENV...: the set-up of the environments for ROLE.
preparar_para() {
    local rol="$1" env pares=()
    shift
    [ -z "${RM_PREPARADO:-}" ] || return 0
    for env in "$@"; do pares+=("$env:$rol"); done
    bash scripts/setup.sh "${pares[@]}"
}
case "$QUE" in
    asan) preparar_para sanitizers "${ASAN[@]}" && ejecutar_asan "${ASAN[@]}" ;;
    memcheck) preparar_para memcheck "${MEMCHECK[@]}" && ejecutar_memcheck "${MEMCHECK[@]}" ;;
    tsan) preparar_para tsan "${TSAN[@]}" && ejecutar_tsan "${TSAN[@]}" ;;
    todo)
        preparar_para sanitizers "${ASAN[@]}" && ejecutar_asan "${ASAN[@]}"
        preparar_para memcheck "${MEMCHECK[@]}" && ejecutar_memcheck "${MEMCHECK[@]}"
        ;;
    *)
        log "usage: $0 [asan|memcheck|tsan|todo] [ENV...] [--] [pytest arguments...]"
        exit 2
        ;;
esac
exit $estado
