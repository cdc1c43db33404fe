# -*- coding: utf-8 -*-
"""Appraisal of sets of energy-saving measures read from a CSV file.

An example host program of ``rentabilidadMedidas``, one source for Python
2.7 and 3.x.  For each set of measures in the file it prints a table with
the totals that ``tir`` works from (the investment over the longest life,
the summed yearly maintenance and the longest life), the net present value
at a chosen rate and the internal rate of return (TIR); then a ranking of
all the sets, highest net present value first (``--orden tir`` or
``--orden indice``: highest TIR, or highest profitability index), and only
that ranking with ``--resumen``.  When asked, it writes a plot per set and
one that compares them all (``--grafico DIR``), and one row per set into a
CSV file (``--csv FILE``, or ``--csv -`` to standard output in place of the
tables).

    python ejemplo/tasacion.py [FILE] [--tasa 5] [--grafico DIR] [--csv FILE] [--orden van|tir|indice]
                               [--resumen] [--version]

FILE is the sample ejemplo/medidas.csv when none is given.  The manual, with
the file's columns, what it may look like and every message:
ejemplo/README.md.

The exit status is 0 when every set was appraised, 1 when some row, set or
plot was reported (or the file as a whole cannot be used), 2 when the
program could not run at all.  Every message is one line on standard error
(a refusal as argparse's last line, ``tasacion.py: error: ...``), with any
invisible character escaped; no failure ends in a traceback.

The table needs nothing beyond the module and NumPy; ``--grafico`` needs
matplotlib (the plots are in graficos.py), a workbook read or written
(``--xlsx FILE``) openpyxl (libro.py).
"""
from __future__ import print_function

import argparse
import codecs
import csv
import difflib
import errno
import io
import math
import os
import re
import sys
import tempfile
import unicodedata
import warnings

import rentabilidadMedidas

PY3 = sys.version_info[0] >= 3

if PY3:
    texto = str
    cadenas = (str, bytes)

    def _mostrar(ruta):
        """A path or argument as the OS gave it, as text to show."""
        if isinstance(ruta, bytes):
            return ruta.decode("utf-8", "replace")
        return os.fsencode(ruta).decode("utf-8", "replace")

    def _nativo(nombre):
        """An ASCII file name as the OS's own string type."""
        return nombre
else:
    texto = unicode  # noqa: F821
    cadenas = basestring  # noqa: F821

    def _mostrar(ruta):
        return ruta if isinstance(ruta, unicode) else ruta.decode("utf-8", "replace")  # noqa: F821

    def _nativo(nombre):
        return nombre.encode("ascii")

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
CAMPOS_NUMERICOS = CAMPOS_MEDIDA + CAMPOS_CONJUNTO
# Longer names that spreadsheets' headers give the columns (compared once
# accents, case, a trailing unit in brackets and runs of blanks, '_' or '-'
# are gone).
ALIAS = {
    u"inversion inicial": u"inversion",
    u"mantenimiento anual": u"mantenimiento",
    u"vida util": u"vida",
    u"ahorro anual": u"ahorro",
    u"incremento anual": u"incremento",
}
# The sign that may follow the number of a column: euros after an amount,
# percent after the price rise.
UNIDADES = {"inversion": u"\u20ac", "mantenimiento": u"\u20ac", "ahorro": u"\u20ac", "incremento": u"%"}
# The euro's code, which may stand for its sign after an amount.
EUR = u"EUR"

# tir searches the rates from 0.0 up to, not including, 200.0 (fractions:
# 0 to 20 000 %); what it returns when none of them brackets a root.
SIN_TIR = u"no TIR in 0\u201320 000 %"
TASA_MAXIMA = 200.0

# The sample file, the one read when no file is named.
MUESTRA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "medidas.csv")

class ErrorDeEntrada(Exception):
    """A row or field of the file that cannot be used.  ``campo`` is a
    column's name, a tuple of names, or None."""

    def __init__(self, fila, campo, texto, conjunto=None):
        Exception.__init__(self, fila, campo, texto, conjunto)
        self.fila = fila
        self.campo = campo
        self.texto = texto
        self.conjunto = conjunto

    def __unicode__(self):
        donde = u"row %d" % self.fila
        if isinstance(self.campo, tuple):
            donde += u", fields " + u", ".join(u"'%s'" % c for c in self.campo)
        elif self.campo:
            donde += u", field '%s'" % self.campo
        if self.conjunto:
            donde += u" (set '%s')" % self.conjunto
        return u"%s: %s" % (donde, self.texto)

    if PY3:
        __str__ = __unicode__
    else:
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

    def textoFilas(self):
        """Its rows in words: "row 4", or "rows 4-9"."""
        primera, ultima = self.filas()
        return u"row %d" % primera if primera == ultima else u"rows %d-%d" % (primera, ultima)


# ---------------------------------------------------------------------------
# Numbers in cells

PLANO = re.compile(u"^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$")

# The blanks that may group thousands (a space, and the no-break spaces that
# spreadsheets put there).
BLANCOS = u" \u00a0\u202f"


class _Formato(object):
    """How the numbers of a file are written: the decimal separator (a point
    or a comma) and, from it, the mark that may group thousands."""

    def __init__(self, decimal):
        self.decimal = decimal
        self.miles = u"," if decimal == u"." else u"."

    def nombre(self):
        return u"a point" if self.decimal == u"." else u"a comma"


def _agrupado(entero, marca):
    """Whether ``entero`` is digits grouped in thousands by ``marca`` (or by
    one kind of blank): 1.234 or 12 345 678."""
    for m in (marca,) + tuple(BLANCOS):
        if m in entero:
            return re.match(u"^[1-9][0-9]{0,2}(?:%s[0-9]{3})+$" % re.escape(m), entero) is not None
    return False


def _sin_unidad(t):
    """A cell's text without the unit sign after its number, and that sign:
    (text, u"\u20ac"), (text, u"%") or (text, None); the code EUR, in any
    case, is the euro's sign."""
    if t.endswith((u"\u20ac", u"%")):
        return t[:-1].rstrip(), t[-1]
    if t[-len(EUR):].upper() == EUR:
        return t[:-len(EUR)].rstrip(), u"\u20ac"
    return t, None


