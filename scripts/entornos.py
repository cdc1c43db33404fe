"""The environments of the checkout, as scripts/entornos.txt declares them:
the one reader of that table, for the shell scripts and the tests alike.  It
runs on the machine's own python3 before any environment exists, and on
every interpreter of the checkout (2.7 included), with nothing but the
standard library.

    python3 scripts/entornos.py shell     the table as bash declarations, for
                                          scripts/comun.sh
    python3 scripts/entornos.py comprobar checks the table, and prints nothing

A row that cannot be read (a column missing or too many, a name twice, an
unknown route or role, a requirements file that does not exist) stops either
command with one line naming the table's line, and status 2; importers get
the same line as a ValueError.
"""
from __future__ import print_function

import collections
import os
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLA = os.path.join(RAIZ, "scripts", "entornos.txt")

RUTAS = ("debian11", "debian12", "pyenv", "debian13", "chroot")
ROLES = ("main", "suite", "cross-build", "wheel", "analysis", "sanitizers", "memcheck", "tsan", "fuzzing",
         "coverage", "bench", "threads")
# The roles that an environment in the chroot can have: the sanitizers, the
# analysis, the fuzzer and the coverage run need the machine's own tools.
# (The wheel's tag is read on the machine, from the checkout's dist/.)
ROLES_DEL_CHROOT = ("suite", "cross-build", "wheel", "bench")
# The roles for which an environment is set up without its for-checks files.
SIN_PRUEBAS = ("main", "wheel", "bench")

Entorno = collections.namedtuple(
    "Entorno", "nombre ruta interprete configure requisitos para_pruebas roles linea")


def _lista(celda):
    return [] if celda == "-" else celda.split(",")


def leer(ruta=TABLA):
    """The rows of the table, in its order."""
    filas, vistos = [], set()
    with open(ruta) as archivo:
        for numero, linea in enumerate(archivo, 1):
            celdas = linea.split("#", 1)[0].split()
            if not celdas:
                continue

            def mal(texto, numero=numero):
                return ValueError("%s:%d: %s" % (os.path.relpath(ruta, RAIZ), numero, texto))
            if len(celdas) != 7:
                raise mal("%d columns where the table has 7 (name route interpreter configure requirements "
                          "for-checks roles)" % len(celdas))
            fila = Entorno(celdas[0], celdas[1], celdas[2], _lista(celdas[3]), _lista(celdas[4]),
                           _lista(celdas[5]), _lista(celdas[6]), numero)
            if fila.nombre in vistos:
                raise mal("%s is declared twice" % fila.nombre)
            if fila.ruta not in RUTAS:
                raise mal("unknown route %r (routes: %s)" % (fila.ruta, ", ".join(RUTAS)))
            if fila.configure and fila.ruta != "debian13":
                raise mal("configure flags for %s, whose interpreter is not compiled here" % fila.nombre)
            for req in fila.requisitos + fila.para_pruebas:
                prestado = req in vistos and req == fila.requisitos[0] and len(fila.requisitos) == 1
                if not prestado and not os.path.isfile(os.path.join(RAIZ, "requirements", req)):
                    raise mal("%s: no requirements/%s, nor an environment declared above" % (fila.nombre, req))
            if not fila.roles:
                raise mal("%s has no role" % fila.nombre)
            for rol in fila.roles:
                if rol not in ROLES:
                    raise mal("%s: unknown role %r (roles: %s)" % (fila.nombre, rol, ", ".join(ROLES)))
                if fila.ruta == "chroot" and rol not in ROLES_DEL_CHROOT:
                    raise mal("%s: the role %s needs the machine's own tools, which the chroot has not (its "
                              "roles: %s)" % (fila.nombre, rol, ", ".join(ROLES_DEL_CHROOT)))
            vistos.add(fila.nombre)
            filas.append(fila)
    return filas


def con_rol(rol, filas=None):
    """The names of the environments that have ``rol``, in the table's order."""
    if rol not in ROLES:
        raise ValueError("unknown role %r (roles: %s)" % (rol, ", ".join(ROLES)))
    return [f.nombre for f in (leer() if filas is None else filas) if rol in f.roles]


def prestado(fila, filas):
    """The environment whose packages ``fila`` borrows, or None."""
    nombres = [f.nombre for f in filas]
    return fila.requisitos[0] if len(fila.requisitos) == 1 and fila.requisitos[0] in nombres else None


def _bash(texto):
    return "'" + texto.replace("'", "'\\''") + "'"


def shell(filas):
    """bash declarations: ENTORNOS, the names in order; RUTA, INTERPRETE,
    CONFIGURE, REQUISITOS, PARA_PRUEBAS and ROLES, associative arrays by name
    (lists as words); CON_ROL, by role, the names that have it."""
    lineas = ["ENTORNOS=(%s)" % " ".join(_bash(f.nombre) for f in filas)]
    columnas = (("RUTA", lambda f: f.ruta), ("INTERPRETE", lambda f: f.interprete),
                ("CONFIGURE", lambda f: " ".join(f.configure)), ("REQUISITOS", lambda f: " ".join(f.requisitos)),
                ("PARA_PRUEBAS", lambda f: " ".join(f.para_pruebas)), ("ROLES", lambda f: " ".join(f.roles)))
    for variable, valor in columnas:
        lineas.append("declare -gA %s=(%s)" % (variable, " ".join(
            "[%s]=%s" % (_bash(f.nombre), _bash(valor(f))) for f in filas)))
    lineas.append("declare -gA CON_ROL=(%s)" % " ".join(
        "[%s]=%s" % (rol, _bash(" ".join(con_rol(rol, filas)))) for rol in ROLES))
    lineas.append("ROLES_CONOCIDOS=(%s)" % " ".join(ROLES))
    lineas.append("ROLES_SIN_PRUEBAS=(%s)" % " ".join(SIN_PRUEBAS))
    return lineas


def main(argv):
    if argv not in (["shell"], ["comprobar"]):
        sys.exit(__doc__)
    try:
        filas = leer()
    except (IOError, OSError, ValueError) as e:
        sys.stderr.write("%s\n" % e)
        sys.exit(2)
    if argv == ["shell"]:
        print("\n".join(shell(filas)))


if __name__ == "__main__":
    main(sys.argv[1:])
