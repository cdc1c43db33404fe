# -*- coding: utf-8 -*-
"""Appraisal of sets of energy-saving measures read from a CSV file.

An example host program of ``rentabilidadMedidas`` (Python 2.7).  For each
set of measures in the file it prints a table with the totals that ``tir``
works from (the investment over the longest life, the summed yearly
maintenance and the longest life), the net present value at a chosen rate
and the internal rate of return (TIR), and, when asked, writes a plot of the
net present value against the rate.

    python ejemplo/tasacion.py [FILE] [--tasa 5] [--grafico DIR]

FILE is the sample ejemplo/medidas.csv when none is given.  The manual:
ejemplo/README.md.

The file: a header line, then one row per measure.

    conjunto,medida,inversion,mantenimiento,vida,ahorro,incremento

- ``conjunto``: the name of the set the measure belongs to; the rows of one
  set share it (they need not be consecutive).
- ``medida`` (optional): a description of the measure, only shown.
- ``inversion``: the measure's initial investment, in euros.
- ``mantenimiento``: its yearly maintenance cost, in euros per year.
- ``vida``: its useful life, in years (greater than 0).
- ``ahorro``: the yearly saving of the whole set, in euros per year.
- ``incremento``: the yearly rise of the energy price for the whole set, in
  percent per year (3 means 3 %).

``ahorro`` and ``incremento`` belong to the set: give them on at least one of
its rows (usually the first) and leave them empty, or repeat the same value,
on the others.  A row whose ``inversion``, ``mantenimiento`` and ``vida`` are
all empty carries only those two set-wide figures.  Columns may come in any
order; names are matched without regard to case or surrounding blanks.
Empty lines and lines whose first field starts with ``#`` are skipped.
Fields are separated by commas, or by tabs; numbers use a point as decimal
separator.  The file may be in UTF-8 (or Latin-1), UTF-16 or UTF-32.

A row that cannot be used is reported with its line number and field, and
its set is left out; every other set is still appraised.  The exit status is
0 when every set was appraised, 1 when some row, set or plot was reported
(or the file as a whole cannot be used: a semicolon-separated one, a header
with no rows...), 2 when the program could not run at all (no such file, a
bad option or rate, a --grafico folder that cannot be written, no
matplotlib for ``--grafico``).  Every message is one line on standard
error; no failure ends in a traceback.

The table needs nothing beyond the module and NumPy; ``--grafico`` needs
matplotlib (``requirements/plot.txt``).
"""
from __future__ import print_function

import argparse
import codecs
import csv
import errno
import math
import os
import re
import sys
import tempfile
import textwrap
import unicodedata

import rentabilidadMedidas

# The columns of the file: (name, required).
COLUMNAS = (
    ("conjunto", True),
    ("medida", False),
    ("inversion", True),
    ("mantenimiento", True),
    ("vida", True),
    ("ahorro", True),
    ("incremento", True),
)
CAMPOS_MEDIDA = ("inversion", "mantenimiento", "vida")
CAMPOS_CONJUNTO = ("ahorro", "incremento")

# tir searches the rates from 0.0 up to, not including, 200.0 (fractions:
# 0 to 20 000 %); what it returns when none of them brackets a root.
SIN_TIR = u"no TIR in 0\u201320 000 %"
TASA_MAXIMA = 200.0

# The sample file, the one read when no file is named.
MUESTRA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "medidas.csv")


class ErrorDeEntrada(Exception):
    """A row or field of the file that cannot be used."""

    def __init__(self, fila, campo, texto, conjunto=None):
        Exception.__init__(self, fila, campo, texto, conjunto)
        self.fila = fila
        self.campo = campo
        self.texto = texto
        self.conjunto = conjunto

    def __unicode__(self):
        donde = u"row %d" % self.fila
        if self.campo:
            donde += u", field '%s'" % self.campo
        if self.conjunto:
            donde += u" (set '%s')" % self.conjunto
        return u"%s: %s" % (donde, self.texto)

    def __str__(self):
        return self.__unicode__().encode("utf-8")


class Medida(object):
    """One measure: its investment, yearly maintenance and life."""

    def __init__(self, fila, descripcion, inversion, mantenimiento, vida):
        self.fila = fila
        self.descripcion = descripcion
        self.inversion = inversion
        self.mantenimiento = mantenimiento
        self.vida = vida


