# -*- coding: utf-8 -*-
"""The example program's workbooks (ejemplo/libro.py): a file of measures
read from an .xlsx workbook, with its cells typed every way a spreadsheet
types them, its messages those of the CSV file with the spreadsheet's row
numbers, and the files it refuses in one line; the workbook of --xlsx,
opened again with openpyxl, its sheets' names, and the files it is not
written to."""
import io
import numbers
import os
import zipfile

import pytest

from compat import segun, texto
# The example's helpers, and its fixture ``fichero``, which pytest finds here.
from test_ejemplo import (LLANO, MUESTRA, RAIZ, TAREA, _cifras, _leer_csv, _t, _tarea_principal, ejecutar,  # noqa: F401
                          fichero, leer, tasacion, tasados)

import libro  # beside tasacion, on the path that test_ejemplo gives

LIBROS = os.path.join(RAIZ, "tests", "libros")
COLUMNAS = [u"conjunto", u"medida", u"inversion", u"mantenimiento", u"vida", u"ahorro", u"incremento"]


def con_openpyxl():
    return pytest.importorskip("openpyxl")


def _libro(filas, formatos=None, antes=(), despues=()):
    """The bytes of a workbook whose first sheet holds ``filas`` (lists of
    cell values, None for an empty cell) from its first row, the number
    formats of ``formatos`` ({"G2": "0.0%"}), and a sheet named by each of
    ``antes`` before it and of ``despues`` after it."""
    openpyxl = con_openpyxl()
    datos = openpyxl.Workbook()
    hoja = datos.active
    hoja.title = u"Medidas"
    for fila in filas:
        hoja.append(list(fila))
    for celda, formato in (formatos or {}).items():
        hoja[celda].number_format = formato
    for nombre in antes:
        datos.move_sheet(datos.create_sheet(nombre), offset=-len(datos.sheetnames) + 1)
    for nombre in despues:
        datos.create_sheet(nombre)
    salida = io.BytesIO()
    datos.save(salida)
    return salida.getvalue()


# LLANO's three sets, as a workbook holds them when typed: numbers as
# numbers, the price rise as a percentage cell (0.035 shown as 3.5 %) or as
# the number of percent, and text cells as the CSV file's cells.
NUMEROS = [[u"Ventanas", u"PVC", 8400.5, 40, 30, 1610.25, 0.035],
           [u"Ventanas", u"Burletes", 450, 0, 12.5, None, None],
           [u"Caldera", u"Condensaci\xf3n", 13200, 110.75, 15, 690, -0.005],
           [u"Solar", None, 1234, 0, 20, 90, 0.02]]
EUROS = u'#,##0.00 "\u20ac"'
PORCENTAJES = {"G2": u"0.0%", "G4": u"0.00\\\u00a0%", "G5": u"0%"}


def _en_porcentos(filas):
    return [f[:6] + [None if f[6] is None else float(u"%.15g" % (100 * f[6]))] for f in filas]


LIBROS_LLANOS = [
    ("numeros-y-porcentajes", [COLUMNAS] + NUMEROS, dict(PORCENTAJES, C2=EUROS, F2=EUROS, D4=EUROS)),
    ("incremento-en-porcentos", [COLUMNAS] + _en_porcentos(NUMEROS), {}),
    # Every cell text, as a Spanish sheet's cells typed as text hold them.
    ("texto-con-comas-decimales", [COLUMNAS, [u"Ventanas", u"PVC", u"8.400,5 \u20ac", u"40", u"30", u"1.610,25 \u20ac",
                                              u"3,5 %"],
                                   [u"Ventanas", u"Burletes", u"450", u"0", u"12,5", u"", u""],
                                   [u"Caldera", u"Condensaci\xf3n", u"13\u00a0200", u"110,75", u"15", u"690", u"-0,5%"],
                                   [u"Solar", u"", u"1234", u"0", u"20", u"90", u"2"]], {}),
    # Numbers and text with decimal points in one sheet; the header as a
    # spreadsheet's user writes it, and a column that is not read.
    ("mezcla-con-puntos", [[u"Conjunto", u"Medida", u"Inversi\xf3n (\u20ac)", u"Mantenimiento", u"Vida \xfatil",
                            u"Ahorro anual", u"Incremento (%)", u"Notas"],
                           [u"Ventanas", u"PVC", u"8400.5", 40, 30, u"1,610.25", u"3.5", u"fachada norte"],
                           [u"Ventanas", u"Burletes", 450, 0, u"12.5"],
                           [u"Caldera", u"Condensaci\xf3n", 13200, u"110.75", 15, 690, -0.005, 7],
                           [u"Solar", None, 1234, 0, 20, 90, 2]], {"G4": u"0.0%"}),
]