def _indicio(celda, marca):
    """Whether a cell can only be read with ``marca`` as its decimal
    separator: the mark is there once, after any other mark, and the cell is
    not thousands grouped by it (12,5 and 1.234,5 for a comma; not 1,234)."""
    t = _sin_unidad(celda.strip().lstrip(u"+-"))[0]
    otra = u"," if marca == u"." else u"."
    if t.count(marca) != 1 or (otra in t and t.rindex(otra) > t.index(marca)):
        return False
    entero, fraccion = t.split(marca)
    return re.match(u"^[0-9]+$", fraccion) is not None and not _agrupado(t, marca) and (
        not entero or re.match(u"^[0-9]+$", entero.replace(otra, u"")) is not None)


def _formato(separador, celdas):
    """The decimal separator of a file, from its field separator and the
    numeric cells: in semicolon-separated files (spreadsheets where the
    comma is the decimal separator) a comma, unless only points are written
    as decimals; in comma- and tab-separated ones a point, unless only
    commas are.  A comma-separated file holds a decimal comma only inside
    quotes ("3200,5"), as a spreadsheet of a comma locale exports it; a
    quoted "13,200" alone is thousands grouped, and so no sign of either."""
    comas = any(_indicio(c, u",") for c in celdas)
    puntos = any(_indicio(c, u".") for c in celdas)
    if separador == u";":
        return _Formato(u"." if puntos and not comas else u",")
    return _Formato(u"," if comas and not puntos else u".")


def _numero(celda, fila, campo, conjunto, formato):
    """The float of a non-empty cell, written with the file's decimal
    separator, thousands grouped or not, with its column's unit sign after it
    or not; or ErrorDeEntrada naming the cell."""
    t, unidad = _sin_unidad(celda.strip())
    if unidad is not None and unidad != UNIDADES.get(campo):
        que = {"vida": u"a number of years", "incremento": u"a percent"}.get(campo, u"an amount in euros")
        raise ErrorDeEntrada(fila, campo, u"'%s' is not %s" % (celda, que), conjunto)
    signo = u""
    if t[:1] in (u"+", u"-"):
        signo, t = t[0], t[1:]
    entero, _, fraccion = t.partition(formato.decimal)
    try:
        if formato.miles in entero or any(b in entero for b in BLANCOS):
            if not _agrupado(entero, formato.miles) or formato.decimal in fraccion:
                raise ValueError(t)
            entero = re.sub(u"[^0-9]", u"", entero)
        plano = signo + entero + (u"." + fraccion if formato.decimal in t else u"")
        # Only what both interpreters' float() reads alike: ASCII digits, no
        # '_' (Python 3 reads 1_000), and the words for infinity and NaN.
        if not PLANO.match(plano) and plano.lstrip(u"+-").lower() not in (u"inf", u"infinity", u"nan"):
            raise ValueError(plano)
        valor = float(plano)
    except ValueError:
        pista = _pista(t, formato)
        raise ErrorDeEntrada(fila, campo, u"not a number: '%s'%s" % (celda, u" (%s)" % pista if pista else u""),
                             conjunto)
    if math.isnan(valor) or math.isinf(valor):
        raise ErrorDeEntrada(fila, campo, u"not a finite number: '%s'" % celda, conjunto)
    return valor


def _pista(t, formato):
    """What the text of a cell that is not a number may have got wrong."""
    if formato.miles in t and formato.decimal not in t and not _agrupado(t, formato.miles):
        if formato.decimal == u".":
            return u"use a point as decimal separator"
        return u"this file writes decimals with a comma"
    if formato.miles in t or re.search(u"[0-9][%s][0-9]" % BLANCOS, t):
        return u"this file writes decimals with %s; thousands may be grouped in threes by %s" % (
            formato.nombre(), u"a comma or a space" if formato.miles == u"," else u"a point or a space")
    return u""


# ---------------------------------------------------------------------------
# The file


def _clave(celda):
    """A header cell as the column name it stands for: without accents,
    case, a trailing unit in brackets ("Inversión (€)") or runs of blanks,
    '_' or '-'; longer names given in ALIAS become their column's."""
    plano = unicodedata.normalize("NFKD", celda.lstrip(u"\ufeff"))
    plano = u"".join(c for c in plano if not unicodedata.combining(c)).lower().strip()
    plano = re.sub(u"\\s*[\\(\\[][^\\)\\]]*[\\)\\]]$", u"", plano)
    plano = re.sub(u"[\\s_\\-]+", u" ", plano).strip()
    return ALIAS.get(plano, plano)


def _cabecera(celdas, numero):
    """The column index of each known column, from the header row (line
    ``numero``), and the header's width; unknown columns are ignored.
    Raises ErrorDeEntrada for a repeated column, or for every missing one at
    once."""
    indices = {}
    for k, celda in enumerate(celdas):
        nombre = _clave(celda)
        if not nombre:
            continue
        if nombre in indices:
            raise ErrorDeEntrada(numero, nombre, u"column given twice in the header ('%s' and '%s')"
                                 % (celdas[indices[nombre]].strip(), celda.strip()))
        indices[nombre] = k
    esperadas = u",".join(n for n, _ in COLUMNAS)
    faltan = tuple(n for n, obligatoria in COLUMNAS if obligatoria and n not in indices)
    if faltan:
        desconocidas = [(k, celda.strip()) for k, celda in enumerate(celdas)
                        if _clave(celda) and _clave(celda) not in dict(COLUMNAS)]
        raise ErrorDeEntrada(numero, faltan[0] if len(faltan) == 1 else faltan, u"%s missing from the header%s "
                             u"(expected: %s)" % (u"column" if len(faltan) == 1 else u"columns",
                                                  _parecidas(desconocidas, faltan), esperadas))
    return indices, len(celdas)


# How close an unknown header cell must be to a missing column's name to be
# named as its misspelling (difflib's ratio: 'inversoin' and 'inversion'
# are 0.89 apart, 'notas' and 'vida' 0.22).
PARECIDO = 0.75
# The most unknown columns a message names when none is close to a missing one.
DESCONOCIDAS_MAX = 5