class Conjunto(object):
    """A set of measures with its set-wide yearly saving and price rise.

    ``incremento`` is a fraction per year (0.03 for 3 %), as the module takes
    it; the file gives it in percent."""

    def __init__(self, nombre, fila):
        self.nombre = nombre
        self.fila = fila
        self.medidas = []
        self.ahorro = None
        self.incremento = None
        # Rows that gave the set-wide figures, for the message when two disagree.
        self.filaAhorro = None
        self.filaIncremento = None

    @property
    def inversiones(self):
        return [m.inversion for m in self.medidas]

    @property
    def mantenimientos(self):
        return [m.mantenimiento for m in self.medidas]

    @property
    def vidas(self):
        return [m.vida for m in self.medidas]

    def filas(self):
        todas = [self.fila] + [m.fila for m in self.medidas]
        return min(todas), max(todas)


def _texto(celda):
    """A cell as unicode: UTF-8, or Latin-1 for files saved that way."""
    if celda is None:
        return None
    if isinstance(celda, unicode):
        return celda.strip()
    try:
        return celda.decode("utf-8").strip()
    except UnicodeDecodeError:
        return celda.decode("latin-1").strip()


def _numero(texto, fila, campo, conjunto):
    """The float of a non-empty cell, or ErrorDeEntrada naming the cell."""
    try:
        valor = float(texto)
    except ValueError:
        pista = u" (use a point as decimal separator)" if u"," in texto else u""
        raise ErrorDeEntrada(fila, campo, u"not a number: '%s'%s" % (texto, pista), conjunto)
    if math.isnan(valor) or math.isinf(valor):
        raise ErrorDeEntrada(fila, campo, u"not a finite number: '%s'" % texto, conjunto)
    return valor


def _cabecera(celdas, numero):
    """The column index of each known column, from the header row (line
    ``numero``), and the header's width; unknown columns are ignored.
    Raises ErrorDeEntrada for a missing or repeated column."""
    indices = {}
    for k, celda in enumerate(celdas):
        nombre = _texto(celda).lstrip(u"\ufeff").strip().lower()
        if not nombre:
            continue
        if nombre in indices:
            raise ErrorDeEntrada(numero, nombre, u"column given twice in the header")
        indices[nombre] = k
    esperadas = u",".join(n for n, _ in COLUMNAS)
    for nombre, obligatoria in COLUMNAS:
        if obligatoria and nombre not in indices:
            raise ErrorDeEntrada(numero, nombre, u"column missing from the header (expected: %s)" % esperadas)
    return indices, len(celdas)


def _fila(celdas, cabecera, numero):
    """The cells of one row by column name (None for a cell the row lacks);
    raises ErrorDeEntrada when the row has a value beyond the header's
    columns."""
    indices, ancho = cabecera
    valores = {}
    for nombre, k in indices.items():
        valores[nombre] = _texto(celdas[k]) if k < len(celdas) else None
    sobra = [k for k in range(ancho, len(celdas)) if _texto(celdas[k])]
    if sobra:
        raise ErrorDeEntrada(numero, u"column %d" % (sobra[0] + 1),
                             u"a value beyond the %d columns of the header" % ancho, valores["conjunto"] or None)
    return valores


def _medida(valores, numero, nombre):
    """The measure of a row, or None for a row that carries only the
    set-wide figures (inversion, mantenimiento and vida all empty)."""
    if not any(valores[c] for c in CAMPOS_MEDIDA):
        return None
    numeros = {}
    for campo in CAMPOS_MEDIDA:
        if not valores[campo]:
            raise ErrorDeEntrada(numero, campo, u"missing value", nombre)
        numeros[campo] = _numero(valores[campo], numero, campo, nombre)
    if numeros["vida"] <= 0:
        raise ErrorDeEntrada(numero, "vida", u"the useful life must be greater than 0 years, not %s"
                             % valores["vida"], nombre)
    for campo in ("inversion", "mantenimiento"):
        if numeros[campo] < 0:
            raise ErrorDeEntrada(numero, campo, u"must not be negative: %s" % valores[campo], nombre)
    return Medida(numero, valores.get("medida") or u"", numeros["inversion"], numeros["mantenimiento"],
                  numeros["vida"])


