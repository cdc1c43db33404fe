# -*- coding: utf-8 -*-
"""Workbooks of the example program (tasacion.py): a file of measures read
from an .xlsx workbook, and the appraisals written as one (``--xlsx FILE``).

Both need openpyxl (2.6.4, its last release for Python 2.7, or 3.1 on
Python 3); the rest of the program runs without it.  A workbook is read
from its first sheet, laid out as the CSV file is (a header row, one measure
per row, the sets by name), and goes through the CSV reader's own checks,
so that its messages are the same, with the rows numbered as the
spreadsheet shows them.  The manual: ejemplo/README.md.
"""
import io
import math
import numbers
import os
import tempfile
import zipfile

import tasacion
from tasacion import PLANO, ErrorDeEntrada, _mensaje, _nativo, texto

# The first bytes of a zip archive (.xlsx, and .ods and .xlsb too) and of an
# OLE compound file (an Excel 97-2003 .xls, or an .xlsx encrypted with a
# password, whose package sits inside one).
ZIP = b"PK\x03\x04"
OLE = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
# The stream that holds an encrypted package, by its name in the OLE
# directory (UTF-16).
CIFRADO = u"EncryptedPackage".encode("utf-16-le")


class LibroIlegible(IOError):
    """A workbook that cannot be read at all: damaged, protected by a
    password, of another kind, or openpyxl missing.  The program reports it
    as a file it cannot read (status 2)."""


def es_libro(datos):
    """Whether the bytes of a file of measures are a workbook (or another
    zip or OLE file) rather than text."""
    return datos.startswith(ZIP) or datos.startswith(OLE)


def _openpyxl(para):
    try:
        import openpyxl
    except ImportError:
        raise LibroIlegible(u"%s needs openpyxl: install it into this environment (scripts/setup.sh does)" % para)
    return openpyxl


def _una_linea(e):
    """An exception's type and the first line of its text."""
    lineas = _mensaje(e).strip().splitlines()
    return u"%s: %s" % (type(e).__name__, lineas[0]) if lineas else type(e).__name__


def _abrir(datos):
    """The workbook of the bytes, read-only, with the values that its
    formulas had when it was last saved; LibroIlegible for a file that is
    not one that openpyxl reads, in words that say what it is."""
    if datos.startswith(OLE):
        if CIFRADO in datos:
            raise LibroIlegible(u"the workbook is protected by a password: save a copy without one, or as CSV, "
                                u"and give that")
        raise LibroIlegible(u"an Excel 97-2003 workbook (.xls) or another OLE file: save it as .xlsx or as CSV")
    try:
        nombres = zipfile.ZipFile(io.BytesIO(datos)).namelist()
    except (zipfile.BadZipfile, zipfile.LargeZipFile, EOFError, ValueError) as e:
        raise LibroIlegible(u"the workbook is damaged: %s" % _una_linea(e))
    if u"mimetype" in nombres:
        raise LibroIlegible(u"an OpenDocument spreadsheet (.ods): save it as .xlsx or as CSV")
    if u"xl/workbook.bin" in nombres:
        raise LibroIlegible(u"an Excel binary workbook (.xlsb): save it as .xlsx or as CSV")
    openpyxl = _openpyxl(u"reading a workbook")
    try:
        return openpyxl.load_workbook(io.BytesIO(datos), read_only=True, data_only=True)
    except Exception as e:  # noqa: BLE001 - openpyxl's faults of a damaged file are of many kinds
        raise LibroIlegible(u"the workbook is damaged or not an .xlsx one: %s" % _una_linea(e))


def _celdas_crudas(datos):
    """The first sheet of the workbook: its name, the number of sheets, and
    its rows, numbered from 1 as the spreadsheet numbers them, each a list of
    (value, number format) with its empty cells at the end dropped."""
    libro = _abrir(datos)
    try:
        hojas = libro.worksheets
        if not hojas:
            raise LibroIlegible(u"the workbook has no sheet of cells")
        hoja = hojas[0]
        filas = []
        # The read-only sheet gives every row from the first, empty ones too.
        for numero, fila in enumerate(hoja.iter_rows(), 1):
            celdas = [(c.value, getattr(c, "number_format", None) or u"") for c in fila]
            while celdas and (celdas[-1][0] is None or celdas[-1][0] == u""):
                celdas.pop()
            filas.append((numero, celdas))
        return hoja.title, len(hojas), filas
    except LibroIlegible:
        raise
    except Exception as e:  # noqa: BLE001 - a damaged sheet shows only while it is read
        raise LibroIlegible(u"the workbook is damaged: %s" % _una_linea(e))
    finally:
        libro.close()