def _parecidas(desconocidas, faltan):
    """What the header's unknown columns may be, for the message of the
    missing ones: each that is close to a missing column's name (or to one
    of its longer names) as its likely misspelling, or, when none is, the
    unknown columns themselves; an empty text when there are none.
    ``desconocidas`` are (index, cell) pairs."""
    nombres = dict((n, n) for n in faltan)
    nombres.update((alias, n) for alias, n in ALIAS.items() if n in faltan)
    erratas = []
    for k, celda in desconocidas:
        cerca = difflib.get_close_matches(_clave(celda), list(nombres), n=1, cutoff=PARECIDO)
        if cerca:
            erratas.append(u"unknown column '%s' (column %d): did you mean '%s'?" % (celda, k + 1,
                                                                                     nombres[cerca[0]]))
    if erratas:
        return u"; " + u"; ".join(erratas)
    if not desconocidas:
        return u""
    nombradas = [u"'%s' (column %d)" % (celda, k + 1) for k, celda in desconocidas[:DESCONOCIDAS_MAX]]
    if len(desconocidas) > DESCONOCIDAS_MAX:
        nombradas.append(u"%d more" % (len(desconocidas) - DESCONOCIDAS_MAX))
    return u"; unknown column%s %s" % (u"" if len(desconocidas) == 1 else u"s", u", ".join(nombradas))


def _fila(celdas, cabecera, numero):
    """The cells of one row by column name (None for a cell the row lacks);
    raises ErrorDeEntrada when the row has a value beyond the header's
    columns."""
    indices, ancho = cabecera
    valores = {}
    for nombre, k in indices.items():
        valores[nombre] = celdas[k].strip() if k < len(celdas) else None
    sobra = [k for k in range(ancho, len(celdas)) if celdas[k].strip()]
    if sobra:
        raise ErrorDeEntrada(numero, u"column %d" % (sobra[0] + 1),
                             u"a value beyond the %d columns of the header" % ancho, valores["conjunto"] or None)
    return valores


def _medida(valores, numero, nombre, formato):
    """The measure of a row, or None for a row that carries only the
    set-wide figures (inversion, mantenimiento and vida all empty)."""
    if not any(valores[c] for c in CAMPOS_MEDIDA):
        return None
    numeros = {}
    for campo in CAMPOS_MEDIDA:
        if not valores[campo]:
            raise ErrorDeEntrada(numero, campo, u"missing value", nombre)
        numeros[campo] = _numero(valores[campo], numero, campo, nombre, formato)
    if numeros["vida"] <= 0:
        raise ErrorDeEntrada(numero, "vida", u"the useful life must be greater than 0 years, not %s"
                             % valores["vida"], nombre)
    for campo in ("inversion", "mantenimiento"):
        if numeros[campo] < 0:
            raise ErrorDeEntrada(numero, campo, u"must not be negative: %s" % valores[campo], nombre)
    return Medida(numero, valores.get("medida") or u"", numeros["inversion"], numeros["mantenimiento"],
                  numeros["vida"])


# What a set-wide figure is, for the message when two rows of a set differ.
DEL_CONJUNTO = {
    "ahorro": u"ahorro is the yearly saving of the whole set, not of a measure",
    "incremento": u"incremento is the yearly energy-price rise of the whole set, not of a measure",
}


def _figuras(valores, numero, conjunto, formato):
    """Records the set-wide figures that a row gives, each checked against
    the value an earlier row of the set gave."""
    for campo in CAMPOS_CONJUNTO:
        if not valores[campo]:
            continue
        valor = _numero(valores[campo], numero, campo, conjunto.nombre, formato)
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
            raise ErrorDeEntrada(numero, campo, u"%s differs from the %s given for the set in row %d: %s; give it "
                                 u"on one of the set's rows and leave it empty on the others"
                                 % (_g(valor), _g(anterior), getattr(conjunto, filaDe), DEL_CONJUNTO[campo]),
                                 conjunto.nombre)


def _g(x):
    return u"%.15g" % x


def _saltar(celdas):
    """Whether a row is empty or a comment."""
    return not celdas or all(not c.strip() for c in celdas) or celdas[0].strip().startswith(u"#")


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


def _lineas(datos):
    """The lines of the file as text, each with its own line end (so that a
    lone carriage return ends a line too), the NUL bytes taken out; and the
    numbers of the lines that held one.  A line that is not valid UTF-8 is
    read as Windows-1252, as spreadsheets of Western European locales save
    CSV (Latin-1 but for 0x80-0x9F, where it has the euro sign and the
    typographic dashes and quotes); the five bytes it leaves undefined
    become U+FFFD, which shows where they were."""
    crudas = _a_utf8(datos)
    if crudas.startswith(codecs.BOM_UTF8):
        crudas = crudas[len(codecs.BOM_UTF8):]
    lineas = []
    conNulo = set()
    for k, linea in enumerate(crudas.splitlines(True), 1):
        if b"\0" in linea:
            conNulo.add(k)
            linea = linea.replace(b"\0", b"")
        try:
            lineas.append(linea.decode("utf-8"))
        except UnicodeDecodeError:
            lineas.append(linea.decode("cp1252", "replace"))
    return lineas, conNulo


# The separators a header may use.
SEPARADORES = (u",", u"\t", u";")

# The line by which Excel declares a file's separator, first in the file.
DECLARACION = re.compile(u'^"?sep=([\t !#-~])"?\\s*$', re.IGNORECASE)


def _declaracion(lineas):
    """The separator that the file's first line declares (``sep=;``), taking
    that line out of the file's text (it stays a line for the numbering);
    None when the first line is no such declaration."""
    if lineas:
        declarada = DECLARACION.match(lineas[0])
        if declarada:
            lineas[0] = u"\n"
            return declarada.group(1)
    return None


def _separador(linea):
    """The field separator of a header line: the one of a comma, a tab (as
    spreadsheets save "Unicode text") or a semicolon (as they save CSV where
    the comma is the decimal separator) that splits it into the most known
    columns; a comma when none does better."""
    def conocidas(separador):
        nombres = set(_clave(c) for c in linea.split(separador))
        return sum(1 for n, _ in COLUMNAS if n in nombres)

    return max(SEPARADORES, key=lambda s: (conocidas(s), s == u","))