def _figuras(valores, numero, conjunto):
    """Records the set-wide figures that a row gives, each checked against
    the value an earlier row of the set gave."""
    for campo in CAMPOS_CONJUNTO:
        if not valores[campo]:
            continue
        valor = _numero(valores[campo], numero, campo, conjunto.nombre)
        if campo == "ahorro" and valor < 0:
            raise ErrorDeEntrada(numero, campo, u"must not be negative: %s" % valores[campo], conjunto.nombre)
        if campo == "incremento":
            if valor <= -100:
                raise ErrorDeEntrada(numero, campo, u"a price rise must be above -100 %%: %s" % valores[campo],
                                     conjunto.nombre)
            valor = valor / 100.0
        anterior = getattr(conjunto, campo)
        filaDe = "fila" + campo.capitalize()
        if anterior is None:
            setattr(conjunto, campo, valor)
            setattr(conjunto, filaDe, numero)
        elif anterior != valor:
            raise ErrorDeEntrada(numero, campo, u"%s differs from the %s given for the set in row %d"
                                 % (_g(valor), _g(anterior), getattr(conjunto, filaDe)), conjunto.nombre)


def _g(x):
    return u"%.15g" % x


def _saltar(celdas):
    """Whether a row is empty or a comment."""
    return not celdas or all(not _texto(c) for c in celdas) or _texto(celdas[0]).startswith(u"#")


# Byte-order marks of the wide encodings, longest first (UTF-32's little-
# endian mark begins with UTF-16's).
MARCAS = (
    (codecs.BOM_UTF32_LE, "utf-32"),
    (codecs.BOM_UTF32_BE, "utf-32"),
    (codecs.BOM_UTF16_LE, "utf-16"),
    (codecs.BOM_UTF16_BE, "utf-16"),
)


def _codificacion_ancha(datos):
    """The codec of a file in UTF-16 or UTF-32, from its byte-order mark or,
    without one, from the NUL bytes beside each ASCII character of its start
    (UTF-16 only); None for any other file."""
    for marca, codec in MARCAS:
        if datos.startswith(marca):
            return codec
    muestra = datos[:400]
    if len(muestra) < 4:
        return None
    pares, impares = muestra[0::2], muestra[1::2]
    if impares.count(b"\0") >= 0.9 * len(impares) and b"\0" not in pares:
        return "utf-16-le"
    if pares.count(b"\0") >= 0.9 * len(pares) and b"\0" not in impares:
        return "utf-16-be"
    return None


def _a_utf8(datos):
    """The file's bytes in UTF-8 when it is in UTF-16 or UTF-32 (as
    spreadsheets save "Unicode text"), otherwise as they are; raises
    ErrorDeEntrada when it claims such an encoding but is not valid in it."""
    codec = _codificacion_ancha(datos)
    if codec is None:
        return datos
    try:
        return datos.decode(codec).lstrip(u"\ufeff").encode("utf-8")
    except UnicodeDecodeError as e:
        nombre = codec.upper().replace("-LE", "").replace("-BE", "")
        raise ErrorDeEntrada(datos[:e.start].count(b"\n") + 1, None,
                             u"the file looks like %s text but is not valid %s (%s)" % (nombre, nombre, e.reason))


# The separators a header may use.
SEPARADORES = (b",", b"\t", b";")


def _separador(linea, numero):
    """The field separator of a header line: a comma, or a tab when the
    header's columns are separated by tabs (as spreadsheets save "Unicode
    text").  Raises ErrorDeEntrada for a header separated by semicolons."""
    def conocidas(separador):
        nombres = set(c.strip().lstrip(codecs.BOM_UTF8).strip().lower() for c in linea.split(separador))
        return sum(1 for n, _ in COLUMNAS if n in nombres)

    separador = max(SEPARADORES, key=lambda s: (conocidas(s), s == b","))
    if conocidas(separador) <= conocidas(b","):
        return b","
    if separador == b";":
        raise ErrorDeEntrada(numero, None, u"the fields are separated by semicolons (';'), as spreadsheets export "
                                           u"CSV where the comma is the decimal separator: separate them with commas "
                                           u"(or tabs) and write numbers with a decimal point")
    return separador


def _lineas(datos):
    """The lines of the file for the CSV reader, each with its own line end
    (so that a lone carriage return ends a line too), the NUL bytes taken
    out; and the numbers of the lines that held one."""
    lineas = datos.splitlines(True)
    conNulo = set(k for k, linea in enumerate(lineas, 1) if b"\0" in linea)
    for k in conNulo:
        lineas[k - 1] = lineas[k - 1].replace(b"\0", b"")
    return lineas, conNulo


