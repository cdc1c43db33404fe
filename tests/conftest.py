import hashlib
import os
import sys

import pytest

# The tests import the module installed in the running environment, and the
# pure-Python reference and helpers beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# The cross-build comparison runs every environment's interpreter: it is a
# stage of its own (scripts/test.sh --etapa cross-build, which sets
# RM_CRUCE=1), once, not a part of each environment's suite.
collect_ignore = [] if os.environ.get("RM_CRUCE") == "1" else ["test_cruce.py"]


@pytest.fixture(scope="module")
def nulo():
    """The test-only extension ``nulo`` (tests/extension_prueba), built for
    the running interpreter: a callee that returns NULL without an
    exception, and calls made with a given number of recursion checks
    left."""
    import variantes
    sys.path.insert(0, variantes.extension_prueba())
    try:
        import nulo
    finally:
        del sys.path[0]
    return nulo


# ---------------------------------------------------------------------------
# The installed build against the checkout's sources
#
# The suite tests the module installed in the running environment, which
# scripts/build.sh (and so scripts/test.sh) builds from the checkout and
# stamps with the hash of what the build read (ENV/.stamp-build: the hash,
# then the files, one a line).  A run of pytest by hand after a source
# changed would test the old build: the same hash, taken over the same files
# of the checkout as they are now, tells it, and the run stops in one line.
# A module that a variant's folder on PYTHONPATH provides (the sanitizers,
# coverage) is not the installed one, and is not checked.  An environment
# without the stamp had its module installed by other means (pip by hand),
# or its last build failed; one whose module is newer than its stamp had it
# installed again by other means after the build: in both the run goes on,
# and says so in one line.

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def _en_bytes(texto):
    return texto if isinstance(texto, bytes) else texto.encode(sys.getfilesystemencoding(), "surrogateescape")


def huella(archivos, cxx):
    """scripts/build.sh's hash of the build's files (paths relative to the
    checkout's root, as bytes) for the compiler ``cxx``: the compiler's
    name, each file's sha256sum line, and the names in the files' folders;
    None when a file is gone."""
    texto = [b"CXX=" + _en_bytes(cxx) + b"\n"]
    raiz = _en_bytes(RAIZ)
    for archivo in archivos:
        try:
            with open(os.path.join(raiz, archivo), "rb") as f:
                contenido = f.read()
        except (IOError, OSError):
            return None
        texto.append(hashlib.sha256(contenido).hexdigest().encode("ascii") + b"  " + archivo + b"\n")
    for carpeta in sorted(set(os.path.dirname(a) for a in archivos) - set([b""])):
        texto.append(carpeta + b":\n")
        texto.extend(nombre + b"\n" for nombre in sorted(os.listdir(os.path.join(raiz, carpeta))))
    return hashlib.sha256(b"".join(texto)).hexdigest()


def _modulo_instalado():
    """The file of the module that an import would load, without loading
    it."""
    if sys.version_info[0] >= 3:
        import importlib.util
        hallado = importlib.util.find_spec("rentabilidadMedidas")
        return hallado.origin if hallado and hallado.origin else None
    import imp
    try:
        archivo, ruta, _ = imp.find_module("rentabilidadMedidas")
    except ImportError:
        return None
    if archivo:
        archivo.close()
    return ruta


def estado_de_la_construccion():
    """(blocking, line) about the installed module, or None when there is
    nothing to say."""
    modulo = _modulo_instalado()
    if not modulo or os.path.basename(os.path.dirname(modulo)) != "site-packages":
        return None
    entorno = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(modulo))))
    nombre = os.path.relpath(entorno, RAIZ)
    # scripts/build.sh builds the environments of the checkout only.
    construir = "bash scripts/build.sh %s" % nombre
    if nombre.startswith(os.pardir):
        nombre, construir = entorno, "pip install . from the checkout"
    otro = "; testing it as it is" + ("" if nombre == entorno else " (%s builds the checkout's)" % construir)
    sello = os.path.join(entorno, ".stamp-build")
    try:
        with open(sello, "rb") as f:
            lineas = f.read().splitlines()
        nuevo = os.path.getmtime(modulo) > os.path.getmtime(sello)
    except (IOError, OSError):
        return (False, "rentabilidadMedidas in %s has no build stamp of scripts/build.sh: it was installed by other "
                       "means, or its last build failed%s" % (nombre, otro))
    if nuevo:
        return (False, "rentabilidadMedidas in %s was installed by other means after its last build by "
                       "scripts/build.sh%s" % (nombre, otro))
    if not lineas[1:] or huella(lineas[1:], os.environ.get("CXX") or "g++") != lineas[0].decode("ascii", "replace"):
        return (True, "rentabilidadMedidas in %s was built from other sources than the checkout's: run %s first "
                      "(bash scripts/test.sh builds before it tests)" % (nombre, construir))
    return None


def pytest_sessionstart(session):
    estado = estado_de_la_construccion()
    if estado is None:
        return
    bloquea, linea = estado
    if bloquea:
        raise pytest.UsageError(linea)
    informe = session.config.pluginmanager.getplugin("terminalreporter")
    if informe is not None:
        informe.write_line(linea)