@pytest.mark.parametrize("filas, formatos", [c[1:] for c in LIBROS_LLANOS], ids=[c[0] for c in LIBROS_LLANOS])
def test_un_libro_da_las_cifras_del_fichero_llano(filas, formatos):
    llano, errores = leer(LLANO)
    assert errores == [] and len(llano) == 3
    conjuntos, errores = tasacion.leer_medidas(io.BytesIO(_libro(filas, formatos)))
    assert errores == []
    assert _cifras(conjuntos) == _cifras(llano)


def test_el_libro_de_libreoffice_en_espanol_da_las_cifras_del_fichero_llano():
    # LibreOffice 7.4 in a Spanish locale, from the CSV file
    #   conjunto;medida;inversion;mantenimiento;vida;ahorro;incremento
    #   Ventanas;PVC;8.400,5 €;40;30;=1600+41/4;3,5%
    #   Ventanas;Burletes;450;0;12,5;;
    #   Caldera;Condensación;13200;110,75;15;690;-0,5%
    #   Solar;;1234;0;20;90;2
    # (soffice --headless --convert-to xlsx): the formula's value as it was
    # computed, the percentages in cells of the format 0.00\ %.
    con_openpyxl()
    conjuntos, errores = tasacion.leer_medidas(os.path.join(LIBROS, "libreoffice-7.4-es.xlsx"))
    assert errores == []
    assert _cifras(conjuntos) == _cifras(leer(LLANO)[0])


def test_las_filas_son_las_de_la_hoja_y_los_mensajes_los_del_csv(fichero):
    # Empty rows above the header and between the sets, and a comment: the
    # rows are numbered as the spreadsheet shows them, and the same rows of a
    # CSV file give the same messages, the same tables and the same status.
    filas = [[], [], COLUMNAS,
             [u"Bueno", None, 1000, 10, 20, 150, 2],
             [],
             [u"# una nota"],
             [u"Malo", None, 1000, 10, 0, 150, 2],
             [u"Otro", None, u"doce", 0, 25, 300, 3],
             [u"Pct", None, 1000, 10, 20, 150, 2],
             [u"Caja", None, True, 0, 10, 100, 1]]
    ruta = fichero(_libro(filas, {"C9": u"0%"}), "medidas.xlsx")
    estado, salida, errores = ejecutar(ruta)
    nombre = _t(ruta)
    assert estado == 1
    assert errores.splitlines() == [
        u"%s: row 7, field 'vida' (set 'Malo'): the useful life must be greater than 0 years, not 0" % nombre,
        u"%s: row 8, field 'inversion' (set 'Otro'): not a number: 'doce'" % nombre,
        u"%s: row 9, field 'inversion' (set 'Pct'): '100000%%' is not an amount in euros" % nombre,
        u"%s: row 10, field 'inversion' (set 'Caja'): not a number: 'TRUE'" % nombre]
    assert tasados(salida) == [u"Bueno"]
    assert u"Bueno  (row 4, 1 measure)" in salida
    csv = u"\n\n" + u",".join(COLUMNAS) + u"\nBueno,,1000,10,20,150,2\n\n# una nota\nMalo,,1000,10,0,150,2\n" \
        u"Otro,,doce,0,25,300,3\nPct,,100000%,10,20,150,2\nCaja,,TRUE,0,10,100,1\n"
    estadoCsv, salidaCsv, erroresCsv = ejecutar(fichero(csv.encode("utf-8")))
    assert salidaCsv == salida
    assert (estadoCsv, erroresCsv) == (estado, errores.replace(u"medidas.xlsx", u"medidas.csv"))