def _texto_de(valor):
    """A cell that is not a number, as the text a CSV export would give."""
    if valor is None:
        return u""
    if isinstance(valor, bytes):
        return valor.decode("utf-8", "replace")
    if isinstance(valor, bool):
        return u"TRUE" if valor else u"FALSE"
    return texto(valor)


def _es_numero(valor):
    return isinstance(valor, numbers.Real) and not isinstance(valor, bool)


def _porcentaje(formato):
    """Whether a number format shows its number as a percentage: a % sign
    outside its quoted text, and not escaped."""
    return u"%" in u"".join(formato.split(u'"')[0::2]).replace(u"\\%", u"")


def _texto_numero(valor, formato, decimal):
    """A number cell as the text that the CSV reader reads back as the same
    double, with the sheet's decimal separator.  A cell shown as a
    percentage holds the fraction (0.035 for 3.5 %): it is given in percent,
    with its sign, as a file of measures writes a price rise; 15 digits
    undo the product's rounding (0.035 * 100 is 3.5000000000000004)."""
    if _porcentaje(formato):
        t = u"%.15g%%" % (100.0 * valor)
    elif isinstance(valor, numbers.Integral):
        t = u"%d" % valor
    else:
        t = tasacion._r(valor)
    return t.replace(u".", decimal)


def leer_libro(datos):
    """Reads a file of measures from the bytes of an .xlsx workbook: its
    first sheet, laid out as the CSV file.  Returns (conjuntos, errores) as
    tasacion.leer_medidas does; raises LibroIlegible for a file that is no
    readable workbook.

    Number cells are read as the numbers they hold, percentage cells in the
    price-rise column as the percentages they show; text cells go through
    the CSV reader's rules, with a point as the decimal separator unless the
    sheet's text cells write decimals only with commas (as a tab-separated
    export)."""
    nombreHoja, hojas, crudas = _celdas_crudas(datos)

    def del_libro(e):
        # A fault of the sheet as a whole: say which sheet was read.
        if hojas > 1:
            e.texto += u" (in sheet '%s', the first of the workbook's %d; only the first is read)" % (
                nombreHoja, hojas)
        return [], [e]

    textos = [(numero, [u"" if _es_numero(v) else _texto_de(v) for v, _ in celdas]) for numero, celdas in crudas]
    cabeza = next((k for k, (_, celdas) in enumerate(textos) if not tasacion._saltar(celdas)), None)
    if cabeza is None:
        return del_libro(ErrorDeEntrada(1, None, u"the sheet is empty: no header"))
    filaCabecera = textos[cabeza][0]
    try:
        cabecera = tasacion._cabecera(textos[cabeza][1], filaCabecera)
    except ErrorDeEntrada as e:
        return del_libro(e)
    indices = cabecera[0]
    numericas = [k for n, k in indices.items() if n in tasacion.CAMPOS_NUMERICOS]
    celdasTexto = [celdas[k] for _, celdas in textos[cabeza + 1:] for k in numericas if k < len(celdas)]
    formato = tasacion._formato(u"\t", celdasTexto)
    filas = []
    for (numero, celdas), (_, crudasFila) in zip(textos[cabeza + 1:], crudas[cabeza + 1:]):
        celdas = [_texto_numero(v, f, formato.decimal) if _es_numero(v) else t
                  for t, (v, f) in zip(celdas, crudasFila)]
        if not tasacion._saltar(celdas):
            filas.append((numero, celdas, False))
    if not filas:
        return del_libro(ErrorDeEntrada(filaCabecera, None, u"the header is followed by no rows: nothing to "
                                                            u"appraise"))
    return tasacion._leer_filas(filas, cabecera, formato)


# ---------------------------------------------------------------------------
# The workbook of --xlsx

# Number formats: amounts in euros with two decimals, years as they are,
# rates as percentages with two decimals (the cell holds the fraction in
# full).  A spreadsheet shows them in its own locale's marks.
EUROS = u'#,##0.00 "\u20ac"'
ANIOS = u'General" years"'
PORCENTAJE = u"0.00%"
# The number formats of the ranking sheet's columns (the --csv file's), by
# name; a column not named here that holds numbers gets none.
FORMATOS = {
    "inversionInicial": EUROS,
    "costesMantenimientoAnual": EUROS,
    "vidaUtil": ANIOS,
    "ahorroEconomicoAnual": EUROS,
    "tasaIncrementoPrecioEnergia": PORCENTAJE,
    "tasaRetornoInversion": PORCENTAJE,
    "van": EUROS,
    "tir": PORCENTAJE,
    "indice": u"0.00",
}
# The columns that are text, whatever they hold.
TEXTOS = ("conjunto", "motivo")
RANKING = u"Ranking"
# What Excel refuses in a sheet's name, and its longest name.
PROHIBIDOS = u"[]:*?/\\"
LARGO_HOJA = 31


