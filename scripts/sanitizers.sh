#!/usr/bin/env bash
# Memory-safety runs of the module, beside the test suite of scripts/test.sh:
#
# 1. The whole test suite against the module built with AddressSanitizer and
#    UndefinedBehaviorSanitizer (the variant "sanitizada" of tests/variantes.py),
#    on the release and on the debug interpreter.  The interpreters are not
#    built with the sanitizers, so their runtime is preloaded; leak detection
#    is off, since the interpreter keeps its own allocations until it exits.
#    RM_SANITIZADORES=1 makes every other variant that a test builds (the
#    test hooks' one) carry the sanitizers too.  Every process writes its
#    AddressSanitizer reports under build/sanitizers/; UndefinedBehavior-
#    Sanitizer's runtime writes to standard error whatever its options say,
#    and ends the process, so the test that ran it fails and the suite's
#    output is searched for its reports.  Any report fails the run.
# 2. A short run under valgrind memcheck on the release interpreter, of the
#    released build and of the one with the test hooks: all three functions,
#    their failure paths and, with the hooks, every allocation failure of a
#    few calls.  Any memcheck error with
#    a frame in the module fails the run.
#
# Usage: scripts/sanitizers.sh [asan|memcheck|todo] [pytest arguments...]
# (both runs when no argument; the pytest arguments narrow the asan run).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh

QUE="${1:-todo}"
[ "$#" -eq 0 ] || shift
INFORMES="$ROOT/build/sanitizers"
rm -rf "$INFORMES"
mkdir -p "$INFORMES"
estado=0
log() { printf '[sanitizers] %s\n' "$*" >&2; }

# The folder of a variant built for the interpreter $1.
variante() {
    "$1" -c 'import sys; sys.path.insert(0, "tests"); import variantes; print(variantes.construir(sys.argv[1]))' "$2"
}