class _Lector(object):
    """csv.reader over the lines of the file, with the number of the line
    where the row it last gave starts.  A quote left open, and any other
    fault of the CSV layout, is an ErrorDeEntrada at the row where it is."""

    def __init__(self, lineas, separador):
        self._csv = csv.reader(lineas, delimiter=separador, strict=True)
        self.line_num = 0

    def __iter__(self):
        return self

    def next(self):
        self.line_num = self._csv.line_num + 1
        try:
            return next(self._csv)
        except csv.Error as e:
            if "unexpected end of data" in str(e):
                texto = u"a quoted field opened in this row is never closed"
            else:
                texto = u"cannot be read as CSV: %s" % _mensaje(e)
            raise ErrorDeEntrada(self.line_num, None, texto)

    def lineas(self):
        """The numbers of the lines of the row it last gave."""
        return range(self.line_num, self._csv.line_num + 1)


def leer_medidas(fichero):
    """Reads a file of measures (a path or an open file in binary mode).

    Returns (conjuntos, errores): the sets that can be appraised, in the
    order in which the file first names them, and an ErrorDeEntrada for each
    row or set that cannot.  A set with any bad row is left out whole; a
    fault of the file as a whole (no header, a missing column, a bad
    encoding, a broken quote) leaves out every set."""
    if isinstance(fichero, basestring):
        with open(fichero, "rb") as f:
            return leer_medidas(f)
    try:
        lineas, conNulo = _lineas(_a_utf8(fichero.read()))
        primera = next((k for k, l in enumerate(lineas, 1) if not _saltar(l.split(b","))), None)
        if primera is None:
            return [], [ErrorDeEntrada(1, None, u"the file is empty: no header")]
        lector = _Lector(lineas, _separador(lineas[primera - 1], primera))
        for celdas in lector:
            if not _saltar(celdas):
                break
        else:
            return [], [ErrorDeEntrada(1, None, u"the file is empty: no header")]
        if any(k in conNulo for k in lector.lineas()):
            raise ErrorDeEntrada(lector.line_num, None, u"the header holds a NUL byte: this is not a text file "
                                                        u"(a spreadsheet workbook? save its sheet as CSV)")
        filaCabecera = lector.line_num
        conjuntos, errores = _leer_filas(lector, _cabecera(celdas, filaCabecera), conNulo)
    except ErrorDeEntrada as e:
        return [], [e]
    if not conjuntos and not errores:
        errores = [ErrorDeEntrada(filaCabecera, None, u"the header is followed by no rows: nothing to appraise")]
    return conjuntos, errores


def _leer_filas(lector, cabecera, conNulo):
    """The sets and errors of the rows after the header (see leer_medidas)."""
    errores = []
    conjuntos = []
    porNombre = {}
    malos = set()
    columnaConjunto = cabecera[0]["conjunto"]
    for celdas in lector:
        numero = lector.line_num
        if _saltar(celdas):
            continue
        nombre = _texto(celdas[columnaConjunto]) if columnaConjunto < len(celdas) else None
        try:
            if any(k in conNulo for k in lector.lineas()):
                raise ErrorDeEntrada(numero, None, u"holds a NUL byte: the file is damaged or not plain "
                                                   u"text", nombre or None)
            valores = _fila(celdas, cabecera, numero)
            if not nombre:
                raise ErrorDeEntrada(numero, "conjunto", u"empty set name")
            conjunto = porNombre.get(nombre)
            if conjunto is None:
                conjunto = porNombre[nombre] = Conjunto(nombre, numero)
                conjuntos.append(conjunto)
            medida = _medida(valores, numero, nombre)
            if medida is not None:
                conjunto.medidas.append(medida)
            _figuras(valores, numero, conjunto)
        except ErrorDeEntrada as e:
            errores.append(e)
            if nombre:
                malos.add(nombre)

    buenos = []
    for conjunto in conjuntos:
        if conjunto.nombre in malos:
            continue
        if not conjunto.medidas:
            errores.append(ErrorDeEntrada(conjunto.fila, "inversion", u"the set has no measures: none of its rows "
                                          u"gives inversion, mantenimiento and vida", conjunto.nombre))
            continue
        faltan = [c for c in CAMPOS_CONJUNTO if getattr(conjunto, c) is None]
        for campo in faltan:
            errores.append(ErrorDeEntrada(conjunto.fila, campo, u"no row of the set gives it", conjunto.nombre))
        if not faltan:
            buenos.append(conjunto)
    errores.sort(key=lambda e: e.fila)
    return buenos, errores