def nombre_hoja(puesto, nombre):
    """The name of the sheet of the set at ``puesto`` in the ranking: the
    place and the set's name, without the characters that Excel refuses, at
    most 31 characters (cut with an ellipsis), never beginning or ending
    with an apostrophe.  The place makes it unique, and never the ranking
    sheet's."""
    limpio = u"".join(u" " if c in PROHIBIDOS or ord(c) < 32 else c for c in nombre)
    limpio = u" ".join(limpio.split())
    hoja = u"%d %s" % (puesto, limpio)
    if len(hoja) > LARGO_HOJA:
        hoja = hoja[:LARGO_HOJA - 1].rstrip() + u"\u2026"
    return hoja.rstrip(u"'").rstrip()


def _valor_csv(columna, celda):
    """A cell of a --csv row as the workbook holds it: text for the text
    columns, a number where the text is one (an integer for one written
    without a point), None for an empty one."""
    if celda == u"":
        return None
    if columna in TEXTOS or not PLANO.match(celda):
        return celda
    return int(celda) if celda.lstrip(u"+-").isdigit() else float(celda)


def _ancho(valores, minimo=8, maximo=60):
    return max(minimo, min(maximo, max(len(u"%s" % v) for v in valores) + 2))


class _dobles_enteros(object):
    """While a workbook is saved, openpyxl writes each float cell as the
    shortest text that reads back as the same double (repr), as Excel and
    LibreOffice do; its own "%.16g" drops the 17th digit that some doubles
    need (18973.712685717444 becomes 18973.71268571744), and the --xlsx
    figures are the --csv file's, to the bit.  Its cell writer (the same in
    openpyxl 2.6 and 3.1) takes the function by name from its module."""

    def __enter__(self):
        from openpyxl.cell import _writer
        self._escritor = _writer
        self._original = original = _writer.safe_string

        def exacto(valor):
            if isinstance(valor, float) and not (math.isnan(valor) or math.isinf(valor)):
                return repr(valor)
            return original(valor)
        _writer.safe_string = exacto

    def __exit__(self, *_):
        self._escritor.safe_string = self._original


