"""Builds variants of the module from the same sources, for tests that need
a build of their own, and runs Python code against them in a new process.

- ``pruebas``: the test hooks (``RM_PRUEBAS``): the version check reads
  ``RM_VERSION_PRUEBA`` when it is set, and object creation can be made to
  fail (see ``marco/crear.h``).
"""
import os
import subprocess
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MACROS = {
    "pruebas": [("RM_PRUEBAS", "1")],
}


def carpeta(nombre):
    abi = "dbg" if hasattr(sys, "gettotalrefcount") else "rel"
    return os.path.join(RAIZ, "build", "variantes", "%s-%s" % (nombre, abi))


def construir(nombre):
    """Builds the variant (once per interpreter kind; distutils rebuilds only
    what changed) and returns the folder that holds it."""
    destino = carpeta(nombre)
    temporal = destino + "-tmp"
    codigo = (
        "import sys; sys.path.insert(0, %r); sys.argv = ['setup.py'];"
        "import setup; from setuptools import setup as s;"
        "s(name='rentabilidadMedidas', ext_modules=[setup.extension(macros=%r)],"
        " cmdclass={'build_ext': setup.BuildExt},"
        " script_args=['-q', 'build_ext', '-b', %r, '-t', %r])" % (RAIZ, MACROS[nombre], destino, temporal)
    )
    subprocess.check_call([sys.executable, "-c", codigo], cwd=RAIZ)
    return destino


def ejecutar(nombre, codigo, env=None, args=()):
    """Runs ``codigo`` in a new interpreter of the same kind with the variant
    first on the path; returns (exit status, stdout, stderr)."""
    entorno = dict(os.environ)
    entorno["PYTHONPATH"] = construir(nombre) + os.pathsep + os.path.dirname(os.path.abspath(__file__))
    entorno.update(env or {})
    p = subprocess.Popen([sys.executable] + list(args) + ["-c", codigo], env=entorno, cwd=RAIZ,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate()
    return p.returncode, out, err