def totales(conjunto):
    """The figures that tir condenses the measures into, computed the way it
    does: (investment over the longest life, summed yearly maintenance,
    longest life).  A measure that lives half the longest life is bought
    twice; one of a third of it, three times (fractions included)."""
    vidaMasLongeva = max(conjunto.vidas)
    inversionTotal = 0
    for i, v in zip(conjunto.inversiones, conjunto.vidas):
        inversionTotal += i * vidaMasLongeva / float(v)
    costesMantenimientoAnual = sum(conjunto.mantenimientos)
    return inversionTotal, costesMantenimientoAnual, vidaMasLongeva


class Tasacion(object):
    """The appraisal of one set at one rate (all rates are fractions)."""

    def __init__(self, conjunto, tasa):
        self.conjunto = conjunto
        self.tasa = tasa
        self.inversionTotal, self.costes, self.vida = totales(conjunto)
        self.van = self.vanA(tasa)
        self.vanCero = self.vanA(0.0)
        self.tir = rentabilidadMedidas.tir(
            arrayInversionInicial=conjunto.inversiones,
            ahorroEconomicoAnual=conjunto.ahorro,
            tasaIncrementoPrecioEnergia=conjunto.incremento,
            arrayCostesMantenimientoAnual=conjunto.mantenimientos,
            arrayVidaUtil=conjunto.vidas,
        )

    def vanA(self, tasa):
        """The set's net present value at a rate."""
        return rentabilidadMedidas.formulaVan(
            inversionInicial=self.inversionTotal,
            ahorroEconomicoAnual=self.conjunto.ahorro,
            tasaIncrementoPrecioEnergia=self.conjunto.incremento,
            costesMantenimientoAnual=self.costes,
            tasaRetornoInversion=tasa,
            vidaUtil=self.vida,
        )

    def textoTir(self):
        return SIN_TIR if self.tir is None else _pct(self.tir)

    def motivo(self):
        """Why there is no TIR, in words; None when there is one."""
        if self.tir is not None:
            return None
        if self.vanCero <= 0:
            return u"the net present value is not positive even at 0 %: the savings never repay the investment"
        return u"the net present value stays positive at every rate searched"


def _pct(fraccion):
    return u"%.2f %%" % (100.0 * fraccion)


def _eur(x):
    return u"{:,.2f} \u20ac".format(x)


def _anios(x):
    return u"%s years" % _g(x)


def tabla(tasacion):
    """The table of one appraisal, as unicode text."""
    c = tasacion.conjunto
    primera, ultima = c.filas()
    filasTexto = u"row %d" % primera if primera == ultima else u"rows %d-%d" % (primera, ultima)
    lineas = [u"%s  (%s, %d measure%s)" % (c.nombre, filasTexto, len(c.medidas), u"" if len(c.medidas) == 1 else u"s")]
    nombres = [m.descripcion or u"(row %d)" % m.fila for m in c.medidas]
    ancho = max(len(n) for n in [u"measure"] + nombres)
    lineas.append(u"  %-*s %14s %16s %10s" % (ancho, u"measure", u"investment", u"maintenance/yr", u"life"))
    for nombre, m in zip(nombres, c.medidas):
        lineas.append(u"  %-*s %14s %16s %10s" % (ancho, nombre, _eur(m.inversion), _eur(m.mantenimiento),
                                                  _anios(m.vida)))
    filas = [
        (u"longest life", _anios(tasacion.vida)),
        (u"investment over the longest life", _eur(tasacion.inversionTotal)),
        (u"yearly maintenance, all measures", _eur(tasacion.costes)),
        (u"yearly saving of the set", _eur(c.ahorro)),
        (u"yearly energy-price rise", _pct(c.incremento)),
        (u"net present value at %s" % _pct(tasacion.tasa), _eur(tasacion.van)),
        (u"internal rate of return (TIR)", tasacion.textoTir()),
    ]
    etiqueta = max(len(e) for e, _ in filas)
    valor = max([14] + [len(v) for _, v in filas])
    lineas.append(u"  " + u"-" * (etiqueta + valor + 1))
    for e, v in filas:
        lineas.append(u"  %-*s %*s" % (etiqueta, e, valor, v))
    if tasacion.motivo():
        lineas.append(u"  (%s)" % tasacion.motivo())
    return u"\n".join(lineas)


