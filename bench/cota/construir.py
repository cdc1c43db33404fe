"""Builds the benchmark's native bounds, ``cotaVan`` and ``cotaTir``, into the folder
given as the only argument, with the module's own compiler and flags (the
``BuildExt`` command and ``CXXFLAGS`` of the checkout's setup.py)."""
import os
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main(destino):
    sys.path.insert(0, RAIZ)
    import setup as modulo
    from setuptools import Extension
    from setuptools import setup

    extensiones = [
        Extension(
            nombre,
            sources=[os.path.join("bench", "cota", nombre + ".cpp")],
            extra_compile_args=list(modulo.CXXFLAGS),
            language="c++",
        )
        for nombre in ("cotaVan", "cotaTir")
    ]
    os.chdir(RAIZ)
    setup(
        name="cotas",
        ext_modules=extensiones,
        cmdclass={"build_ext": modulo.BuildExt},
        script_args=["-q", "build_ext", "-b", destino, "-t", os.path.join(destino, "tmp")],
    )


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: construir.py DESTINATION")
    main(os.path.abspath(sys.argv[1]))
