#!/usr/bin/env bash
# The differential fuzzer: coverage-guided calls of the module, each judged
# against the pure-Python reference (tests/diferencial.py says what an input
# holds and how its call is judged; scripts/fuzz.py is atheris's driver).
#
#   bash scripts/fuzz.sh [SECONDS]     fuzzes for SECONDS (60 when not given)
#   bash scripts/fuzz.sh --fusionar    folds into tests/fuzz/corpus/ the seeds
#                                      and the inputs of earlier runs that
#                                      add coverage to it, and no run
#
# It runs on the environment with the role fuzzing in scripts/entornos.txt
# (.venv311; RM_FUZZ_ENTORNO names another), and sets it up for that role
# (scripts/setup.sh: clang 14 with its runtime, atheris) unless
# scripts/test.sh, which sets everything up once, runs it.  It builds the
# module with clang 14 and -fsanitize=fuzzer-no-link,address,undefined (the
# variant "fuzz" of setup.py's VARIANTES), links libFuzzer and
# AddressSanitizer's runtime (which holds UndefinedBehaviorSanitizer's) from
# clang 14's own libraries into build/fuzz/asan_with_fuzzer.so, and runs
# scripts/fuzz.py on that environment with that library preloaded, over the corpus kept in tests/fuzz/corpus/ and
# what earlier runs added in build/fuzz/corpus/.  Python allocates through
# malloc (PYTHONMALLOC=malloc), so that AddressSanitizer sees every object;
# leak detection is off, since the interpreter keeps its own allocations.
#
# A disagreement with the reference, or a sanitizer report, stops the run
# and fails it: libFuzzer leaves the input in build/fuzz/ (crash-HASH), and
# it is copied into tests/fuzz/fallos/, where the test suite replays it on
# every environment from then on (tests/test_diferencial.py): commit it.
# Replay one by hand: .venv311/bin/python tests/diferencial.py FILE.  With
# RM_REFERENCIA=FILE the calls are judged against that copy of the
# reference, and what it finds is not copied.
#
# RM_FUZZ_CARPETA=DIR keeps the run's files (its corpus, what it found, its
# log and its copy of the build) in DIR instead of build/fuzz/, for two runs
# at once.
#
# At the end it prints the calls made and the calls a second, the module's
# edges that the corpus covers (libFuzzer's count, out of the module's
# instrumented edges), and the lines of the module's sources that the corpus
# runs: every input of both corpus folders replayed against the module built
# with gcov's instrumentation (the variant "cobertura"), with the report of
# scripts/informe_cobertura.py, also written to build/fuzz/cobertura.txt.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

fusionar=""
SEGUNDOS=60
case "${1:-}" in
    --fusionar) fusionar=1 ;;
    "") ;;
    *)
        [[ "$1" =~ ^[1-9][0-9]*$ ]] || { log "usage: $0 [SECONDS | --fusionar]"; exit 2; }
        SEGUNDOS="$1"
        ;;
esac