class _Lector(object):
    """csv.reader over the lines of the file, giving rows of text cells, with
    the number of the line where the row it last gave starts.  A quote left
    open, and any other fault of the CSV layout, is an ErrorDeEntrada at the
    row where it is."""

    def __init__(self, lineas, separador):
        if PY3:
            self._csv = csv.reader(lineas, delimiter=separador, strict=True)
        else:
            # Python 2's csv reads byte strings: UTF-8 in, text out.
            self._csv = csv.reader((l.encode("utf-8") for l in lineas), delimiter=separador.encode("ascii"),
                                   strict=True)
        self.line_num = 0

    def __iter__(self):
        return self

    def __next__(self):
        self.line_num = self._csv.line_num + 1
        try:
            celdas = next(self._csv)
        except csv.Error as e:
            if "unexpected end of data" in str(e):
                texto = u"a quoted field opened in this row is never closed"
            else:
                texto = u"cannot be read as CSV: %s" % _mensaje(e)
            raise ErrorDeEntrada(self.line_num, None, texto)
        return celdas if PY3 else [c.decode("utf-8") for c in celdas]

    next = __next__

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
    if isinstance(fichero, cadenas):
        with open(fichero, "rb") as f:
            return leer_medidas(f)
    datos = fichero.read()
    import libro
    if libro.es_libro(datos):
        return libro.leer_libro(datos)
    try:
        lineas, conNulo = _lineas(datos)
        declarado = _declaracion(lineas)
        primera = next((k for k, l in enumerate(lineas, 1) if not _saltar(l.split(u","))), None)
        if primera is None:
            return [], [ErrorDeEntrada(1, None, u"the file is empty: no header")]
        separador = declarado or _separador(lineas[primera - 1])
        lector = _Lector(lineas, separador)
        for celdas in lector:
            if not _saltar(celdas):
                break
        else:
            return [], [ErrorDeEntrada(1, None, u"the file is empty: no header")]
        if any(k in conNulo for k in lector.lineas()):
            raise ErrorDeEntrada(lector.line_num, None, u"the header holds a NUL byte: this is not a text file "
                                                        u"(a spreadsheet workbook? save its sheet as CSV)")
        filaCabecera = lector.line_num
        cabecera = _cabecera(celdas, filaCabecera)
        # Every row first: the decimal separator is the whole file's.
        filas = []
        for celdas in lector:
            if not _saltar(celdas):
                filas.append((lector.line_num, celdas, any(k in conNulo for k in lector.lineas())))
    except ErrorDeEntrada as e:
        return [], [e]
    if not filas:
        return [], [ErrorDeEntrada(filaCabecera, None, u"the header is followed by no rows: nothing to appraise")]
    numericas = [c[k] for _, c, _ in filas for n, k in cabecera[0].items() if n in CAMPOS_NUMERICOS and k < len(c)]
    return _leer_filas(filas, cabecera, _formato(separador, numericas))


def _leer_filas(filas, cabecera, formato):
    """The sets and errors of the rows after the header (see leer_medidas):
    (line, cells, whether it held a NUL byte) each."""
    errores = []
    conjuntos = []
    porNombre = {}
    malos = set()
    columnaConjunto = cabecera[0]["conjunto"]
    for numero, celdas, nulo in filas:
        nombre = celdas[columnaConjunto].strip() if columnaConjunto < len(celdas) else None
        try:
            if nulo:
                raise ErrorDeEntrada(numero, None, u"holds a NUL byte: the file is damaged or not plain "
                                                   u"text", nombre or None)
            valores = _fila(celdas, cabecera, numero)
            if not nombre:
                raise ErrorDeEntrada(numero, "conjunto", u"empty set name")
            conjunto = porNombre.get(nombre)
            if conjunto is None:
                conjunto = porNombre[nombre] = Conjunto(nombre, numero)
                conjuntos.append(conjunto)
            medida = _medida(valores, numero, nombre, formato)
            if medida is not None:
                conjunto.medidas.append(medida)
            _figuras(valores, numero, conjunto, formato)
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


# ---------------------------------------------------------------------------
# Appraisal


def totales(conjunto):
    """The figures that tir condenses the measures into, computed the way it
    does: (investment over the longest life, summed yearly maintenance,
    longest life).  A measure that lives half the longest life is bought
    twice; one of a third of it, three times (fractions included)."""
    vidaMasLongeva = max(conjunto.vidas)
    inversionTotal = 0
    for i, v in zip(conjunto.inversiones, conjunto.vidas):
        inversionTotal += i * vidaMasLongeva / float(v)
    # tir adds the costs as Python 2.7's sum does, one after another from
    # the left; from 3.12 the builtin sum adds floats with compensation.
    costesMantenimientoAnual = 0
    for c in conjunto.mantenimientos:
        costesMantenimientoAnual = costesMantenimientoAnual + c
    return inversionTotal, costesMantenimientoAnual, vidaMasLongeva


class Tasacion(object):
    """The appraisal of one set at one rate (all rates are fractions)."""

    def __init__(self, conjunto, tasa):
        self.conjunto = conjunto
        self.tasa = tasa
        self.inversionTotal, self.costes, self.vida = totales(conjunto)
        self.van = self.vanA(tasa)
        self.vanCero = self.vanA(0.0)
        # The profitability index: the net present value per euro invested
        # over the longest life; none without an investment.
        self.indice = float(self.van) / self.inversionTotal if self.inversionTotal > 0 else None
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

    def motivo(self, corto=False):
        """Why there is no TIR, in words (in a few for ``corto``); None when
        there is one."""
        if self.tir is not None:
            return None
        if self.vanCero <= 0:
            return u"none: never repays" if corto else \
                u"the net present value is not positive even at 0 %: the savings never repay the investment"
        return u"none: over 20 000 %" if corto else u"the net present value stays positive at every rate searched"

    def compensa(self):
        """Whether it is worth it at the rate: a positive net present value."""
        if self.van > 0:
            return u"yes"
        if self.van < 0:
            return u"no"
        return u"breaks even" if self.van == 0 else u"no verdict"


class Desbordada(Exception):
    """An appraisal whose figures are beyond what doubles hold."""