def _nombre_fichero(k, nombre):
    """A file name for the plot of the k-th set: its number and its name in
    plain lower-case letters and digits."""
    plano = unicodedata.normalize("NFKD", nombre).encode("ascii", "ignore").decode("ascii").lower()
    plano = re.sub(r"[^a-z0-9]+", "-", plano).strip("-")[:60] or "conjunto"
    return "%02d-%s.png" % (k, plano)


def veredicto(tasacion):
    """Whether the set is worth it at the chosen rate and at what rate it
    pays back, in words: (headline, lines of details).  Worth it means a
    positive net present value at the rate."""
    tasa = _pct(tasacion.tasa)
    if tasacion.tir is None and tasacion.vanCero <= 0 and tasacion.van <= 0:
        titular = u"Not worth it at any rate"
    elif tasacion.van > 0:
        titular = u"Worth it at %s" % tasa
    elif tasacion.van < 0:
        titular = u"Not worth it at %s" % tasa
    elif tasacion.van == 0:
        titular = u"Breaks even at %s" % tasa
    else:
        titular = u"No verdict at %s" % tasa
    detalles = [u"net present value %s" % _eur(tasacion.van)]
    if tasacion.tir is not None:
        detalles.append(u"it pays back at up to %s a year (TIR)" % _pct(tasacion.tir))
    else:
        # No line break between a number and its percent sign.
        detalles += [SIN_TIR + u":"] + textwrap.wrap(tasacion.motivo().replace(u" %", u"\u00a0%"), 46)
    return titular, detalles


def rango_grafico(tasacion):
    """The rates the plot covers, as (lowest, highest) fractions: from 0 to
    well past the TIR, however high it is; when there is none, the first
    30 % for a set that is already negative at 0, and up to 200 % for one
    that stays positive.  The chosen rate is always inside (a negative one
    moves the lowest rate below it)."""
    if tasacion.tir is not None:
        alto = max(2.5 * float(tasacion.tir), float(tasacion.tir) + 0.05)
    elif tasacion.vanCero <= 0:
        alto = 0.30
    else:
        alto = 2.0
    alto = min(max(alto, 1.25 * tasacion.tasa), TASA_MAXIMA)
    bajo = 0.0 if tasacion.tasa >= 0 else tasacion.tasa - 0.1 * (1.0 + tasacion.tasa)
    return bajo, alto


VERDE, ROJO, GRIS = "#1e7d32", "#c0392b", "#555555"


def figura_de(tasacion):
    """The plot of one appraisal, as a matplotlib Figure: the net present
    value against the rate, the zero line, the TIR, the chosen rate, and the
    verdict in words.  Needs matplotlib (Agg backend)."""
    import numpy
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.offsetbox import AnchoredOffsetbox, TextArea, VPacker
    from matplotlib.ticker import FuncFormatter

    bajo, alto = rango_grafico(tasacion)
    tasas = numpy.linspace(bajo, alto, 241)
    valores = [tasacion.vanA(float(r)) for r in tasas]

    figura = Figure(figsize=(8, 5), dpi=100)
    FigureCanvasAgg(figura)
    ejes = figura.add_subplot(1, 1, 1)
    ejes.plot(100.0 * tasas, valores, color="#1f5fa8", linewidth=2)
    ejes.axhline(0.0, color="black", linewidth=0.9)

    def rotular(x, y, texto, color):
        # A point's label goes above and to its right, or, in the right part
        # of the plot, below and to its left: the two sides that a falling
        # curve leaves free.
        derecha = x < 100.0 * (bajo + 0.6 * (alto - bajo))
        ejes.annotate(texto, xy=(x, y), xytext=(8, 10) if derecha else (-8, -10), textcoords="offset points",
                      ha="left" if derecha else "right", va="bottom" if derecha else "top", color=color,
                      fontsize=9, bbox=dict(boxstyle="round,pad=0.15", facecolor="white", edgecolor="none",
                                            alpha=0.85))

    x = 100.0 * tasacion.tasa
    ejes.plot([x], [tasacion.van], "s", color=GRIS)
    rotular(x, tasacion.van, u"at %s: %s" % (_pct(tasacion.tasa), _eur(tasacion.van)), GRIS)
    if tasacion.tir is not None:
        x = 100.0 * float(tasacion.tir)
        ejes.axvline(x, color=ROJO, linestyle="--", linewidth=1)
        ejes.plot([x], [0.0], "o", color=ROJO, markersize=8)
        rotular(x, 0.0, u"TIR %s" % _pct(tasacion.tir), ROJO)

    # The verdict, in the upper right corner, which a falling curve leaves
    # free: the headline in the colour of its sign, the figures under it.
    titular, detalles = veredicto(tasacion)
    color = VERDE if tasacion.van > 0 else ROJO
    lineas = [TextArea(titular, textprops=dict(color=color, weight="bold", size=11))]
    lineas += [TextArea(l, textprops=dict(color="#222222", size=9)) for l in detalles]
    caja = AnchoredOffsetbox(loc=1, child=VPacker(children=lineas, align="left", pad=0, sep=3), pad=0.5,
                             borderpad=0.6, frameon=True)
    caja.patch.set_edgecolor(color)
    caja.patch.set_boxstyle("round,pad=0.2")
    ejes.add_artist(caja)

    ejes.set_xlim(100.0 * bajo, 100.0 * alto)
    ejes.set_xlabel(u"rate of return (% per year)")
    ejes.set_ylabel(u"net present value (\u20ac)")
    ejes.xaxis.set_major_formatter(FuncFormatter(lambda x, _pos: u"{:,g}".format(x)))
    ejes.yaxis.set_major_formatter(FuncFormatter(lambda y, _pos: u"{:,.0f}".format(y)))
    ejes.set_title(u"%s\ninvestment over the longest life (%s) %s, yearly saving %s" % (
        tasacion.conjunto.nombre, _anios(tasacion.vida), _eur(tasacion.inversionTotal),
        _eur(tasacion.conjunto.ahorro)), fontsize=10)
    ejes.grid(True, color="#dddddd")
    figura.tight_layout()
    return figura


