"""Builds variants of the module from the same sources, for tests that need
a build of their own, and runs Python code against them in a new process.
The variants and what each adds to the released build are setup.py's
``VARIANTES``, beside the build's own description; here each is built for
the running interpreter into a folder of its own under build/variantes/.
With ``RM_COBERTURA=1`` (the coverage run of scripts/cobertura.sh) every
variant but ``cobertura`` is also instrumented, into a folder of its own, so
that the lines only they reach count too.

With ``RM_SANITIZADORES=1`` in the environment (the sanitizer run), every
variant is also built with the sanitizers, into a folder of its own, so that
the tests which run a variant in a child interpreter check it as well.

The test-only C++ extension of ``tests/extension_prueba`` is built here too
(``extension_prueba()``), and ``correr`` runs Python code in a new
interpreter against the module that the running one imports.
"""
import ast
import fcntl
import os
import subprocess
import sys

from compat import PY3

PRUEBAS = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(PRUEBAS)

sys.path.insert(0, RAIZ)
try:
    from setup import COBERTURA, SANITIZADORES, SANITIZADORES_ENLACE, VARIANTES  # the build's own table
finally:
    del sys.path[0]

MACROS = dict((nombre, v.get("macros", [])) for nombre, v in VARIANTES.items())


def sanitizando():
    """Whether this is the sanitizer run, in which every variant carries the
    sanitizers."""
    return os.environ.get("RM_SANITIZADORES") == "1"


def cubriendo():
    """Whether this is the coverage run, in which every variant is
    instrumented."""
    return os.environ.get("RM_COBERTURA") == "1"


def _abi():
    """The interpreter kind a build is for, as part of its folder's name: the
    Python version, free-threaded or not ("t", whose ABI is another), and
    release or debug.  NumPy is not linked (the module and the test
    extension recognise its types by name), so the two 3.11 release
    environments share their builds."""
    libre = "t" if "t" in getattr(sys, "abiflags", "") else ""
    return "py%d%d%s-%s" % (sys.version_info[0], sys.version_info[1], libre,
                            "dbg" if hasattr(sys, "gettotalrefcount") else "rel")


def _opciones(nombre):
    v = VARIANTES[nombre]
    compilar = list(v.get("compilar", ()))
    enlazar = list(v.get("enlazar", ()))
    if sanitizando() and not compilar:
        compilar, enlazar = list(SANITIZADORES), list(SANITIZADORES_ENLACE)
    if cubriendo() and nombre != "cobertura":
        compilar, enlazar = compilar + COBERTURA, enlazar + ["--coverage"]
    return list(v.get("macros", ())), compilar, enlazar


def carpeta(nombre):
    sufijo = "-san" if sanitizando() and nombre != "sanitizada" else ""
    sufijo += "-cov" if cubriendo() and nombre != "cobertura" else ""
    return os.path.join(RAIZ, "build", "variantes", "%s%s-%s" % (nombre, sufijo, _abi()))


def _entorno_de_compilacion(compilador=None):
    # The compilers need no sanitizer runtime, even in the sanitizer run.
    entorno = dict(os.environ)
    for clave in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        entorno.pop(clave, None)
    if compilador:
        entorno["CXX"] = compilador
    return entorno


def _compilar(destino, extension, compilador=None):
    """Runs setup.py's BuildExt on ``extension`` (the text of an expression
    that makes the Extension, with ``setup`` imported) into ``destino``; the
    Extension's ``depends`` (setup.py's own for the module's variants) are
    the files whose change rebuilds it.  A lock keeps two test runs of the
    same checkout from building one folder at the same time."""
    temporal = destino + "-tmp"
    codigo = (
        "import sys; sys.path.insert(0, %r); sys.argv = ['setup.py'];"
        "import setup; from setuptools import setup as s;"
        "e = %s;"
        "s(name=e.name, ext_modules=[e], cmdclass={'build_ext': setup.BuildExt},"
        " script_args=['-q', 'build_ext', '-b', %r, '-t', %r])"
        % (RAIZ, extension, destino, temporal)
    )
    padre = os.path.dirname(destino)
    if not os.path.isdir(padre):
        try:
            os.makedirs(padre)
        except OSError:
            if not os.path.isdir(padre):
                raise
    with open(destino + ".lock", "w") as cerrojo:
        fcntl.flock(cerrojo, fcntl.LOCK_EX)
        subprocess.check_call([sys.executable, "-c", codigo], cwd=RAIZ, env=_entorno_de_compilacion(compilador))
    return destino


_hechas = {}


def construir(nombre):
    """Builds the variant (once per process and interpreter kind; distutils
    rebuilds only when a source, a header or setup.py changed) and returns
    the folder that holds it."""
    destino = carpeta(nombre)
    if destino not in _hechas:
        macros, compilar, enlazar = _opciones(nombre)
        _hechas[destino] = _compilar(
            destino, "setup.extension(macros=%r, extra_compile=%r, extra_link=%r)" % (macros, compilar, enlazar),
            VARIANTES[nombre].get("compilador"))
    return _hechas[destino]


def extension_prueba():
    """Builds the test-only extension ``nulo`` (tests/extension_prueba) with
    the module's own compiler settings and returns the folder that holds it."""
    destino = os.path.join(RAIZ, "build", "extension_prueba", _abi())
    if destino not in _hechas:
        fuente = os.path.relpath(os.path.join(PRUEBAS, "extension_prueba", "nulo.cpp"), RAIZ)
        _hechas[destino] = _compilar(
            destino,
            "setup.Extension('nulo', sources=[%r], depends=[%r], extra_compile_args=setup.CXXFLAGS,"
            " language='c++')" % (fuente, os.path.join(RAIZ, "setup.py")))
    return _hechas[destino]


def _texto(salida_):
    """What a child printed, as the native string: bytes on 2.7, text decoded
    from UTF-8 on 3."""
    return salida_.decode("utf-8", "replace") if PY3 else salida_


def correr(codigo, args=(), rutas=()):
    """Runs ``codigo`` in a new interpreter of the running kind, with the
    module that this process imports (the installed one, or the build that
    the coverage or sanitizer run puts on PYTHONPATH) and the tests' helpers
    importable; returns (exit status, stdout, stderr), as native strings."""
    entorno = dict(os.environ)
    heredada = [os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else []
    entorno["PYTHONPATH"] = os.pathsep.join(list(rutas) + [PRUEBAS] + heredada)
    entorno.pop("RM_VERSION_PRUEBA", None)
    p = subprocess.Popen([sys.executable] + list(args) + ["-c", codigo], env=entorno, cwd=PRUEBAS,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate()
    return p.returncode, _texto(out), _texto(err)


def salida(rc, out, err):
    """The value that the code run by ``correr`` or ``ejecutar`` printed
    last, as a repr of literals."""
    assert rc == 0, err
    return ast.literal_eval(out.strip().splitlines()[-1])


def ejecutar(nombre, codigo, env=None, args=(), rutas=()):
    """Runs ``codigo`` in a new interpreter of the same kind with the variant
    first on the path, then the folders ``rutas`` and the tests' folder;
    returns (exit status, stdout, stderr)."""
    entorno = dict(os.environ)
    entorno["PYTHONPATH"] = os.pathsep.join([construir(nombre)] + list(rutas) + [PRUEBAS])
    entorno.update(env or {})
    p = subprocess.Popen([sys.executable] + list(args) + ["-c", codigo], env=entorno, cwd=RAIZ,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate()
    return p.returncode, _texto(out), _texto(err)