def tasar(conjunto, tasa):
    """The appraisal of a set at a rate.  Figures so large that the
    arithmetic in doubles overflows give a net present value or a TIR that
    is not a finite number, and NumPy's warnings of it: they are one
    Desbordada instead, which says which."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        t = Tasacion(conjunto, tasa)
    for nombre, valor in ((u"net present value", t.van), (u"net present value at 0 %", t.vanCero),
                          (u"TIR", t.tir), (u"profitability index", t.indice)):
        if valor is not None and (math.isinf(valor) or math.isnan(valor)):
            raise Desbordada(u"its figures are too large for the arithmetic in doubles: the %s is %s"
                             % (nombre, _g(valor)))
    return t


# The orders of the ranking (--orden): each one's key of an appraisal, as a
# number, highest first.  A set with no TIR has one above every rate (it
# stays positive at every rate searched) or below every rate (it never
# repays); a set with no investment an index as high as its net present
# value is positive, or as low as it is negative.
INFINITO = float("inf")
ORDENES = {
    "van": lambda t: t.van,
    "tir": lambda t: (INFINITO if t.vanCero > 0 else -INFINITO) if t.tir is None else float(t.tir),
    "indice": lambda t: (INFINITO if t.van > 0 else -INFINITO if t.van < 0 else 0.0) if t.indice is None
    else t.indice,
}
# The ranking's heading for each order, with the rate of the net present value.
TITULOS_ORDEN = {
    "van": u"highest net present value at %s first",
    "tir": u"highest TIR first",
    "indice": u"highest profitability index (net present value at %s per euro invested over the longest life) "
              u"first",
}


def clasificacion(tasaciones, orden="van"):
    """The appraisals by ``orden`` (a key of ORDENES: net present value, TIR
    or profitability index), highest first; sets of the same value in the
    file's order, and a value that is not a number last."""
    valor = ORDENES[orden]

    def clave(t):
        v = valor(t)
        return (v != v, -v if v == v else 0.0)

    return sorted(tasaciones, key=clave)


def _pct(fraccion):
    return u"%.2f %%" % (100.0 * fraccion)


def _eur(x):
    return u"{:,.2f} \u20ac".format(x)


def _anios(x):
    return u"%s years" % _g(x)


def tabla(tasacion):
    """The table of one appraisal, as text."""
    c = tasacion.conjunto
    lineas = [u"%s  (%s, %d measure%s)" % (_visible(c.nombre), c.textoFilas(), len(c.medidas),
                                          u"" if len(c.medidas) == 1 else u"s")]
    nombres = [_visible(m.descripcion) or u"(row %d)" % m.fila for m in c.medidas]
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


def _textoIndice(tasacion):
    return u"no investment" if tasacion.indice is None else u"%.2f" % tasacion.indice


def texto_clasificacion(ordenadas, tasa, orden="van"):
    """The ranking of the appraisals (already in ``orden``), one line per
    set: its place, name, investment over the longest life, longest life,
    net present value at the rate, profitability index, TIR or why there is
    none, and whether it is worth it at the rate."""
    cabeza = (u"#", u"set", u"investment over life", u"life", u"NPV at %s" % _pct(tasa), u"index", u"TIR",
              u"worth it")
    filas = [(u"%d" % k, _visible(t.conjunto.nombre), _eur(t.inversionTotal), _anios(t.vida), _eur(t.van),
              _textoIndice(t), t.motivo(corto=True) or _pct(t.tir), t.compensa()) for k, t in enumerate(ordenadas, 1)]
    anchos = [max(len(f[i]) for f in [cabeza] + filas) for i in range(len(cabeza))]
    # The place and the figures to the right, the name and the verdict to the left.
    derecha = (True, False, True, True, True, True, True, False)

    def linea(f):
        celdas = [(u"%*s" if d else u"%-*s") % (a, c) for c, a, d in zip(f, anchos, derecha)]
        return (u"  " + u"  ".join(celdas)).rstrip()

    titulo = TITULOS_ORDEN[orden]
    lineas = [u"Ranking: " + (titulo % _pct(tasa) if u"%s" in titulo else titulo), linea(cabeza)]
    return u"\n".join(lineas + [linea(f) for f in filas])


# The columns of --csv: the set, the figures that formulaVan takes (by its
# parameters' names: the totals that tir works from, and the rate), the net
# present value and the TIR as the module returns them, why there is no TIR,
# the set's place in the ranking, and its profitability index.
COLUMNAS_CSV = ("conjunto", "inversionInicial", "costesMantenimientoAnual", "vidaUtil", "ahorroEconomicoAnual",
                "tasaIncrementoPrecioEnergia", "tasaRetornoInversion", "van", "tir", "motivo", "puesto", "indice")


def _r(x):
    """A number for the CSV file: the shortest text that reads back as the
    same double, with a point (the same on Python 2.7 and 3)."""
    return u"%r" % float(x)


def fila_csv(tasacion, puesto):
    c = tasacion.conjunto
    return [c.nombre, _r(tasacion.inversionTotal), _r(tasacion.costes), _r(tasacion.vida), _r(c.ahorro),
            _r(c.incremento), _r(tasacion.tasa), _r(tasacion.van),
            u"" if tasacion.tir is None else _r(tasacion.tir), tasacion.motivo() or u"", u"%d" % puesto,
            u"" if tasacion.indice is None else _r(tasacion.indice)]


class _EscritorCsv(object):
    """The --csv file, or a stream (standard output): UTF-8, a header, one
    row per set.  Each row is made in memory by the csv module (which writes
    text on Python 3 and bytes on 2.7) and written as UTF-8 bytes, so that
    both interpreters write the same bytes."""

    def __init__(self, ruta=None, flujo=None):
        # Whether standard output is still free for the tables.
        self.humano = flujo is None
        if flujo is None:
            self._f = self._destino = open(ruta, "wb")
        else:
            self._f = None
            if getattr(flujo, "buffer", None) is not None:
                flujo.flush()
            self._destino = getattr(flujo, "buffer", flujo)
        self._memoria = io.StringIO() if PY3 else io.BytesIO()
        self._csv = csv.writer(self._memoria)
        self.escribir([texto(n) for n in COLUMNAS_CSV])

    def escribir(self, celdas):
        self._memoria.seek(0)
        self._memoria.truncate()
        self._csv.writerow(celdas if PY3 else [c.encode("utf-8") for c in celdas])
        fila = self._memoria.getvalue()
        self._destino.write(fila.encode("utf-8") if PY3 else fila)

    def cerrar(self):
        if self._f is None:
            self._destino.flush()
        else:
            self._f.close()