def grafico(tasacion, carpeta, k):
    """Writes the plot of one appraisal, the k-th set of the file, into
    ``carpeta``; returns the file's path."""
    ruta = os.path.join(carpeta, _nombre_fichero(k, tasacion.conjunto.nombre))
    figura_de(tasacion).savefig(ruta)
    return ruta


def _escritor(flujo):
    """Writes unicode to a byte stream in its encoding (UTF-8 when it has
    none, as a pipe in Python 2)."""
    codificacion = getattr(flujo, "encoding", None) or "utf-8"
    return lambda texto: flujo.write((texto + u"\n").encode(codificacion, "replace"))


def _mensaje(e):
    """An exception's text as unicode, whatever the type and encoding of its
    arguments."""
    try:
        return unicode(e)
    except UnicodeError:
        return str(e).decode("utf-8", "replace")


def _tasa(texto):
    """The rate of --tasa, in percent per year, with or without a trailing
    %: above -100 (a rate of -100 % divides by zero) and at most 20 000, the
    top of the rates that tir searches and that a plot can show."""
    limpio = texto.strip()
    if limpio.endswith("%"):
        limpio = limpio[:-1].rstrip()
    try:
        valor = float(limpio)
    except ValueError:
        valor = None
    # NaN fails both comparisons, and so is refused with infinity.
    if valor is None or not -100.0 < valor <= 100.0 * TASA_MAXIMA:
        pista = " (write decimals with a point)" if "," in limpio else ""
        raise argparse.ArgumentTypeError("'%s' is not a rate in percent per year above -100 and at most 20000%s"
                                         % (texto, pista))
    return valor


class _ErrorDeUso(Exception):
    """A command line that cannot be used, with argparse's message."""


class _Analizador(argparse.ArgumentParser):
    """argparse's parser, raising _ErrorDeUso where argparse would print the
    usage and end the process, so that main() reports it in one line."""

    def error(self, message):
        raise _ErrorDeUso(message)


def _argumentos(argv):
    p = _Analizador(prog="tasacion.py",
                    description=u"Appraises the sets of energy-saving measures of a CSV file.")
    p.add_argument("fichero", nargs="?", default=MUESTRA,
                   help="CSV file of measures (default: the sample ejemplo/medidas.csv; see ejemplo/README.md)")
    p.add_argument("--tasa", type=_tasa, default=5.0, metavar="PCT",
                   help="rate of return for the net present value, in percent per year (default 5; "
                        "above -100 and at most 20000)")
    p.add_argument("--grafico", metavar="DIR",
                   help="also write a PNG plot per set into DIR, made when missing (needs matplotlib)")
    return p.parse_args(argv)