@pytest.mark.parametrize("filas, antes, despues, mensaje", [
    ([], (), (), u"row 1: the sheet is empty: no header"),
    # The measures on the second sheet: the first is read, and the message says so.
    ([[u"Resumen del proyecto"]], (), (u"Medidas",),
     u"row 1, fields 'conjunto', 'inversion', 'mantenimiento', 'vida', 'ahorro', 'incremento': columns missing "
     u"from the header; unknown column 'Resumen del proyecto' (column 1) (expected: conjunto,medida,inversion,"
     u"mantenimiento,vida,ahorro,incremento) (in sheet "
     u"'Medidas', the first of the workbook's 2; only the first is read)"),
    ([[], COLUMNAS], (u"Portada",), (),
     u"row 1: the sheet is empty: no header (in sheet 'Portada', the first of the workbook's 2; only the first "
     u"is read)"),
    ([[], COLUMNAS, [u"# nada"]], (), (), u"row 2: the header is followed by no rows: nothing to appraise"),
])
def test_una_hoja_que_no_sirve_se_indica_en_una_linea(fichero, filas, antes, despues, mensaje):
    ruta = fichero(_libro(filas, antes=antes, despues=despues), "medidas.xlsx")
    estado, salida, errores = ejecutar(ruta)
    assert (estado, errores) == (1, u"%s: %s\n" % (_t(ruta), mensaje))
    assert salida == u"0 sets appraised, 1 problem reported\n"


def _zip(entradas):
    salida = io.BytesIO()
    with zipfile.ZipFile(salida, "w") as z:
        for nombre, datos in entradas:
            z.writestr(nombre, datos)
    return salida.getvalue()


# An OLE compound file: its signature, and the names of its streams in its
# directory, in UTF-16 (what the reader looks at).
OLE = libro.OLE + b"\x00" * 504


def _ole(*flujos):
    return OLE + b"".join(f.encode("utf-16-le") + b"\x00\x00" for f in flujos)


LIBROS_MALOS = [
    ("cortado", lambda: _libro([COLUMNAS])[:300],
     u"the workbook is damaged: %s: File is not a zip file" % segun(u"BadZipfile", u"BadZipFile")),
    ("zip-sin-libro", lambda: _zip([("notas.txt", b"hola")]),
     u"the workbook is damaged or not an .xlsx one: KeyError: \"There is no item named '[Content_Types].xml' in "
     u"the archive\""),
    ("hoja-rota", lambda: _zip([(n, d if not n.startswith("xl/worksheets/") else b"<worksheet><sheetData><row>")
                                for n, d in _entradas(_libro([COLUMNAS])).items()]), None),
    ("opendocument", lambda: _zip([("mimetype", b"application/vnd.oasis.opendocument.spreadsheet")]),
     u"an OpenDocument spreadsheet (.ods): save it as .xlsx or as CSV"),
    ("binario", lambda: _zip([("[Content_Types].xml", b""), ("xl/workbook.bin", b"")]),
     u"an Excel binary workbook (.xlsb): save it as .xlsx or as CSV"),
    ("con-contrasena", lambda: _ole(u"Root Entry", u"EncryptionInfo", u"EncryptedPackage"),
     u"the workbook is protected by a password: save a copy without one, or as CSV, and give that"),
    ("excel-97", lambda: _ole(u"Root Entry", u"Workbook"),
     u"an Excel 97-2003 workbook (.xls) or another OLE file: save it as .xlsx or as CSV"),
]


def _entradas(datos):
    with zipfile.ZipFile(io.BytesIO(datos)) as z:
        return dict((n, z.read(n)) for n in z.namelist())


@pytest.mark.parametrize("hacer, mensaje", [c[1:] for c in LIBROS_MALOS], ids=[c[0] for c in LIBROS_MALOS])
def test_un_libro_que_no_se_puede_leer_se_niega_en_una_linea(fichero, hacer, mensaje):
    con_openpyxl()
    ruta = fichero(hacer(), "medidas.xlsx")
    estado, salida, errores = ejecutar(ruta)
    assert (estado, salida) == (2, u"")
    assert len(errores.splitlines()) == 1
    if mensaje is None:
        assert errores.startswith(u"tasacion.py: error: cannot read %s: the workbook is damaged" % _t(ruta))
    else:
        assert errores == u"tasacion.py: error: cannot read %s: %s\n" % (_t(ruta), mensaje)


