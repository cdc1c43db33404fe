# -*- coding: utf-8 -*-
"""Writes a file of measures with many sets, for timing the example program
(ejemplo/tasacion.py) on thousands of them:

    python bench/medidas_masivas.py [N] [--xlsx] > FILE

N sets (5000 by default) of one to four measures each, with lives of 5 to 40
years and savings chosen so that the TIRs run from never repaying to over
100 %, and a few sets whose net present value is a hundred times the
others'.  The same N gives the same file on Python 2.7 and 3, byte for byte
(a linear congruential generator of its own, no random module).  With
--xlsx it writes the same rows as a workbook (needs openpyxl) into the file
named by -o.  The timings made with it: ejemplo/README.md.
"""
from __future__ import print_function

import argparse
import sys

CABECERA = (u"conjunto", u"medida", u"inversion", u"mantenimiento", u"vida", u"ahorro", u"incremento")
TIPOS = (u"Ventanas", u"Aislamiento", u"Caldera", u"Solar", u"Bomba de calor", u"Iluminaci\u00f3n LED", u"Fachada")


class _Azar(object):
    """Park and Miller's minimal standard generator: the same numbers on
    every interpreter."""

    def __init__(self, semilla):
        self.x = semilla

    def __call__(self, n):
        """An integer in [0, n)."""
        self.x = self.x * 48271 % 2147483647
        return self.x % n


def filas(n):
    """The rows of n sets, the header first, as lists of text cells."""
    azar = _Azar(20240601)
    yield list(CABECERA)
    for k in range(1, n + 1):
        nombre = u"%s %d \u2013 edificio %d" % (TIPOS[k % len(TIPOS)], k, azar(400))
        medidas = [(500 + 100 * azar(200), 10 * azar(12), 5 + azar(36)) for _ in range(1 + azar(4))]
        # A yearly saving of 0.4 to 3 times the yearly cost of the measures
        # (investment over life and maintenance); one set in 500 a hundred
        # times more.
        anual = sum(coste / float(vida) + mantenimiento for coste, mantenimiento, vida in medidas)
        ahorro = anual * (0.4 + 0.01 * azar(260)) * (100 if k % 500 == 7 else 1)
        for m, (coste, mantenimiento, vida) in enumerate(medidas):
            primera = m == 0
            yield [nombre, u"medida %d" % (m + 1), u"%d" % coste, u"%d" % mantenimiento, u"%d" % vida,
                   u"%d" % ahorro if primera else u"", u"%d.%d" % (azar(5), azar(10)) if primera else u""]

def main(argv=None):
    p = argparse.ArgumentParser(description="Writes a file of measures with many sets.")
    p.add_argument("n", nargs="?", type=int, default=5000, help="the number of sets (default 5000)")
    p.add_argument("--xlsx", action="store_true", help="a workbook instead of CSV text (needs openpyxl)")
    p.add_argument("-o", dest="salida", help="the file to write (default: standard output; needed for --xlsx)")
    args = p.parse_args(argv)
    if args.xlsx:
        if not args.salida:
            p.error("--xlsx needs -o FILE")
        import openpyxl
        libro = openpyxl.Workbook(write_only=True)
        hoja = libro.create_sheet(u"Medidas")
        for fila in filas(args.n):
            hoja.append([_celda(c) for c in fila])
        libro.save(args.salida)
        return 0
    datos = u"".join(u",".join(fila) + u"\n" for fila in filas(args.n)).encode("utf-8")
    if args.salida:
        with open(args.salida, "wb") as f:
            f.write(datos)
    else:
        getattr(sys.stdout, "buffer", sys.stdout).write(datos)
    return 0


def _celda(texto):
    """A cell of the workbook: a number where the text is one."""
    try:
        return float(texto) if u"." in texto else int(texto)
    except ValueError:
        return texto or None


if __name__ == "__main__":
    sys.exit(main())