def _preparar_carpeta(carpeta):
    """Makes the plots' folder when it is missing and checks that a file can
    be written into it; returns why not, in words, or None."""
    if not carpeta:
        return u"needs the name of a folder"
    try:
        if os.path.lexists(carpeta) and not os.path.isdir(carpeta):
            return u"is a file, not a folder"
        if not os.path.isdir(carpeta):
            os.makedirs(carpeta)
    except OSError as e:
        if e.errno == errno.ENOTDIR:
            return u"cannot make the folder: a part of its path is a file"
        return u"cannot make the folder: %s" % _mensaje(e.strerror or e)
    try:
        descriptor, prueba = tempfile.mkstemp(prefix=".tasacion-", suffix=".png", dir=carpeta)
        os.close(descriptor)
        os.remove(prueba)
    except (IOError, OSError) as e:
        return u"cannot write into the folder: %s" % _mensaje(e.strerror or e)
    return None


def _tasar(argv, salida, avisa):
    """The program (see main)."""
    try:
        args = _argumentos(sys.argv[1:] if argv is None else argv)
    except _ErrorDeUso as e:
        avisa(u"%s (see --help)" % _mensaje(e))
        return 2
    except SystemExit as e:  # --help, after argparse printed it
        return e.code or 0
    escribe = _escritor(salida)
    nombreFichero = args.fichero.decode("utf-8", "replace")
    if args.grafico is not None:
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            avisa(u"--grafico needs matplotlib: install requirements/plot.txt into this environment")
            return 2
    try:
        conjuntos, malos = leer_medidas(args.fichero)
    except (IOError, OSError) as e:
        avisa(u"cannot read %s: %s" % (nombreFichero, _mensaje(e.strerror or e)))
        return 2
    if args.grafico is not None:
        motivo = _preparar_carpeta(args.grafico)
        if motivo:
            avisa(u"--grafico %s: %s" % (args.grafico.decode("utf-8", "replace"), motivo))
            return 2
    for e in malos:
        avisa(u"%s: %s" % (nombreFichero, unicode(e)))

    tasa = args.tasa / 100.0
    tasados = problemas = 0
    for k, conjunto in enumerate(conjuntos, 1):
        donde = u"set '%s' (rows %d-%d)" % ((conjunto.nombre,) + conjunto.filas())
        try:
            tasacion = Tasacion(conjunto, tasa)
        except Exception as e:  # noqa: BLE001 - one set's failure must not stop the others
            avisa(u"%s: cannot be appraised: %s: %s" % (donde, type(e).__name__, _mensaje(e)))
            problemas += 1
            continue
        tasados += 1
        escribe(tabla(tasacion))
        if args.grafico is not None:
            try:
                escribe(u"  plot: %s" % grafico(tasacion, args.grafico, k).decode("utf-8", "replace"))
            except Exception as e:  # noqa: BLE001 - the table is out; the other sets still get theirs
                avisa(u"%s: the plot cannot be written: %s: %s" % (donde, type(e).__name__, _mensaje(e)))
                problemas += 1
        escribe(u"")
    problemas += len(malos)
    escribe(u"%d set%s appraised, %d problem%s reported"
            % (tasados, u"" if tasados == 1 else u"s", problemas, u"" if problemas == 1 else u"s"))
    return 1 if problemas else 0


def main(argv=None, salida=sys.stdout, errores=sys.stderr):
    """Runs the program on ``argv`` (the command line's arguments when None)
    and returns its exit status: 0 when every set was appraised, 1 when some
    row, set or plot was reported, 2 when it could not run.  No failure
    leaves it as a traceback: one that nothing above foresaw is reported in
    one line, with status 2."""
    avisa = _escritor(errores)
    try:
        return _tasar(argv, salida, avisa)
    except KeyboardInterrupt:
        texto = u"interrupted"
    except IOError as e:
        if e.errno == errno.EPIPE:
            # The reader of the output went away (``| head``): nothing to say.
            return 2
        texto = u"%s: %s" % (type(e).__name__, _mensaje(e))
    except Exception as e:  # noqa: BLE001
        texto = u"unexpected failure: %s: %s" % (type(e).__name__, _mensaje(e))
    try:
        avisa(u"tasacion.py: %s" % texto)
    except IOError:
        pass
    return 2


if __name__ == "__main__":
    estado = main()
    try:
        sys.stdout.flush()
    except IOError:
        # A closed pipe: point the output at nothing, so that the interpreter's
        # own flush at exit does not report it.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    sys.exit(estado)
