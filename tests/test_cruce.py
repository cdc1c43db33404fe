# -*- coding: utf-8 -*-
"""The same argument sets give the same outcomes on every build: each
environment with the role cross-build in scripts/entornos.txt (Python 2.7
with NumPy 1.16, Python 3.11 with NumPy 1.26 and NumPy 2, Python 3.12 and
3.13 with NumPy 2; release, debug and free-threaded) against the first of
them, 2.7's release build.  The stage "cross-build" of scripts/test.sh runs
this file alone, once, after the builds (RM_CRUCE=1; the suites leave it
out, see conftest.py): one test per environment, so that a difference
names the build that differs.

Each environment of the checkout runs tests/cruce.py on one shared file of
argument sets.  The outcomes must agree on the result's type name (a long
counts as an int) and value bits, on the exception's type, on the module's
traceback entries, and on the module's own binding and name messages.  The
differences that the two interpreters make unavoidable are allowed and
counted:

- on Python 3, a comparison between types it cannot order raises the
  TypeError at the comparison's line where 2.7 ordered them;
- on Python 3, a keyword given as bytes is not a string, and a ** key that
  is no string fails in the interpreter before the call, with its own
  "keywords must be strings" and no entry of the module, where 2.7 bound
  or named a byte string and gave the module's binding error for others;
- NumPy's own exceptions may be subclasses of the interpreter's
  (UFuncTypeError of TypeError);
- the sets with NumPy scalars other than float64 rates (float32, NumPy ints)
  or a huge int beside a float64 follow NumPy's own rules, which differ: on
  2.7 NumPy's int64 is a subclass of the interpreter's int, so such results
  can be a float there and a float64 on 3, NumPy integer powers wrap around
  on 3 where 2.7's int arithmetic does not, and NumPy 2 keeps the result
  types of float32 and NumPy integers that NumPy 1 widened (NEP 50);
- with NumPy 2, an int grown beyond int64 beside a float64 gives a float64
  of the same value where NumPy 1 gave a float.
"""
import json
import os
import subprocess
import sys
import tempfile

import pytest

import cruce

PRUEBAS = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(PRUEBAS)
sys.path.insert(0, os.path.join(RAIZ, "scripts"))
try:
    import entornos
finally:
    del sys.path[0]
ENTORNOS = entornos.con_rol("cross-build")
BASE = ENTORNOS[0]
# Lines of comparisons, where Python 3 may refuse to order two values.
LINEAS_DE_COMPARACION = {60, 63, 107, 108, 120, 122}
LINEAS_DE_DEFINICION = {10, 38, 77}


