"""Reads valgrind memcheck's XML reports (--xml=yes) of scripts/sanitizers.sh
and fails when any error has a frame in the module's library:

    python3 scripts/filtro_memcheck.py REPORT.xml...

Every such error is printed with its stack.  The others are only counted:
the interpreter's and NumPy's own (elsewhere), Python 2.7's inlined pymalloc
address checks (innermost frame in obmalloc.c: its free and realloc read
memory of the system allocator's blocks by design; Python 3.11 runs with
PYTHONMALLOC=malloc and makes none), and the blocks still held at exit,
which the XML output lists whatever --leak-check says (the module's
references are the debug interpreters' reference counts' business; its
module-wide objects live until exit).  Exit status 1 when an error has a
frame in the module.
"""
from __future__ import print_function

import os
import sys
import xml.etree.ElementTree as ET

# The module's library, by the name of its file (rentabilidadMedidas.so,
# rentabilidadMedidas_d.so, rentabilidadMedidas.cpython-311-....so): the
# checkout's own path may hold the name too.
MODULO = "rentabilidadMedidas"


def clasificar(error):
    """'salida', 'pymalloc', 'modulo' or 'otros', and the error's frames as
    (function, object file)."""
    tipo = error.findtext("kind")
    marcos = [(f.findtext("fn") or "?", f.findtext("obj") or "?") for f in error.iter("frame")]
    if tipo.startswith("Leak_"):
        return "salida", marcos
    primero = error.find("stack").find("frame")
    if primero.findtext("file") == "obmalloc.c" and tipo in ("InvalidRead", "UninitCondition", "UninitValue"):
        return "pymalloc", marcos
    if any(os.path.basename(obj).startswith(MODULO) for _fn, obj in marcos):
        return "modulo", marcos
    return "otros", marcos


def main(archivos):
    cuentas = {"modulo": 0, "otros": 0, "pymalloc": 0, "salida": 0}
    for archivo in archivos:
        for error in ET.parse(archivo).getroot().iter("error"):
            clase, marcos = clasificar(error)
            cuentas[clase] += 1
            if clase == "modulo":
                print("memcheck error in the module's code (%s): %s: %s" % (
                    archivo, error.findtext("kind"), error.findtext("what") or error.findtext("xwhat/text")))
                for fn, obj in marcos:
                    print("    %s (%s)" % (fn, obj))
    print("[memcheck] errors with a frame in the module: %(modulo)d; elsewhere: %(otros)d; set aside: "
          "%(pymalloc)d pymalloc address checks, %(salida)d blocks held at exit" % cuentas)
    return 1 if cuentas["modulo"] else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