ejecutar_asan() {
    local asan
    asan="$(gcc -print-file-name=libasan.so)"
    [ -e "$asan" ] || { log "no AddressSanitizer runtime at $asan"; return 1; }
    local env py dir nombre rc
    for env in .venv27 .venv27-dbg; do
        py="$env/bin/python"
        nombre="${env#.}"
        dir="$(variante "$py" sanitizada)"
        local entorno=(env LD_PRELOAD="$asan" RM_SANITIZADORES=1 PYTHONPATH="$dir"
            ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$INFORMES/$nombre.asan"
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        # The suite must import the sanitized build, not the installed one.
        "${entorno[@]}" "$py" -c '
import sys, os, rentabilidadMedidas as m
assert os.path.dirname(os.path.abspath(m.__file__)) == sys.argv[1], m.__file__
print("[sanitizers] %s imports %s" % (sys.executable, m.__file__))' "$dir"
        log "test suite on $env with AddressSanitizer and UndefinedBehaviorSanitizer"
        set +e
        "${entorno[@]}" "$py" -m pytest -q -p no:cacheprovider tests "$@" 2>&1 | tee "$INFORMES/$nombre.pytest.log"
        rc=${PIPESTATUS[0]}
        set -e
        [ "$rc" -eq 0 ] || { log "the test suite failed on $env under the sanitizers"; estado=1; }
    done
    # Reports: AddressSanitizer's files, and whatever reached the output.
    local f archivos=0 salida
    for f in $(find "$INFORMES" -name '*.asan.*' | sort); do
        echo "== $f"
        cat "$f"
        archivos=$((archivos + 1))
    done
    salida="$(cat "$INFORMES"/*.pytest.log | grep -c -E 'runtime error:|ERROR: AddressSanitizer' || true)"
    log "sanitizer reports: $((archivos + salida))"
    [ $((archivos + salida)) -eq 0 ] || estado=1
}

ejecutar_memcheck() {
    local py=.venv27/bin/python
    local publicada pruebas extension
    publicada="$(variante "$py" publicada)"
    pruebas="$(variante "$py" pruebas)"
    extension="$("$py" -c 'import sys; sys.path.insert(0, "tests"); import variantes; print(variantes.extension_prueba())')"
    local programa="$INFORMES/ejercicio.py"
    cat >"$programa" <<'EOF'
# The three functions and their failure paths, twice over; with the test
# hooks also every allocation failure of a few calls.
import sys

import numpy
import rentabilidadMedidas as m
import nulo

EJEMPLO = ([600, 400], 150, 0.02, [10, 5], [10, 5])


def falla(tipo, f, *args, **kwds):
    try:
        f(*args, **kwds)
    except tipo:
        return
    raise AssertionError("%r%r did not raise %s" % (f, args, tipo.__name__))


def con_global(nombre, valor, tipo, f, *args):
    antes = getattr(m, nombre)
    if valor is None:
        delattr(m, nombre)
    else:
        setattr(m, nombre, valor)
    try:
        falla(tipo, f, *args)
    finally:
        setattr(m, nombre, antes)


class Mayor(object):
    def __gt__(self, otro):
        raise ArithmeticError("gt")


def en_el_limite(f, *args):
    """f(*args) with the recursion limit raised one level at a time from the
    current depth, until the call no longer meets it."""
    marco, profundidad = sys._getframe(), 0
    while marco:
        marco, profundidad = marco.f_back, profundidad + 1
    limite = sys.getrecursionlimit()
    try:
        for tope in range(profundidad + 1, profundidad + 20):
            sys.setrecursionlimit(tope)
            try:
                f(*args)
            except RuntimeError:
                continue
            return tope - profundidad
    finally:
        sys.setrecursionlimit(limite)
    raise AssertionError("the recursion limit is met at every depth")


def ejercicio():
    assert abs(m.tir(*EJEMPLO) - 0.013964) < 1e-5
    assert abs(m.tir(iter([600, 400]), 150, 0.02, (10, 5), numpy.array([10, 5])) - 0.013964) < 1e-5
    assert m.tir([1], 0, 0.0, [0], [1]) is None
    m.formulaVan(150.0, 100.0, 0.0, 10.0, 0.25, 3.0)
    m.formulaVan(150, 100, 0, 10, 1, 3)
    m.formulaVan(10 ** 30, 7, 1, 2, 3, 40)
    m.formulaVan(**{u"vidaUtil": 3.0})
    m.formulaVan()
    m.funcionTirAproximacion(1400.0, 150, 0.02, 15, 10, 0.0, 200.0, 0.1)
    m.funcionTirAproximacion()
    falla(TypeError, m.formulaVan, *range(7))
    falla(TypeError, m.funcionTirAproximacion, *range(9))
    falla(TypeError, m.tir, *range(6))
    falla(TypeError, m.formulaVan, 1.0, inversionInicial=2.0)
    falla(TypeError, m.formulaVan, tasa=1)
    falla(TypeError, m.formulaVan, **{u"vida\xfatil": 1})
    assert nulo.observar(m.formulaVan, (), {1: 2})[1] is TypeError
    falla(ZeroDivisionError, m.formulaVan, 100, 50, 0, 1, -1, 3)
    falla(TypeError, m.formulaVan, vidaUtil=None)
    falla(ValueError, m.formulaVan, vidaUtil=float("nan"))
    falla(OverflowError, m.formulaVan, vidaUtil=float("inf"))
    falla(ZeroDivisionError, m.funcionTirAproximacion, step=0.0)
    falla(TypeError, m.funcionTirAproximacion, vidaUtil=None)
    con_global("numpy", None, NameError, m.funcionTirAproximacion)
    con_global("formulaVan", None, NameError, m.funcionTirAproximacion)
    con_global("funcionTirAproximacion", None, NameError, m.tir, *EJEMPLO)
    con_global("formulaVan", lambda **k: Mayor(), ArithmeticError, m.funcionTirAproximacion)
    con_global("formulaVan", lambda **k: numpy.array([1.0, -1.0]), ValueError, m.funcionTirAproximacion)
    con_global("formulaVan", lambda otro: 0, TypeError, m.funcionTirAproximacion)
    con_global("formulaVan", nulo.devolverNulo, SystemError, m.funcionTirAproximacion)
    con_global("funcionTirAproximacion", lambda **k: (1, 2, 3), ValueError, m.tir, *EJEMPLO)
    con_global("funcionTirAproximacion", lambda **k: iter([1]), ValueError, m.tir, *EJEMPLO)
    con_global("funcionTirAproximacion", nulo.devolverNulo, SystemError, m.tir, *EJEMPLO)
    falla(ValueError, m.tir)
    falla(ZeroDivisionError, m.tir, [100], 50, 0.0, [1], [0])
    falla(TypeError, m.tir, [600, None], 150, 0.02, [10, 5], [10, 5])
    falla(TypeError, m.tir, [600, 400], 150, 0.02, [10, None], [10, 5])
    en_el_limite(m.tir, *EJEMPLO)


def fallos_de_memoria():
    llamadas = [
        lambda: m.tir(*EJEMPLO),
        lambda: m.tir([100], 50, 0.0, [1], [0]),
        lambda: m.funcionTirAproximacion(),
        lambda: m.funcionTirAproximacion(vidaUtil=None),
        lambda: m.formulaVan(150, 100, 0, 10, 1, 3),
        lambda: m.formulaVan(100, 50, 0, 1, -1, 3),
    ]
    casos = 0
    for rapidas in (True, False):
        if hasattr(m, "_rutasRapidas"):
            m._rutasRapidas(rapidas)
        for llamada in llamadas:
            n = 1
            while True:
                m._fallarEn(n)
                try:
                    llamada()
                except Exception:
                    pass
                if m._fallarEn(0) < n:
                    break
                casos += 1
                n += 1
    return casos


for _ in range(2):
    ejercicio()
print("[memcheck] %s: the three functions and their failure paths" % m.__file__)
if hasattr(m, "_fallarEn"):
    print("[memcheck] %s: %d allocation-failure cases" % (m.__file__, fallos_de_memoria()))
EOF
    local ruta xml rc k=0
    for ruta in "$publicada" "$pruebas"; do
        k=$((k + 1))
        xml="$INFORMES/memcheck.$k.xml"
        log "valgrind memcheck, module from $ruta"
        set +e
        env OPENBLAS_NUM_THREADS=1 PYTHONPATH="$ruta:$extension" \
            valgrind --tool=memcheck --leak-check=no --num-callers=40 --error-exitcode=97 \
            --suppressions="$ROOT/scripts/valgrind-python27.supp" --xml=yes --xml-file="$xml" \
            "$py" "$programa"
        rc=$?
        set -e
        if [ "$rc" -ne 0 ] && [ "$rc" -ne 97 ]; then
            log "the memcheck program failed (status $rc)"
            estado=1
        fi
    done
    # Errors with a frame in the module fail.  Set aside: the interpreter's
    # own inlined pymalloc address checks (innermost frame in obmalloc.c), and
    # the blocks still held at exit, which the XML output lists whatever
    # --leak-check says (the module's references are the debug interpreter's
    # reference counts' business; its module-wide objects live until exit).
    python3 - "$INFORMES"/memcheck.*.xml <<'EOF' || estado=1
import sys
import xml.etree.ElementTree as ET

modulo = pymalloc = otros = salida = 0
for archivo in sys.argv[1:]:
    for error in ET.parse(archivo).getroot().iter("error"):
        tipo = error.findtext("kind")
        marco = error.find("stack").find("frame")
        if tipo.startswith("Leak_"):
            salida += 1
            continue
        if marco.findtext("file") == "obmalloc.c" and tipo in ("InvalidRead", "UninitCondition", "UninitValue"):
            pymalloc += 1
            continue
        marcos = [(f.findtext("fn") or "?", f.findtext("obj") or "?") for f in error.iter("frame")]
        if any("rentabilidadMedidas" in obj for _fn, obj in marcos):
            modulo += 1
            print("memcheck error in the module's code: %s: %s" % (tipo, error.findtext("what") or
                                                                   error.findtext("xwhat/text")))
            for fn, obj in marcos:
                print("    %s (%s)" % (fn, obj))
        else:
            otros += 1
print("[memcheck] errors with a frame in the module: %d; elsewhere: %d; set aside: %d pymalloc "
      "address checks, %d blocks held at exit" % (modulo, otros, pymalloc, salida))
sys.exit(1 if modulo else 0)
EOF
}

case "$QUE" in
    asan) ejecutar_asan "$@" ;;
    memcheck) ejecutar_memcheck ;;
    todo)
        ejecutar_asan "$@"
        ejecutar_memcheck
        ;;
    *)
        log "usage: $0 [asan|memcheck|todo] [pytest arguments...]"
        exit 2
        ;;
esac
exit $estado