# ---------------------------------------------------------------------------
# Output


def _escritor(flujo, final=u"\n"):
    """Writes text to a stream, in the stream's encoding (UTF-8 when it has
    none, as a pipe in Python 2): Python 3's text streams through their byte
    buffer, so that both interpreters write the same bytes."""
    codificacion = getattr(flujo, "encoding", None) or "utf-8"
    destino = getattr(flujo, "buffer", None)
    if destino is not None:
        flujo.flush()
    elif isinstance(flujo, io.TextIOBase):
        return lambda t: flujo.write(t + final)
    else:
        destino = flujo
    return lambda t: destino.write((t + final).encode(codificacion, "replace"))


# The characters that a line of output must not hold as themselves: the
# control characters (C0, DEL and C1, as an undecoded byte becomes), the
# invisible format characters (zero-width spaces and joiners, the marks and
# overrides of the writing direction, the byte-order mark) and the line and
# paragraph separators.  _visible writes them as escapes.
INVISIBLES = re.compile(u"[\x00-\x1f\x7f-\x9f\u200b-\u200f\u2028-\u202e\u2060-\u2064\u2066-\u206f"
                        u"\ufeff\ufff9-\ufffb]")


def _escape(encontrado):
    c = ord(encontrado.group(0))
    return u"\\x%02x" % c if c < 0x100 else u"\\u%04x" % c


def _visible(t, saltos=False):
    """A text with each invisible character written as an escape (\\x96,
    \\u200b), so that a message shows what the file holds and stays one
    line; with ``saltos`` the line ends of a text of several lines stay."""
    if saltos:
        return u"\n".join(INVISIBLES.sub(_escape, l) for l in t.split(u"\n"))
    return INVISIBLES.sub(_escape, t)


def _terminal(flujo):
    try:
        return flujo.isatty()
    except (AttributeError, ValueError):
        return False


class _Progreso(object):
    """One line of progress on standard error, redrawn in place, while it is
    a terminal: nothing at all when it is not one.  Every other line of
    output first clears it."""

    def __init__(self, flujo):
        self._activo = _terminal(flujo)
        self._flujo = flujo
        self._escribe = _escritor(flujo, final=u"") if self._activo else None
        self._visible = False

    def mostrar(self, linea):
        if self._activo:
            self._escribe(u"\r\x1b[K" + linea[:78])
            self._vaciar()
            self._visible = True

    def borrar(self):
        if self._visible:
            self._escribe(u"\r\x1b[K")
            self._vaciar()
            self._visible = False

    def _vaciar(self):
        getattr(self._flujo, "buffer", self._flujo).flush()


def _mensaje(e):
    """An exception's text as text, whatever the type and encoding of its
    arguments."""
    if PY3:
        return str(e)
    try:
        return unicode(e)  # noqa: F821
    except UnicodeError:
        return str(e).decode("utf-8", "replace")


# ---------------------------------------------------------------------------
# Command line

# The name of the command the user typed, when another one runs this
# program (scripts/appraise.sh sets it), for --help and the messages.
ORDEN = os.environ.get("TASACION_ORDEN") or "tasacion.py"


class _Tasa(float):
    """The rate of --tasa, in percent per year, with the text it was given as."""

    def __new__(cls, valor, texto):
        tasa = float.__new__(cls, valor)
        tasa.texto = texto
        return tasa


def _tasa(texto):
    """The rate of --tasa, in percent per year, with or without a trailing
    %, its decimals after a point or a comma (4,5 as the file may write
    them): above -100 (a rate of -100 % divides by zero) and at most
    20 000, the top of the rates that tir searches and that a plot can
    show."""
    limpio = texto.strip()
    if limpio.endswith("%"):
        limpio = limpio[:-1].rstrip()
    if limpio.count(",") == 1 and "." not in limpio:
        limpio = limpio.replace(",", ".")
    try:
        valor = float(limpio)
    except ValueError:
        valor = None
    # NaN fails both comparisons, and so is refused with infinity.
    if valor is None or not -100.0 < valor <= 100.0 * TASA_MAXIMA:
        pista = " (decimals after one point or one comma, no thousands marks)" if "," in limpio else ""
        raise argparse.ArgumentTypeError("'%s' is not a rate in percent per year above -100 and at most 20000%s"
                                         % (texto, pista))
    return _Tasa(valor, texto)


def _pista_tasa(tasa):
    """One line for a --tasa that looks like a fraction (0.04 for 4 %), which
    is still taken as given; None for any other, and for the default."""
    texto = getattr(tasa, "texto", None)
    if texto is None or texto.strip().endswith("%") or not 0.0 < tasa < 1.0:
        return None
    return (u"note: --tasa %s is %s a year; if you meant %s, give --tasa %s"
            % (_mostrar(texto.strip()), _pct(tasa / 100.0), _pct(tasa), _g(100.0 * tasa)))


def _orden(texto):
    """The order of --orden.  Checked here, not by argparse's choices, whose
    message changes with the interpreter's version."""
    if texto not in ORDENES:
        raise argparse.ArgumentTypeError("'%s' is not van, tir or indice" % texto)
    return texto


class _ErrorDeUso(Exception):
    """A command line that cannot be used, with argparse's message."""


class _Analizador(argparse.ArgumentParser):
    """argparse's parser, raising _ErrorDeUso where argparse would print the
    usage and end the process, so that main() reports it in one line, as
    argparse's own last line: ``prog: error: message``."""

    def error(self, message):
        raise _ErrorDeUso(message)


def _rechazo(t):
    """The line of a refusal (the program cannot run: status 2), with the
    name of the command, as argparse writes its errors."""
    return u"%s: error: %s" % (ORDEN, t)


# The program's own version, raised when its command line or its output
# changes.
VERSION = "1.1.0"