def test_sin_openpyxl_un_libro_se_niega_y_el_csv_se_lee(monkeypatch, fichero):
    datos = _libro([COLUMNAS] + NUMEROS)
    monkeypatch.setitem(__import__("sys").modules, "openpyxl", None)
    ruta = fichero(datos, "medidas.xlsx")
    assert ejecutar(ruta) == (2, u"", u"tasacion.py: error: cannot read %s: reading a workbook needs openpyxl: install it into this "
                                      u"environment (scripts/setup.sh does)\n" % _t(ruta))
    assert ejecutar(MUESTRA, "--xlsx", str(ruta) + u"-no") == (
        2, u"", u"tasacion.py: error: --xlsx %s-no: --xlsx needs openpyxl: install it into this environment (scripts/setup.sh does)\n"
        % _t(ruta))
    assert ejecutar(MUESTRA)[0] == 0


# ---------------------------------------------------------------------------
# --xlsx


def _hoja(hoja):
    return [[c.value for c in fila] for fila in hoja.iter_rows()]


def test_el_libro_escrito_tiene_la_clasificacion_y_una_hoja_por_conjunto(tmpdir):
    openpyxl = con_openpyxl()
    ruta, csv_ = str(tmpdir.join("tasacion.xlsx")), str(tmpdir.join("tasacion.csv"))
    estado, salida, errores = ejecutar(MUESTRA, "--xlsx", ruta, "--csv", csv_)
    assert (estado, errores) == (0, u"")
    assert u"\nXLSX: %s, the ranking and a sheet for each of the 5 sets\n" % _t(ruta) in salida
    assert sorted(os.listdir(str(tmpdir))) == ["tasacion.csv", "tasacion.xlsx"]
    datos = openpyxl.load_workbook(ruta)
    ordenadas = tasacion.clasificacion([tasacion.Tasacion(c, 0.05) for c in tasacion.leer_medidas(MUESTRA)[0]])
    nombres = [libro.nombre_hoja(k, t.conjunto.nombre) for k, t in enumerate(ordenadas, 1)]
    assert datos.sheetnames == [u"Ranking"] + nombres
    assert nombres[0] == u"1 Aislamiento de fachada y cub\u2026"

    # The ranking: the --csv file's rows in the ranking's order, the same
    # figures to the bit, as numbers with their formats.
    ranking = datos[u"Ranking"]
    filas = _hoja(ranking)
    cabecera, filasCsv = [texto(c) for c in tasacion.COLUMNAS_CSV], _leer_csv(csv_)
    assert filas[0] == cabecera
    porPuesto = sorted(filasCsv, key=lambda f: int(f[u"puesto"]))
    for fila, esperada in zip(filas[1:], porPuesto):
        for columna, valor in zip(cabecera, fila):
            if columna in (u"conjunto", u"motivo") or esperada[columna] == u"":
                assert valor == (esperada[columna] or None)
            else:
                assert isinstance(valor, numbers.Real) and valor == float(esperada[columna])
    assert len(filas) == 6
    formatos = dict((c, ranking.cell(row=2, column=k).number_format) for k, c in enumerate(cabecera, 1))
    assert (formatos[u"van"], formatos[u"vidaUtil"], formatos[u"tir"], formatos[u"puesto"]) == (
        u'#,##0.00 "\u20ac"', u'General" years"', u"0.00%", u"General")
    assert ranking.cell(row=2, column=1).hyperlink.location == u"'1 Aislamiento de fachada y cub\u2026'!A1"

    # A set's sheet: its measures and the figures of its table.
    pvc = _hoja(datos[u"3 Ventanas PVC"])
    assert pvc[:6] == [
        [u"Ventanas PVC", None, None, None],
        [u"rows 6-7 of the file of measures, 2 measures", None, None, None],
        [None, None, None, None],
        [u"measure", u"investment", u"maintenance/yr", u"life"],
        [u"Ventanas PVC doble acristalamiento bajo emisivo (18 m2)", 8400, 40, 30],
        [u"Burletes y sellado de cajas de persiana", 450, 0, 10]]
    t = ordenadas[2]
    figuras = dict((f[0], f[1]) for f in pvc[7:])
    assert figuras == {u"longest life": 30, u"investment over the longest life": 9750,
                       u"yearly maintenance, all measures": 40, u"yearly saving of the set": 610,
                       u"yearly energy-price rise": 0.03, u"net present value at 5.00 %": t.van,
                       u"internal rate of return (TIR)": t.tir}
    triple = _hoja(datos[nombres[4]])
    assert [u"internal rate of return (TIR)", tasacion.SIN_TIR, None, None] in triple
    assert triple[-1][0] == ordenadas[4].motivo()


