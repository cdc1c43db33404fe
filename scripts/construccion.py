"""What the build reads and makes, for the shell scripts, from the one place
that says it: setup.py (the sources, headers, compiler flags and the table
of the module's variants), whose variants tests/variantes.py builds.  Run with the
interpreter of the environment concerned:

    python scripts/construccion.py dependencias   every file the build reads
                                                  (sources, headers, setup.py,
                                                  pyproject.toml, the stub)
    python scripts/construccion.py fuentes        the C++ sources
    python scripts/construccion.py cabeceras      the C++ headers
    python scripts/construccion.py banderas       the compiler flags of the
                                                  build for this interpreter
    python scripts/construccion.py variante NAME  builds a variant of
                                                  setup.py's VARIANTES,
                                                  prints its folder
    python scripts/construccion.py extension      builds the test-only
                                                  extension, prints its folder
    python scripts/construccion.py importa DIR    checks that the module
                                                  imported from the path is
                                                  the one in DIR

Lists go one item a line; paths relative to the checkout's root.
"""
from __future__ import print_function

import os
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def _setup():
    sys.path.insert(0, RAIZ)
    import setup
    return setup


def _variantes():
    sys.path.insert(0, os.path.join(RAIZ, "tests"))
    import variantes
    return variantes


def _sin_salida(construir):
    """Runs ``construir()`` with the compilers' standard output sent to
    standard error, so that only the folder it returns is printed."""
    sys.stdout.flush()
    salida = os.dup(1)
    os.dup2(2, 1)
    try:
        return construir()
    finally:
        sys.stdout.flush()
        os.dup2(salida, 1)
        os.close(salida)


# What pip installs from the checkout besides the library, and what tells it
# how: the type stub (of the Python 3 build; on 2.7 a change to it only
# makes a needless build) and the build's description.
PAQUETE = ["setup.py", "pyproject.toml", "rentabilidadMedidas-stubs/__init__.pyi"]


def dependencias():
    setup = _setup()
    return setup.SOURCES + setup.HEADERS + PAQUETE


def banderas():
    setup = _setup()
    return setup.CXXFLAGS + ["-I", RAIZ] + setup.cabeceras_del_interprete()


def variante(nombre):
    return [_sin_salida(lambda: _variantes().construir(nombre))]


def extension():
    return [_sin_salida(lambda: _variantes().extension_prueba())]


def importa(carpeta):
    import rentabilidadMedidas as m
    cargado = os.path.dirname(os.path.abspath(m.__file__))
    if cargado != os.path.abspath(carpeta):
        sys.exit("%s imports %s, not the build in %s" % (sys.executable, m.__file__, carpeta))
    return ["%s imports %s" % (sys.executable, m.__file__)]


# Each command: its function and its number of arguments.
ORDENES = {
    "dependencias": (dependencias, 0),
    "fuentes": (lambda: _setup().SOURCES, 0),
    "cabeceras": (lambda: _setup().HEADERS, 0),
    "banderas": (banderas, 0),
    "variante": (variante, 1),
    "extension": (extension, 0),
    "importa": (importa, 1),
}


def main(argv):
    if not argv or argv[0] not in ORDENES or len(argv) - 1 != ORDENES[argv[0]][1]:
        sys.exit(__doc__)
    for linea in ORDENES[argv[0]][0](*argv[1:]):
        print(linea)


if __name__ == "__main__":
    main(sys.argv[1:])