def _version_modulo():
    """The version of the installed rentabilidadMedidas, from its
    distribution's metadata; "unknown" for a build that has none."""
    try:
        if PY3:
            import importlib.metadata
            return importlib.metadata.version("rentabilidadMedidas")
        import pkg_resources
        return pkg_resources.get_distribution("rentabilidadMedidas").version
    except Exception:  # noqa: BLE001 - no metadata, or no importlib.metadata or pkg_resources
        return "unknown"


def _version():
    return u"%s %s (rentabilidadMedidas %s)" % (ORDEN, VERSION, _version_modulo())


def _argumentos(argv):
    p = _Analizador(prog=ORDEN, description="Appraises the sets of energy-saving measures of a CSV file or of "
                                            "an .xlsx workbook.")
    # The heading of the options as Python 3.10 and later write it, so that
    # --help gives the same text on 2.7.
    p._optionals.title = "options"
    p.add_argument("fichero", nargs="?", default=MUESTRA, metavar="FILE",
                   help="CSV file or .xlsx workbook of measures (default: the sample ejemplo/medidas.csv; see ejemplo/README.md)")
    if ORDEN == "appraise.sh":
        p.add_argument("--python", metavar="VERSION",
                       help="the interpreter to run on: 3, the machine's own Python 3 (the default), or 2.7")
    p.add_argument("--tasa", type=_tasa, default=5.0, metavar="PCT",
                   help="rate of return for the net present value, in percent per year (default 5; "
                        "above -100 and at most 20000)")
    p.add_argument("--grafico", metavar="DIR",
                   help="also write a PNG plot that compares the sets, and one per set for the highest of them, "
                        "into DIR, made when missing (needs matplotlib)")
    import graficos
    # Left out of the namespace when not given, so that a run can tell it
    # from its default and refuse it without --grafico.
    p.add_argument("--grafico-conjuntos", type=graficos.cuantos, default=argparse.SUPPRESS, metavar="N",
                   help="with --grafico, the number of sets, highest net present value first, that get a plot of "
                        "their own: 0 for the comparison alone, todos for every set (default %d, the sets the "
                        "comparison shows)" % graficos.COMPARADOS_MAX)
    p.add_argument("--csv", metavar="FILE", help="also write one row per appraised set into FILE (UTF-8, with a "
                                                 "header, numbers with a point); '-' writes it to standard output "
                                                 "instead of the tables")
    p.add_argument("--xlsx", metavar="FILE", help="also write a workbook into FILE: the ranking, and a sheet of "
                                                  "figures per set (needs openpyxl)")
    p.add_argument("--resumen", action="store_true", help="print only the ranking and the totals, not the table of "
                                                          "each set")
    p.add_argument("--orden", type=_orden, default="van", metavar="{van,tir,indice}",
                   help="rank by net present value (van, the default), by TIR (tir) or by profitability index "
                        "(indice: the net present value per euro invested over the longest life)")
    p.add_argument("--version", action="store_true", help="print the program's version and the module's, and "
                                                          "exit")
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
        descriptor, prueba = tempfile.mkstemp(prefix=_nativo(u".tasacion-"), suffix=_nativo(u".png"), dir=carpeta)
        os.close(descriptor)
        os.remove(prueba)
    except (IOError, OSError) as e:
        return u"cannot write into the folder: %s" % _mensaje(e.strerror or e)
    return None


def _es_el_flujo(ruta, flujo):
    """Whether the path names the file, pipe or terminal that the stream
    writes to (``/dev/stdout``, or the file that standard output was sent
    to): writing there through a file of its own would truncate it, or mix
    with the stream's own lines."""
    try:
        return os.path.exists(ruta) and os.path.samestat(os.stat(ruta), os.fstat(flujo.fileno()))
    except (AttributeError, ValueError, IOError, OSError):
        # A stream with no file behind it (a test's buffer), or one closed.
        return False


def _abrir_csv(ruta, fichero, salida):
    """The writer of the --csv file, or why it cannot be written, in words:
    (writer, None) or (None, reason).  The file of measures itself is never
    overwritten.  '-', or a path to where standard output already goes,
    gives the writer of standard output itself."""
    if not ruta:
        return None, u"needs the name of a file"
    if ruta == "-" or _es_el_flujo(ruta, salida):
        return _EscritorCsv(flujo=salida), None
    try:
        if os.path.exists(ruta) and os.path.exists(fichero) and os.path.samefile(ruta, fichero):
            return None, u"is the file of measures itself"
        if os.path.isdir(ruta):
            return None, u"is a folder, not a file"
        return _EscritorCsv(ruta=ruta), None
    except (IOError, OSError) as e:
        return None, u"cannot be written: %s" % _mensaje(e.strerror or e)


