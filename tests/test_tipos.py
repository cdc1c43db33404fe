"""The type stub against a host's calls: mypy --strict and pyright's strict
mode, each against the running environment's NumPy, on two host files of
tests/tipos/: the calls a host makes on purpose (anfitrion_correcto.py),
which must pass with no report, and those it makes by mistake
(anfitrion_erroneo.py), each marked ``# error`` and each reported, with no
report on any other line.  The right calls also run, against the installed
module.

The checkers are tools of the checkout (scripts/setup.sh, for the role
suite: mypy in .tools/tipos, pyright in .tools/pyright); they read the
checkout's stub, copied beside the host files as the module's own, which
both find before an installed one."""
import json
import os
import re
import shutil
import subprocess
import sys

import pytest

from compat import PY3

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(AQUI)
STUB = os.path.join(RAIZ, "rentabilidadMedidas-stubs", "__init__.pyi")
CORRECTO, ERRONEO = "anfitrion_correcto.py", "anfitrion_erroneo.py"
MYPY = os.path.join(RAIZ, ".tools", "tipos", "bin", "mypy")
PYRIGHT = os.path.join(RAIZ, ".tools", "pyright", "node_modules", ".bin", "pyright")
AJUSTE = "bash scripts/setup.sh ENV:suite"


def _falta():
    """Why the checkers cannot run here, or None."""
    if not PY3:
        return "the stub is installed with the Python 3 build"
    if os.environ.get("RM_SANITIZADORES") == "1":
        return "the sanitizer run checks the module only"
    if os.environ.get("RM_EN_CHROOT") == "1":
        return "the type checkers are tools of the machine, which the chroot has not"
    return None




def _mypy(carpeta):
    """mypy --strict on the host files, as (file, line) of each error."""
    if not os.path.exists(MYPY):
        pytest.skip("mypy is not installed in .tools/tipos (%s)" % AJUSTE)
    orden = [MYPY, "--strict", "--config-file", "", "--cache-dir", os.devnull,
             "--python-executable", sys.executable, "--python-version", "%d.%d" % sys.version_info[:2],
             "--no-error-summary", CORRECTO, ERRONEO]
    salida, codigo = _correr(orden, carpeta)
    assert codigo in (0, 1), salida
    return [(m.group(1), int(m.group(2)), linea) for linea in salida.splitlines()
            for m in [re.match(r"(.+?):(\d+): error: ", linea)] if m]


def _pyright(carpeta):
    """pyright's strict mode on the host files and the stub, as (file, line)
    of each error or warning."""
    if not os.path.exists(PYRIGHT):
        pytest.skip("pyright is not installed in .tools/pyright (%s)" % AJUSTE)
    if not _programa("node"):
        pytest.skip("pyright needs Node.js, which is not on the PATH")
    with open(os.path.join(carpeta, "pyrightconfig.json"), "w") as archivo:
        json.dump({"typeCheckingMode": "strict"}, archivo)
    orden = [PYRIGHT, "--outputjson", "--pythonpath", sys.executable, CORRECTO, ERRONEO, "rentabilidadMedidas.pyi"]
    salida, codigo = _correr(orden, carpeta)
    assert codigo in (0, 1), salida
    return [(os.path.basename(d["file"]), d["range"]["start"]["line"] + 1, d["message"].splitlines()[0])
            for d in json.loads(salida)["generalDiagnostics"] if d["severity"] in ("error", "warning")]


def _programa(nombre):
    return any(os.access(os.path.join(d, nombre), os.X_OK) for d in os.environ.get("PATH", "").split(os.pathsep))


def _correr(orden, carpeta):
    proceso = subprocess.Popen(orden, cwd=carpeta, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    salida = proceso.communicate()[0].decode("utf-8", "replace")
    return salida, proceso.returncode


def _marcadas():
    with open(os.path.join(AQUI, "tipos", ERRONEO)) as archivo:
        return set(n for n, linea in enumerate(archivo, 1) if linea.rstrip().endswith("# error"))


@pytest.mark.skipif(_falta() is not None, reason=str(_falta()))
@pytest.mark.parametrize("comprobar", [_mypy, _pyright], ids=["mypy", "pyright"])
def test_el_stub_acepta_las_llamadas_correctas_y_senala_cada_error(tmpdir, comprobar):
    carpeta = str(tmpdir)
    for nombre in (CORRECTO, ERRONEO):
        shutil.copy(os.path.join(AQUI, "tipos", nombre), carpeta)
    shutil.copy(STUB, os.path.join(carpeta, "rentabilidadMedidas.pyi"))
    informes = comprobar(carpeta)
    # Nothing outside the marked lines of the wrong calls: the right calls,
    # the stub itself and the wrong file's other lines are clean.
    fuera = [i for i in informes if i[0] != ERRONEO or i[1] not in _marcadas()]
    assert fuera == []
    senaladas = set(i[1] for i in informes)
    assert sorted(_marcadas() - senaladas) == []
    assert _marcadas()


@pytest.mark.skipif(not PY3, reason="the host file is written for Python 3")
def test_las_llamadas_correctas_corren():
    """The right calls are right for the module too: the host file runs to
    its end, through the rate of the README's example."""
    salida, codigo = _correr([sys.executable, CORRECTO], os.path.join(AQUI, "tipos"))
    assert (codigo, "0.013963996372117636 1.40 %" in salida) == (0, True), salida
