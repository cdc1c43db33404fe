"""Build of the rentabilidadMedidas extension module for CPython 2.7, 3.11,
3.12 and 3.13 (release, debug and free-threaded), from the same sources.

``pip install .`` builds and installs it into the running environment; on
Python 3 it also installs the type stub of its functions
(``rentabilidadMedidas-stubs``).  The
test suite also imports this file to build variants of the same sources (one
with the test hooks switched on, one with the sanitizers) into folders of its
own; see ``extension()``.
"""
import glob
import os
import sys

if sys.version_info[0] >= 3:
    import sysconfig

    def _cabeceras():
        return sysconfig.get_paths()["include"], sysconfig.get_config_h_filename()
else:
    from distutils import sysconfig

    def _cabeceras():
        return sysconfig.get_python_inc(), sysconfig.get_config_h_filename()

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

# What the build reads, for every other reader too (the scripts' hash and
# checks through scripts/construccion.py, the tests' variants): the C++
# sources, the headers they include, and the compiler flags.
ROOT = os.path.dirname(os.path.abspath(__file__))
CARPETAS = ("modulo", "marco", "finanzas")


def _archivos(patron):
    return sorted(os.path.relpath(p, ROOT) for c in CARPETAS for p in glob.glob(os.path.join(ROOT, c, patron)))


SOURCES = _archivos("*.cpp")
HEADERS = _archivos("*.h")
# A change to any of these rebuilds the module (distutils by itself compares
# only the .cpp files with the library).
DEPENDS = [os.path.join(ROOT, p) for p in HEADERS] + [os.path.abspath(__file__)]
CXXFLAGS = ["-std=c++17", "-O2", "-Wall", "-Wextra", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden"]


# The variants of the module that the checks build from the same sources,
# each into a folder of its own (tests/variantes.py builds them; the scripts
# through scripts/construccion.py): what each adds to the released build,
# as macros, compiler flags, linker flags, and its own compiler.
# - publicada: the released module as ``pip install .`` builds it (the
#   memcheck run);
# - pruebas: the test hooks (``RM_PRUEBAS``): the version check reads
#   ``RM_VERSION_PRUEBA``, and object creation can be made to fail;
# - sanitizada: AddressSanitizer and UndefinedBehaviorSanitizer; it loads
#   only into an interpreter started with their runtime preloaded;
# - hilos: ThreadSanitizer, for the free-threaded interpreter built with it;
# - cobertura: gcov's instrumentation and no optimisation;
# - fuzz: clang 14 with libFuzzer's coverage instrumentation and the
#   sanitizers, loaded with libFuzzer and their runtime preloaded.
SANITIZADORES = ["-g", "-fsanitize=address,undefined", "-fno-omit-frame-pointer", "-fno-sanitize-recover=undefined"]
SANITIZADORES_ENLACE = ["-fsanitize=address,undefined"]
COBERTURA = ["--coverage", "-O0", "-g"]
HILOS = ["-g", "-fsanitize=thread", "-fno-omit-frame-pointer"]
FUZZ = ["-g", "-fsanitize=fuzzer-no-link,address,undefined", "-fno-omit-frame-pointer",
        "-fno-sanitize-recover=undefined"]
VARIANTES = {
    "publicada": {},
    "pruebas": {"macros": [("RM_PRUEBAS", "1")]},
    "sanitizada": {"compilar": SANITIZADORES, "enlazar": SANITIZADORES_ENLACE},
    "hilos": {"compilar": HILOS, "enlazar": ["-fsanitize=thread"]},
    "cobertura": {"compilar": COBERTURA, "enlazar": ["--coverage"]},
    "fuzz": {"compilar": FUZZ, "enlazar": FUZZ[1:2], "compilador": "clang++-14"},
}


def cabeceras_del_interprete():
    """The running interpreter's headers as the build takes them: as system
    headers, with its own pyconfig.h included first.  Through -isystem the
    compiler follows the header folder's symbolic links (Debian's debug
    headers link to the release ones) and would find the release pyconfig.h;
    including the running interpreter's own one first keeps its Py_DEBUG."""
    python_inc, config_h = _cabeceras()
    return ["-isystem", python_inc, "-include", config_h]


def extension(macros=(), extra_compile=(), extra_link=()):
    """The module's Extension, optionally with extra macros and flags."""
    return Extension(
        "rentabilidadMedidas",
        sources=SOURCES,
        depends=DEPENDS,
        include_dirs=[ROOT],
        define_macros=list(macros),
        extra_compile_args=CXXFLAGS + list(extra_compile),
        extra_link_args=list(extra_link),
        language="c++",
    )


class BuildExt(build_ext):
    """Compiles C++ with g++ and takes the interpreter's headers as system
    headers: the 2.7 headers use ``register``, which C++17 warns about, and
    those warnings are not the module's."""

    def build_extensions(self):
        cc = self.compiler
        # distutils compiles with the C compiler and links with its C driver;
        # both become the C++ driver, and C-only options are dropped.
        cxx = os.environ.get("CXX", "g++")
        cflags = [f for f in cc.compiler_so[1:] if f not in ("-Wstrict-prototypes", "-Wdeclaration-after-statement")]
        cc.compiler_so = [cxx] + cflags
        cc.linker_so = [cxx] + cc.linker_so[1:]
        for ext in self.extensions:
            ext.extra_compile_args = cabeceras_del_interprete() + ext.extra_compile_args
        build_ext.build_extensions(self)


# The stub of the module's functions, for editors and type checkers, as a
# stub-only package beside the module (Python 3 only).  It is among the files
# of the build that scripts/construccion.py lists, so a change to it is a new
# build too.
STUBS = {}
if sys.version_info[0] >= 3:
    STUBS = {"packages": ["rentabilidadMedidas-stubs"],
             "package_data": {"rentabilidadMedidas-stubs": ["__init__.pyi"]}}


if __name__ == "__main__":
    setup(
        name="rentabilidadMedidas",
        version="1.0.0",
        description="Net present value and internal rate of return of energy-saving measures",
        ext_modules=[extension()],
        # The module imports NumPy when it is imported and walks its arange;
        # 1.16, the last series for Python 2.7, is the one it is tested with.
        install_requires=["numpy>=1.16"],
        # The interpreters it builds for: 2.7 and 3.11 on (marco/interprete.h
        # stops the build with one line on a 3.x it cannot read).
        python_requires=">=2.7," + ",".join("!=3.%d.*" % k for k in range(11)),
        cmdclass={"build_ext": BuildExt},
        zip_safe=False,
        **STUBS
    )