def _tasar(argv, salida, errores):
    """The program (see main)."""
    progreso = _Progreso(errores)
    aviso = _escritor(errores)

    def avisa(t):
        progreso.borrar()
        aviso(_visible(t))

    try:
        argv = sys.argv[1:] if argv is None else list(argv)
        args = _argumentos(argv)
    except _ErrorDeUso as e:
        avisa(_rechazo(u"%s (see --help)" % _mensaje(e)))
        return 2
    except SystemExit as e:  # --help, after argparse printed it
        return e.code or 0
    linea = _escritor(salida)
    if args.version:
        linea(_version())
        return 0
    # Standard output holds either the tables or, with --csv to it, the CSV
    # file alone: then the lines for people are left out.
    humano = [True]

    def escribe(t):
        if humano[0]:
            progreso.borrar()
            linea(_visible(t, saltos=True))

    nombreFichero = _mostrar(args.fichero)
    if args.grafico is None and hasattr(args, "grafico_conjuntos"):
        avisa(_rechazo(u"--grafico-conjuntos goes with --grafico: give the folder of the plots too"))
        return 2
    if args.grafico is not None:
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            avisa(_rechazo(u"--grafico needs matplotlib: install it into this environment (scripts/setup.sh does)"))
            return 2
    pista = _pista_tasa(args.tasa)
    if pista:
        avisa(pista)
    try:
        conjuntos, malos = leer_medidas(args.fichero)
    except (IOError, OSError) as e:
        avisa(_rechazo(u"cannot read %s: %s" % (nombreFichero, _mensaje(e.strerror or e))))
        return 2
    if args.grafico is not None:
        motivo = _preparar_carpeta(args.grafico)
        if motivo:
            avisa(_rechazo(u"--grafico %s: %s" % (_mostrar(args.grafico), motivo)))
            return 2
    libroXlsx = None
    if args.xlsx is not None:
        import libro
        libroXlsx, motivo = libro.abrir_xlsx(args.xlsx, args.fichero)
        if motivo:
            avisa(_rechazo(u"--xlsx %s: %s" % (_mostrar(args.xlsx), motivo)))
            return 2
    hojaCsv = None
    if args.csv is not None:
        hojaCsv, motivo = _abrir_csv(args.csv, args.fichero, salida)
        if motivo:
            avisa(_rechazo(u"--csv %s: %s" % (_mostrar(args.csv), motivo)))
            return 2
        humano[0] = hojaCsv.humano
    for e in malos:
        avisa(u"%s: %s" % (nombreFichero, e.__unicode__()))

    tasa = float(args.tasa) / 100.0
    tasaciones = []
    problemas = 0
    for k, conjunto in enumerate(conjuntos, 1):
        donde = u"set '%s' (%s)" % (conjunto.nombre, conjunto.textoFilas())
        try:
            tasacion = tasar(conjunto, tasa)
        except Desbordada as e:
            avisa(u"%s: cannot be appraised: %s" % (donde, _mensaje(e)))
            problemas += 1
            continue
        except Exception as e:  # noqa: BLE001 - one set's failure must not stop the others
            avisa(u"%s: cannot be appraised: %s: %s" % (donde, type(e).__name__, _mensaje(e)))
            problemas += 1
            continue
        tasaciones.append(tasacion)
        if not args.resumen:
            escribe(tabla(tasacion))
            escribe(u"")
    ordenadas = clasificacion(tasaciones, args.orden)
    if ordenadas:
        escribe(texto_clasificacion(ordenadas, tasa, args.orden))
        escribe(u"")
    if args.grafico is not None and ordenadas:
        # The plots follow the ranking by net present value, which the
        # comparison's title names, whatever order the tables are ranked in.
        import graficos
        problemas += graficos.escribir_graficos(clasificacion(tasaciones), tasa, args.grafico,
                                                getattr(args, "grafico_conjuntos", graficos.COMPARADOS_MAX),
                                                escribe, avisa, progreso,
                                                cada_linea=not args.resumen)
    if hojaCsv is not None:
        puestos = dict((id(t), k) for k, t in enumerate(ordenadas, 1))
        try:
            for t in tasaciones:
                hojaCsv.escribir(fila_csv(t, puestos[id(t)]))
            hojaCsv.cerrar()
            escribe(u"CSV: %s, %d row%s" % (_mostrar(args.csv), len(tasaciones), u"" if len(tasaciones) == 1
                                            else u"s"))
        except (IOError, OSError) as e:
            if e.errno == errno.EPIPE and not hojaCsv.humano:
                raise  # standard output's reader went away: as for the tables
            avisa(u"--csv %s: cannot be written: %s" % (_mostrar(args.csv), _mensaje(e.strerror or e)))
            problemas += 1
    if libroXlsx is not None:
        try:
            libroXlsx.escribir(ordenadas)
            escribe(u"XLSX: %s, the ranking and a sheet for each of the %d set%s" % (
                _mostrar(args.xlsx), len(ordenadas), u"" if len(ordenadas) == 1 else u"s"))
        except (IOError, OSError) as e:
            avisa(u"--xlsx %s: cannot be written: %s" % (_mostrar(args.xlsx), _mensaje(e.strerror or e)))
            problemas += 1
    problemas += len(malos)
    escribe(u"%d set%s appraised, %d problem%s reported"
            % (len(tasaciones), u"" if len(tasaciones) == 1 else u"s", problemas, u"" if problemas == 1 else u"s"))
    return 1 if problemas else 0


def _avisos_en_una_linea(errores):
    """A warnings.showwarning that writes a library's warning (matplotlib's
    of a character its font lacks, say) as one line, ``prog: warning:
    message``, instead of Python's two (the message, then the source line
    that raised it); on a terminal it first clears the line of progress."""
    escribe = _escritor(errores)
    borra = u"\r\x1b[K" if _terminal(errores) else u""

    def mostrar(mensaje, categoria, fichero, linea, file=None, line=None):
        escribe(borra + _visible(u"%s: warning: %s" % (ORDEN, _mensaje(mensaje))))

    return mostrar


def main(argv=None, salida=sys.stdout, errores=sys.stderr):
    """Runs the program on ``argv`` (the command line's arguments when None)
    and returns its exit status: 0 when every set was appraised, 1 when some
    row, set or plot was reported, 2 when it could not run.  No failure
    leaves it as a traceback: one that nothing above foresaw is reported in
    one line, with status 2."""
    try:
        if salida is None:
            # Started with its standard output closed (``>&-``): the tables
            # have nowhere to go.
            raise IOError(errno.EBADF, "standard output is closed")
        with warnings.catch_warnings():
            warnings.showwarning = _avisos_en_una_linea(errores)
            return _tasar(argv, salida, errores)
    except KeyboardInterrupt:
        texto_ = u"interrupted"
    except (IOError, OSError) as e:
        if e.errno == errno.EPIPE:
            # The reader of the output went away (``| head``): nothing to say.
            return 2
        texto_ = u"%s: %s" % (type(e).__name__, _mensaje(e))
    except Exception as e:  # noqa: BLE001
        texto_ = u"unexpected failure: %s: %s" % (type(e).__name__, _mensaje(e))
    try:
        _escritor(errores)(_visible(_rechazo(texto_)))
    except (IOError, OSError):
        pass
    return 2


if __name__ == "__main__":
    # graficos.py and libro.py, beside this file, import it by its name:
    # they must find this running module, not load a second copy of it.
    sys.modules.setdefault("tasacion", sys.modules[__name__])
    estado = main()
    try:
        if sys.stdout is not None:
            sys.stdout.flush()
    except (IOError, OSError):
        # A closed pipe: point the output at nothing, so that the interpreter's
        # own flush at exit does not report it.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    sys.exit(estado)