@pytest.mark.parametrize("puesto, nombre, hoja", [
    (1, u"Ventanas PVC", u"1 Ventanas PVC"),
    (12, u"Fase 1/2: [norte]*?", u"12 Fase 1 2 norte"),
    (3, u"'Caldera'", u"3 'Caldera"),
    (4, u"Aislamiento de fachada y cubierta con SATE", u"4 Aislamiento de fachada y cub\u2026"),
    (5000, u"a\\b\tc", u"5000 a b c"),
])
def test_el_nombre_de_una_hoja_es_el_que_excel_acepta(puesto, nombre, hoja):
    assert libro.nombre_hoja(puesto, nombre) == hoja
    assert len(hoja) <= 31 and not any(c in hoja for c in u"[]:*?/\\") and not hoja.endswith(u"'")


@pytest.mark.parametrize("destino, motivo", [
    (lambda d, f: f, u"is the file of measures itself"),
    (lambda d, f: d, u"is a folder, not a file"),
    (lambda d, f: os.path.join(d, "no-existe", "t.xlsx"), u"cannot be written: its folder does not exist"),
    (lambda d, f: "", u"needs the name of a file"),
])
def test_un_libro_que_no_se_puede_escribir_se_indica_antes_del_primer_conjunto(tmpdir, fichero, destino, motivo):
    con_openpyxl()
    entrada = fichero(_libro([COLUMNAS] + NUMEROS), "medidas.xlsx")
    ruta = destino(str(tmpdir), entrada)
    assert ejecutar(entrada, "--xlsx", ruta) == (2, u"", u"tasacion.py: error: --xlsx %s: %s\n" % (_t(ruta), motivo))


def test_un_libro_que_falla_al_guardarse_no_deja_nada(monkeypatch, tmpdir):
    # A full disk while saving: reported, status 1, and no half workbook,
    # neither at the target nor as the temporary file beside it.
    openpyxl = con_openpyxl()

    def guardar(self, ruta):
        with open(ruta, "wb") as f:
            f.write(b"PK\x03\x04 a part")
        raise IOError(28, "No space left on device")

    monkeypatch.setattr(openpyxl.Workbook, "save", guardar)
    ruta = str(tmpdir.join("t.xlsx"))
    estado, salida, errores = ejecutar(MUESTRA, "--xlsx", ruta)
    assert estado == 1
    assert errores == u"--xlsx %s: cannot be written: No space left on device\n" % _t(ruta)
    assert salida.splitlines()[-1] == u"5 sets appraised, 1 problem reported"
    assert tmpdir.listdir() == []


@TAREA
def test_la_tarea_principal_lee_y_escribe_libros_igual_en_27_y_en_3(tmpdir):
    con_openpyxl()
    llamador = tmpdir.mkdir("llamador")
    llamador.join("mias.xlsx").write(_libro([COLUMNAS] + NUMEROS, PORCENTAJES), mode="wb")
    argv = ["mias.xlsx", "--xlsx", "salida.xlsx"]
    estado, salida, otras = _tarea_principal(argv, str(llamador))
    assert (estado, otras) == (0, [])
    assert tasados(salida) == [u"Ventanas", u"Caldera", u"Solar"]
    assert _tarea_principal(["--python", "2.7"] + argv, str(llamador)) == (0, salida, [])
