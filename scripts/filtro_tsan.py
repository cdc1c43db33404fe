"""Reads ThreadSanitizer's reports (the log_path files of scripts/sanitizers.sh
tsan) and fails when any report is the module's:

    python3 scripts/filtro_tsan.py REPORT...

A report is the module's when one of the accesses it shows was made by the
module's code: the innermost frame of that access's stack is in the
module's library (the inline reference counting of the interpreter's
headers included, which is compiled into it).  Every such report is printed
whole.  In the others both accesses are made inside the interpreter, NumPy
or the C library, the module at most further up a stack as a caller of the
interpreter's API; each is counted by its summary line.  The ones known
are silenced by scripts/tsan-python313t.supp, whose entries match only an
access's innermost frame in the interpreter, so that a new one shows here.
Exit status 1 when a report is the module's, or when a report file holds
none of ThreadSanitizer's and is not empty (a run that could not start).
"""
from __future__ import print_function

import collections
import re
import sys

# The module's library (rentabilidadMedidas.cpython-313t-x86_64-linux-gnu.so):
# a frame names it as its object file, in parentheses.
MARCO_DEL_MODULO = re.compile(r"\(rentabilidadMedidas[^/ ()]*\.so\+0x[0-9a-f]+\)")
INICIO = "WARNING: ThreadSanitizer:"
# The heading of an access ("  Write of size 8 at ... by thread T3:",
# "  Previous atomic read of size 4 ..."); its stack follows.
ACCESO = re.compile(r"^  (Previous )?(atomic )?(read|write|Read|Write|Atomic)")


def del_modulo(informe):
    """Whether an access of the report was made by the module's code."""
    for k, linea in enumerate(informe[:-1]):
        if ACCESO.match(linea) and informe[k + 1].lstrip().startswith("#0 "):
            if MARCO_DEL_MODULO.search(informe[k + 1]):
                return True
    return False


def informes(texto):
    """The reports of a log file, each as its list of lines."""
    salida, actual = [], None
    for linea in texto.splitlines():
        if linea.startswith(INICIO):
            actual = [linea]
            salida.append(actual)
        elif actual is not None:
            actual.append(linea)
            if linea.startswith("SUMMARY: ThreadSanitizer"):
                actual = None
    return salida


def main(archivos):
    propios, otros, fallos = [], collections.Counter(), 0
    for archivo in archivos:
        with open(archivo) as f:
            texto = f.read()
        lista = informes(texto)
        if not lista and texto.strip():
            print("%s: not a ThreadSanitizer report:\n%s" % (archivo, texto[:2000]))
            fallos += 1
        for informe in lista:
            if del_modulo(informe):
                propios.append((archivo, informe))
            else:
                resumen = [l for l in informe if l.startswith("SUMMARY")]
                otros[resumen[0] if resumen else informe[0]] += 1
    for archivo, informe in propios:
        print("== %s" % archivo)
        print("\n".join(informe))
    for resumen, n in sorted(otros.items()):
        print("outside the module (%d): %s" % (n, resumen))
    print("ThreadSanitizer reports of the module: %d; of the interpreter and the libraries: %d"
          % (len(propios), sum(otros.values())))
    return 1 if propios or fallos else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