class EscritorLibro(object):
    """The --xlsx workbook: a ranking sheet with the rows of the --csv file
    in the ranking's order (numbers as numbers, with formats for euros,
    years and percentages), then one sheet per set with its measures and
    figures, in the same order.  Written to a temporary file beside the
    target and renamed onto it, so that a failure leaves no half workbook."""

    def __init__(self, ruta):
        self.ruta = ruta
        self._openpyxl = _openpyxl(u"--xlsx")

    def escribir(self, ordenadas):
        """Writes the workbook of the appraisals (in ranking order)."""
        openpyxl = self._openpyxl
        from openpyxl.styles import Font
        from openpyxl.utils import get_column_letter
        from openpyxl.worksheet.hyperlink import Hyperlink
        negrita = Font(bold=True)
        libro = openpyxl.Workbook()
        hoja = libro.active
        hoja.title = RANKING
        columnas = [texto(c) for c in tasacion.COLUMNAS_CSV]
        hoja.append(columnas)
        for celda in hoja[1]:
            celda.font = negrita
        nombres = []
        for puesto, t in enumerate(ordenadas, 1):
            valores = [_valor_csv(c, v) for c, v in zip(columnas, tasacion.fila_csv(t, puesto))]
            hoja.append(valores)
            # By row and column: a whole row (hoja[n]) costs as much as the
            # sheet is wide, which openpyxl measures over every cell.
            for k, (columna, valor) in enumerate(zip(columnas, valores), 1):
                if columna in FORMATOS and _es_numero(valor):
                    hoja.cell(row=puesto + 1, column=k).number_format = FORMATOS[columna]
            nombres.append(nombre_hoja(puesto, t.conjunto.nombre))
            # The set's name leads to its sheet.
            hoja.cell(row=puesto + 1, column=1).hyperlink = Hyperlink(
                ref=u"", location=u"'%s'!A1" % nombres[-1].replace(u"'", u"''"))
        hoja.freeze_panes = u"B2"
        hoja.auto_filter.ref = hoja.dimensions
        for k, columna in enumerate(columnas):
            hoja.column_dimensions[get_column_letter(k + 1)].width = _ancho([columna], minimo=14)
        hoja.column_dimensions[u"A"].width = _ancho([columnas[0]] + [t.conjunto.nombre for t in ordenadas])
        for nombre, t in zip(nombres, ordenadas):
            self._hoja_conjunto(libro.create_sheet(nombre), t, negrita)
        carpeta = os.path.dirname(os.path.abspath(self.ruta))
        descriptor, temporal = tempfile.mkstemp(prefix=_nativo(u".tasacion-"), suffix=_nativo(u".xlsx"), dir=carpeta)
        os.close(descriptor)
        try:
            with _dobles_enteros():
                libro.save(temporal)
            # mkstemp makes the file for its owner alone: give it the
            # permissions that a file made by open() gets.
            mascara = os.umask(0)
            os.umask(mascara)
            os.chmod(temporal, 0o666 & ~mascara)
            os.rename(temporal, self.ruta)
        except BaseException:
            os.remove(temporal)
            raise

    @staticmethod
    def _hoja_conjunto(hoja, t, negrita):
        """A set's sheet: its name and rows in the file, its measures, then
        the figures of its table, labelled as the table labels them."""
        c = t.conjunto
        hoja.append([c.nombre])
        hoja["A1"].font = negrita
        hoja.append([u"%s of the file of measures, %d measure%s" % (c.textoFilas(), len(c.medidas),
                                                                    u"" if len(c.medidas) == 1 else u"s")])
        hoja.append([])
        hoja.append([u"measure", u"investment", u"maintenance/yr", u"life"])
        for celda in hoja[4]:
            celda.font = negrita
        for m in c.medidas:
            hoja.append([m.descripcion or u"(row %d)" % m.fila, m.inversion, m.mantenimiento, m.vida])
            for celda, formato in zip(hoja[hoja.max_row][1:], (EUROS, EUROS, ANIOS)):
                celda.number_format = formato
        hoja.append([])
        figuras = [
            (u"longest life", t.vida, ANIOS),
            (u"investment over the longest life", t.inversionTotal, EUROS),
            (u"yearly maintenance, all measures", t.costes, EUROS),
            (u"yearly saving of the set", c.ahorro, EUROS),
            (u"yearly energy-price rise", c.incremento, PORCENTAJE),
            (u"net present value at %s" % tasacion._pct(t.tasa), t.van, EUROS),
            (u"internal rate of return (TIR)", tasacion.SIN_TIR if t.tir is None else float(t.tir), PORCENTAJE),
        ]
        for etiqueta, valor, formato in figuras:
            hoja.append([etiqueta, float(valor) if _es_numero(valor) else valor])
            if _es_numero(valor):
                hoja.cell(row=hoja.max_row, column=2).number_format = formato
        if t.motivo():
            hoja.append([t.motivo()])
        hoja.column_dimensions["A"].width = _ancho([u"investment over the longest life"] +
                                                   [m.descripcion for m in c.medidas], maximo=70)
        for letra in u"BCD":
            hoja.column_dimensions[letra].width = 16


def abrir_xlsx(ruta, fichero):
    """The writer of the --xlsx file, or why it cannot be written, in words:
    (writer, None) or (None, reason), checked before the first set: the
    file of measures is never overwritten, and its folder must take a new
    file."""
    if not ruta:
        return None, u"needs the name of a file"
    try:
        escritor = EscritorLibro(ruta)
    except LibroIlegible as e:
        return None, _mensaje(e)
    try:
        if os.path.exists(ruta) and os.path.exists(fichero) and os.path.samefile(ruta, fichero):
            return None, u"is the file of measures itself"
        if os.path.isdir(ruta):
            return None, u"is a folder, not a file"
        carpeta = os.path.dirname(os.path.abspath(ruta))
        if not os.path.isdir(carpeta):
            return None, u"cannot be written: its folder does not exist"
        descriptor, prueba = tempfile.mkstemp(prefix=_nativo(u".tasacion-"), suffix=_nativo(u".xlsx"), dir=carpeta)
        os.close(descriptor)
        os.remove(prueba)
    except (IOError, OSError) as e:
        return None, u"cannot be written: %s" % _mensaje(e.strerror or e)
    return escritor, None