# The environment: the first with the role fuzzing, or RM_FUZZ_ENTORNO.
ENTORNO="${RM_FUZZ_ENTORNO:-$(con_rol fuzzing | head -n 1)}"
[ -n "$ENTORNO" ] || { log "no environment has the role fuzzing in scripts/entornos.txt"; exit 2; }
conocido "$ENTORNO"
[ -n "${RM_PREPARADO:-}" ] || bash scripts/setup.sh "$ENTORNO:fuzzing"
PY="$(python_de "$ENTORNO")"
TRABAJO="${RM_FUZZ_CARPETA:-$ROOT/build/fuzz}"
[[ "$TRABAJO" == /* ]] || TRABAJO="$LLAMADOR/$TRABAJO"
CORPUS="$ROOT/tests/fuzz/corpus"
FALLOS="$ROOT/tests/fuzz/fallos"
mkdir -p "$TRABAJO/corpus" "$CORPUS" "$FALLOS"

# libFuzzer and the sanitizers' runtime as one library to preload, from
# clang 14's static runtime: AddressSanitizer's (with
# UndefinedBehaviorSanitizer's, and its C++ part) without its pre-init part,
# which a shared library cannot hold.
RUNTIME="$(clang-14 -print-resource-dir)/lib/linux"
PRECARGA="$TRABAJO/asan_with_fuzzer.so"
if [ ! -f "$PRECARGA" ] || [ "$RUNTIME/libclang_rt.asan-x86_64.a" -nt "$PRECARGA" ]; then
    log "linking libFuzzer and the sanitizer runtime of clang 14 into $PRECARGA"
    cp "$RUNTIME/libclang_rt.asan-x86_64.a" "$TRABAJO/asan.a"
    ar d "$TRABAJO/asan.a" asan_preinit.cpp.o
    clang++-14 -shared -o "$PRECARGA" -Wl,--whole-archive "$TRABAJO/asan.a" \
        "$RUNTIME/libclang_rt.asan_cxx-x86_64.a" "$RUNTIME/libclang_rt.fuzzer_no_main-x86_64.a" \
        -Wl,--no-whole-archive -lpthread -ldl -lrt -lm
    rm -f "$TRABAJO/asan.a"
fi

# The run loads its own copy of the build, which a later build cannot
# change under it.
MODULO="$TRABAJO/modulo"
rm -rf "$MODULO"
cp -r "$("$PY" scripts/construccion.py variante fuzz)" "$MODULO"
ENTORNO=(env LD_PRELOAD="$PRECARGA" PYTHONPATH="$MODULO" PYTHONMALLOC=malloc
    ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:allocator_may_return_null=1:symbolize=1"
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
"${ENTORNO[@]}" "$PY" scripts/construccion.py importa "$MODULO" >&2

OPCIONES=(-max_len=512 -timeout=60 -rss_limit_mb=6144 -print_final_stats=1 -artifact_prefix="$TRABAJO/")

if [ -n "$fusionar" ]; then
    "$PY" tests/diferencial.py --semillas "$TRABAJO/semillas"
    antes=$(find "$CORPUS" -type f | wc -l)
    "${ENTORNO[@]}" "$PY" scripts/fuzz.py "${OPCIONES[@]}" -merge=1 "$CORPUS" "$TRABAJO/corpus" "$TRABAJO/semillas"
    log "tests/fuzz/corpus: $antes inputs before, $(find "$CORPUS" -type f | wc -l) now"
    exit 0
fi

log "fuzzing for $SEGUNDOS s over $(find "$CORPUS" -type f | wc -l) kept inputs and $(find "$TRABAJO/corpus" -type f | wc -l) of earlier runs"
marca="$TRABAJO/.inicio"
touch "$marca"
set +e
"${ENTORNO[@]}" "$PY" scripts/fuzz.py "${OPCIONES[@]}" -max_total_time="$SEGUNDOS" \
    "$TRABAJO/corpus" "$CORPUS" 2>&1 | tee "$TRABAJO/fuzz.log"
estado=${PIPESTATUS[0]}
set -e

# What it found: every input that libFuzzer left, into the suite's failures
# (not when judged against another reference, whose faults they are).
nuevos=0
for f in $(find "$TRABAJO" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \
    -o -name 'leak-*' \) -newer "$marca"); do
    nuevos=$((nuevos + 1))
    if [ -n "${RM_REFERENCIA:-}" ]; then
        log "left $f (replay: RM_REFERENCIA=$RM_REFERENCIA $PY tests/diferencial.py $f)"
        continue
    fi
    cp "$f" "$FALLOS/"
    log "left $f, copied into tests/fuzz/fallos/ (replay: $PY tests/diferencial.py tests/fuzz/fallos/$(basename "$f"))"
done

# The figures: libFuzzer's final statistics and its last coverage line.
ejecutadas="$(sed -n 's/^stat::number_of_executed_units: *//p' "$TRABAJO/fuzz.log" | tail -n1)"
por_segundo="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$TRABAJO/fuzz.log" | tail -n1)"
total="$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$TRABAJO/fuzz.log" | head -n1)"
cubiertas="$(grep -o 'cov: [0-9]*' "$TRABAJO/fuzz.log" | tail -n1 | cut -d' ' -f2)"
log "calls: ${ejecutadas:-?} in $SEGUNDOS s, ${por_segundo:-?} a second; the module's edges covered: ${cubiertas:-?} of ${total:-?}"

# The lines that the corpus runs, from the gcov build.
COBERTURA="$("$PY" scripts/construccion.py variante cobertura)"
# The counts go beside the objects, in the build's temporary folder.
CUENTAS="$COBERTURA-tmp"
find "$CUENTAS" -name '*.gcda' -delete
find "$CORPUS" "$TRABAJO/corpus" -type f -print0 |
    PYTHONPATH="$COBERTURA" xargs -0 "$PY" tests/diferencial.py --resumen >"$TRABAJO/replay.log" 2>&1 || true
mapfile -t propios < <("$PY" scripts/construccion.py dependencias)
python3 scripts/informe_cobertura.py --desde "$CUENTAS" --de "the fuzzer's corpus" "${propios[@]}" \
    >"$TRABAJO/cobertura.txt" || true
log "lines of the module's sources that the corpus runs: $(sed -n 's/^  total *//p' "$TRABAJO/cobertura.txt") ($TRABAJO/cobertura.txt)"

if [ "$estado" -ne 0 ] || [ "$nuevos" -gt 0 ]; then
    log "FAILED: $nuevos input(s) where the module and the reference disagree or a sanitizer reported (status $estado)"
    exit 1
fi
log "no disagreement and no sanitizer report"