def _desenlaces(entorno, ruta):
    """The outcomes of the sets in ``ruta`` on the environment's installed
    build.  A PYTHONPATH that the running process was given (a sanitizer or
    coverage run points it at a variant built for its own interpreter) is
    not the others', nor is PYTHONMALLOC=malloc, which the free-threaded
    interpreter refuses (it allocates with mimalloc only)."""
    assert os.path.exists(os.path.join(RAIZ, entorno, "pyvenv.cfg")), "%s is missing: bash scripts/setup.sh" % entorno
    hijos = dict((k, v) for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONMALLOC"))
    # Through scripts/en.sh, which runs the chroot's environments inside it
    # (the file of sets is in the checkout, which the chroot sees at the
    # same path).
    p = subprocess.Popen(["bash", os.path.join(RAIZ, "scripts", "en.sh"), entorno, "python",
                          os.path.join(PRUEBAS, "cruce.py"), ruta], cwd=RAIZ, env=hijos,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate()
    assert p.returncode == 0, (entorno, err)
    return json.loads(out.decode("utf-8"))


@pytest.fixture(scope="module")
def sets():
    """The argument sets in a file, and their outcomes on the base build."""
    casos = cruce.casos(20261223, 2400)
    # In the checkout's build/, which every environment sees, the chroot's
    # too (its /tmp is its own).
    carpeta = os.path.join(RAIZ, "build")
    if not os.path.isdir(carpeta):
        os.makedirs(carpeta)
    fd, ruta = tempfile.mkstemp(suffix=".json", dir=carpeta)
    with os.fdopen(fd, "w") as archivo:
        json.dump(casos, archivo)
    try:
        yield casos, ruta, _desenlaces(BASE, ruta)
    finally:
        os.remove(ruta)


def _propio(d):
    """Whether the outcome is an error whose message the module itself
    makes: a binding error (at a definition line) or a NameError."""
    if d[0] != "error":
        return False
    return d[1] == "NameError" or (d[3] and d[3][-1][1] in LINEAS_DE_DEFINICION)


def _permitida(caso, base, otro, numpy2):
    """Why this difference is allowed, or None."""
    if otro[0] == "error" and otro[1] == "TypeError":
        if otro[3] and otro[3][-1][1] in LINEAS_DE_COMPARACION and "not supported between" in otro[2]:
            return "comparison"
        if otro[2] == "keywords must be strings" and not otro[3] and any(
                not k.startswith("'") for k, _v in caso[2]):
            return "keyword not a string"
    if base[0] == otro[0] == "error" and base[1:4:2] == otro[1:4:2] and not _propio(base):
        return "NumPy exception"
    if cruce.clase(caso) == "numpy":
        if base[0] == otro[0] == "ok" and base[2] == otro[2]:
            return "NumPy scalar type"
        return "NumPy 2 rules" if numpy2 else "NumPy integer rules"
    if (numpy2 and base[0] == otro[0] == "ok" and base[1:] == ["float", otro[2]] and otro[1] == "numpy.float64"
            and "float64" in repr(caso)):
        # An int that grew too large for int64 beside a float64: NumPy 1
        # left it to the interpreter's float arithmetic, NumPy 2 makes a
        # float64 of the same value.
        return "NumPy 2 huge int"
    return None


def _igual(base, otro):
    if base[0] != otro[0]:
        return False
    if base[0] == "ok":
        return base[1:] == otro[1:]
    if base[1] != otro[1] or base[3] != otro[3] or base[4] != otro[4]:
        return False
    return base[2] == otro[2] if _propio(base) else True


@pytest.mark.parametrize("entorno", ENTORNOS[1:])
def test_mismos_desenlaces_que_la_base(sets, entorno):
    casos, ruta, base = sets
    resultado = _desenlaces(entorno, ruta)
    numpy2 = resultado["numpy"].startswith("2.")
    permitidas, informe, distintas = {}, [], 0
    for caso, b, o in zip(casos, base["desenlaces"], resultado["desenlaces"]):
        if _igual(b, o):
            continue
        motivo = _permitida(caso, b, o, numpy2)
        if motivo:
            permitidas[motivo] = permitidas.get(motivo, 0) + 1
            continue
        distintas += 1
        if distintas <= 10:
            informe.append("%r\n  %s %r\n  %s %r" % (caso, BASE, b, entorno, o))
    sys.stdout.write("%s (Python %s, NumPy %s): %d sets, allowed differences %r\n"
                     % (entorno, resultado["version"], resultado["numpy"], len(casos), permitidas))
    assert distintas == 0, "%s differs from %s in %d sets:\n%s" % (entorno, BASE, distintas, "\n".join(informe))


def test_los_conjuntos_cubren_cada_funcion_y_desenlace(sets):
    """The sets reach results and failures of every function, the binding
    errors among them, so that agreement means something."""
    casos, _ruta, base = sets
    vistos = set()
    for caso, d in zip(casos, base["desenlaces"]):
        vistos.add((caso[0], d[0]))
        if _propio(d):
            vistos.add((caso[0], "propio"))
    for funcion in ("formulaVan", "funcionTirAproximacion", "tir"):
        assert set([(funcion, "ok"), (funcion, "error")]) <= vistos, funcion
    assert ("formulaVan", "propio") in vistos
