# -*- coding: utf-8 -*-
"""The example host program ejemplo/tasacion.py, on every interpreter: the
reader of the file of measures (good files, the encodings, separators and
number formats of spreadsheets, each kind of bad row or file), the command
line and its failures, the main job's command on the caller's own file on
Python 3 and on 2.7, the totals it shows against the ones that tir itself
condenses, the appraisal of the sample file, the ranking, the CSV file, and
the package: its metadata and its wheel imported inside the host's package
tree.  The plots: test_graficos.py; the workbooks: test_libro.py."""
import codecs
import csv
import fcntl
import io
import os
import re
import subprocess
import sys
import sysconfig
import zipfile

import numpy
import pytest

import referencia
import rentabilidadMedidas
from compat import PY3, segun, texto
from oraculo import DEPURACION, clave

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUESTRA = os.path.join(RAIZ, "ejemplo", "medidas.csv")
sys.path.insert(0, os.path.join(RAIZ, "ejemplo"))
import tasacion  # noqa: E402

CABECERA = b"conjunto,medida,inversion,mantenimiento,vida,ahorro,incremento\n"
SANITIZANDO = os.environ.get("RM_SANITIZADORES") == "1"
# matplotlib 3's C++ extensions throw C++ exceptions (through pybind11),
# which AddressSanitizer's runtime, preloaded into an interpreter that does
# not link the C++ runtime, cannot follow: it stops the process.
SIN_PLOTS = SANITIZANDO and PY3


def con_matplotlib():
    """matplotlib, for a test of the plots; the test is skipped where it is
    missing (as in the debug environments) or cannot run (SIN_PLOTS)."""
    if SIN_PLOTS:
        pytest.skip("the sanitizer run checks the module; matplotlib 3 does not run under AddressSanitizer")
    return pytest.importorskip("matplotlib")


def leer(texto):
    return tasacion.leer_medidas(io.BytesIO(texto))


def ejecutar(*argv):
    """main() of the program with its output captured: (status, stdout, stderr)."""
    salida, errores = io.BytesIO(), io.BytesIO()
    estado = tasacion.main(list(argv), salida=salida, errores=errores)
    return estado, salida.getvalue().decode("utf-8"), errores.getvalue().decode("utf-8")


def _t(ruta):
    """A path as the program shows it."""
    return ruta if isinstance(ruta, texto) else ruta.decode("utf-8")


def tasados(salida):
    """The names of the sets whose tables are in the output."""
    return [l.split(u"  (row")[0] for l in salida.splitlines() if u"  (row" in l and not l.startswith(u" ")]


@pytest.fixture
def fichero(tmpdir):
    """Writes bytes into a file of measures in a temporary folder; its path."""
    def escribir(datos, nombre="medidas.csv"):
        f = tmpdir.join(nombre)
        f.write(datos, mode="wb")
        return str(f)
    return escribir


# ---------------------------------------------------------------------------
# Reader


def test_lee_un_fichero_bueno_en_cualquier_disposicion():
    # Columns in another order, an unknown column, a header in capitals with
    # the byte-order mark of a UTF-8 export, comments and empty lines, a set
    # whose rows are apart, its figures on a later row and repeated, and a row
    # that only carries the set-wide figures.
    texto = (b"\xef\xbb\xbf Vida ,CONJUNTO,inversion,mantenimiento,notas,ahorro,incremento\n"
             b"# a comment\n"
             b"\n"
             b"10,Caldera,3000,100,,,\n"
             b"25,Aislamiento,9000.5,0,fachada,700,2.5\n"
             b"5,Caldera,400,0,,650,3\n"
             b",Caldera,,,,650,\n"
             b"30,Aislamiento,1e3,12.5,,,\n")
    conjuntos, errores = leer(texto)
    assert errores == []
    vistos = [(c.nombre, c.fila, [(m.fila, m.inversion, m.mantenimiento, m.vida) for m in c.medidas],
               c.ahorro, c.incremento) for c in conjuntos]
    assert vistos == [
        (u"Caldera", 4, [(4, 3000.0, 100.0, 10.0), (6, 400.0, 0.0, 5.0)], 650.0, 3 / 100.0),
        (u"Aislamiento", 5, [(5, 9000.5, 0.0, 25.0), (8, 1000.0, 12.5, 30.0)], 700.0, 2.5 / 100.0),
    ]


def test_lee_la_muestra():
    conjuntos, errores = tasacion.leer_medidas(MUESTRA)
    assert errores == []
    assert [c.nombre for c in conjuntos] == [
        u"Ventanas PVC", u"Aislamiento de fachada y cubierta", u"Caldera de condensación",
        u"Solar térmica ACS", u"Ventanas triple vidrio y puerta"]
    assert all(len(c.medidas) == 2 and c.medidas[0].descripcion for c in conjuntos)


BUENO = b"Bueno,,1000,10,20,150,2\n"
OTRO = b"Otro,,2000,0,25,300,3\n"

# (bad lines between the two good sets, the row and field reported, a part of
# the message); the good sets start at row 2, so the bad lines at row 3.
FILAS_MALAS = [
    (b"Malo,,abc,10,20,150,2\n", 3, "inversion", "not a number: 'abc'"),
    # A file that writes its decimals with points elsewhere (2.5).
    (b'Malo,,"12,5",10,20,150,2.5\n', 3, "inversion", "use a point as decimal separator"),
    (b"Malo,,1000,inf,20,150,2\n", 3, "mantenimiento", "not a finite number"),
    (b"Malo,,1000,10,0,150,2\n", 3, "vida", "greater than 0"),
    (b"Malo,,1000,10,-4,150,2\n", 3, "vida", "greater than 0"),
    (b"Malo,,-1000,10,20,150,2\n", 3, "inversion", "must not be negative"),
    (b"Malo,,1000,10\n", 3, "vida", "missing value"),
    (b"Malo,,1000,,20,150,2\n", 3, "mantenimiento", "missing value"),
    (b"Malo,,,,,150,2\n", 3, "inversion", "the set has no measures"),
    (b"Malo,,1000,10,20,,2\n", 3, "ahorro", "no row of the set gives it"),
    (b"Malo,,1000,10,20,150,\n", 3, "incremento", "no row of the set gives it"),
    (b"Malo,,1000,10,20,150,2\nMalo,,500,0,10,160,\n", 4, "ahorro",
     "160 differs from the 150 given for the set in row 3: ahorro is the yearly saving of the whole set, not of "
     "a measure; give it on one of the set's rows and leave it empty on the others"),
    (b"Malo,,1000,10,20,150,2\nMalo,,500,0,10,,3\n", 4, "incremento",
     "0.03 differs from the 0.02 given for the set in row 3: incremento is the yearly energy-price rise"),
    (b"Malo,,1000,10,20,150,x\n", 3, "incremento", "not a number"),
    (b"Malo,,1000,10,20,150 %,2\n", 3, "ahorro", "'150 %' is not an amount in euros"),
    (b"Malo,,1000,10,20,150,2 \xe2\x82\xac\n", 3, "incremento", u"'2 \u20ac' is not a percent"),
    (b"Malo,,1000,10,20 %,150,2\n", 3, "vida", "'20 %' is not a number of years"),
    # What float() reads on one interpreter only: Python 3's '_' in numbers.
    (b"Malo,,1_000,10,20,150,2\n", 3, "inversion", "not a number: '1_000'"),
    (b"Malo,,1000,10,20,150,2,7\n", 3, "column 8", "beyond the 7 columns of the header"),
    (b",,1000,10,20,150,2\n", 3, "conjunto", "empty set name"),
]


@pytest.mark.parametrize("malas, fila, campo, parte", FILAS_MALAS)
def test_una_fila_mala_se_indica_y_los_demas_conjuntos_se_tasan(malas, fila, campo, parte):
    conjuntos, errores = leer(CABECERA + BUENO + malas + OTRO)
    assert [c.nombre for c in conjuntos] == [u"Bueno", u"Otro"]
    assert [(e.fila, e.campo) for e in errores] == [(fila, campo)]
    mensaje = errores[0].__unicode__()
    assert mensaje.startswith(u"row %d, field '%s'" % (fila, campo))
    assert parte in mensaje
    if malas.startswith(b"Malo"):
        assert mensaje.startswith("row %d, field '%s' (set 'Malo'): " % (fila, campo))


ESPERADAS = u"(expected: conjunto,medida,inversion,mantenimiento,vida,ahorro,incremento)"


@pytest.mark.parametrize("faltan, mensaje", [((n,), u"row 1, field '%s': column missing from the header " % n)
                                             for n, obligatoria in tasacion.COLUMNAS if obligatoria] + [
    (("vida", "ahorro", "incremento"), u"row 1, fields 'vida', 'ahorro', 'incremento': columns missing from the "
                                       u"header "),
])
def test_las_columnas_que_faltan_se_indican_todas_a_la_vez(faltan, mensaje):
    cabecera = b",".join(n.encode("ascii") for n, _ in tasacion.COLUMNAS if n not in faltan) + b"\n"
    conjuntos, errores = leer(cabecera + b"Bueno,1000,10,20,150,2\n")
    assert conjuntos == []
    assert [e.__unicode__() for e in errores] == [mensaje + ESPERADAS]


@pytest.mark.parametrize("celda, dice", [
    (u"inversoin", u"; unknown column 'inversoin' (column 3): did you mean 'inversion'?"),
    # Close to a longer name of the column.
    (u"Inversi\xf3n inical", u"; unknown column 'Inversi\xf3n inical' (column 3): did you mean 'inversion'?"),
    # Nothing close: the unknown columns, as the header gives them.
    (u"Coste", u"; unknown columns 'Coste' (column 3), 'notas' (column 8)"),
])
def test_una_columna_desconocida_se_nombra_con_la_que_se_le_parece(celda, dice):
    cabecera = CABECERA.decode("ascii").replace(u"inversion", celda).replace(u"\n", u",notas\n")
    conjuntos, errores = leer(cabecera.encode("utf-8") + BUENO)
    assert conjuntos == []
    assert [e.__unicode__() for e in errores] == [
        u"row 1, field 'inversion': column missing from the header%s %s" % (dice, ESPERADAS)]


def test_una_columna_repetida_se_indica_con_sus_dos_nombres():
    conjuntos, errores = leer(CABECERA.replace(b"\n", b",Vida \xc3\xbatil\n") + BUENO)
    assert conjuntos == []
    assert [e.__unicode__() for e in errores] == [
        u"row 1, field 'vida': column given twice in the header ('vida' and 'Vida \xfatil')"]


def test_el_programa_indica_las_filas_malas_y_tasa_las_buenas(tmpdir):
    fichero = tmpdir.join("medidas.csv")
    fichero.write(CABECERA + BUENO + b"Malo,,1000,10,0,150,2\nVacio,,,,,100,2\n" + OTRO, mode="wb")
    estado, salida, errores = ejecutar(str(fichero))
    assert estado == 1
    assert errores.splitlines() == [
        u"%s: row 3, field 'vida' (set 'Malo'): the useful life must be greater than 0 years, not 0" % fichero,
        u"%s: row 4, field 'inversion' (set 'Vacio'): the set has no measures: none of its rows gives "
        u"inversion, mantenimiento and vida" % fichero,
    ]
    assert u"Bueno  (row 2, 1 measure)" in salida and u"Otro  (row 5, 1 measure)" in salida
    assert u"Malo" not in salida
    assert salida.splitlines()[-1] == u"2 sets appraised, 2 problems reported"


BUENOS = CABECERA + BUENO + u"Caldera de condensación,,2000,0,25,300,3\n".encode("utf-8")
LEIDOS = [(u"Bueno", [1000.0], 150.0), (u"Caldera de condensación", [2000.0], 300.0)]


def _en(texto, codec, marca=b""):
    return marca + texto.decode("utf-8").encode(codec)


# The same two sets as spreadsheets and editors save them.
FORMAS = [
    ("utf-16-le", _en(BUENOS, "utf-16-le", codecs.BOM_UTF16_LE)),
    ("utf-16-be", _en(BUENOS, "utf-16-be", codecs.BOM_UTF16_BE)),
    ("utf-16-le-sin-marca", _en(BUENOS, "utf-16-le")),
    ("utf-16-be-sin-marca", _en(BUENOS, "utf-16-be")),
    ("utf-32", _en(BUENOS, "utf-32-le", codecs.BOM_UTF32_LE)),
    ("texto-unicode-con-tabuladores", _en(BUENOS.replace(b",", b"\t"), "utf-16-le", codecs.BOM_UTF16_LE)),
    ("tabuladores-utf-8", BUENOS.replace(b",", b"\t")),
    ("utf-8-con-marca-y-crlf", codecs.BOM_UTF8 + BUENOS.replace(b"\n", b"\r\n")),
    ("retornos-de-carro", BUENOS.replace(b"\n", b"\r")),
    ("latin-1", BUENOS.decode("utf-8").encode("latin-1")),
]


@pytest.mark.parametrize("datos", [d for _, d in FORMAS], ids=[n for n, _ in FORMAS])
def test_lee_las_codificaciones_y_separadores_de_las_hojas_de_calculo(datos):
    conjuntos, errores = leer(datos)
    assert errores == []
    assert [(c.nombre, c.inversiones, c.ahorro) for c in conjuntos] == LEIDOS


def _cifras(conjuntos):
    return [(c.nombre, c.fila, [(m.fila, m.descripcion, clave(m.inversion), clave(m.mantenimiento), clave(m.vida))
                                for m in c.medidas], clave(c.ahorro), clave(c.incremento)) for c in conjuntos]


# Three sets in a plain file, and the same sets as spreadsheets of other
# locales save them: each must give the plain file's figures and tables.
LLANO = (CABECERA + b"Ventanas,PVC,8400.5,40,30,1610.25,3.5\n"
                    b"Ventanas,Burletes,450,0,12.5,,\n"
                    b"Caldera,Condensaci\xc3\xb3n,13200,110.75,15,690,-0.5\n"
                    b"Solar,,1234,0,20,90,2\n")
FILAS_LLANO = LLANO.split(b"\n", 1)[1]
LOCALES = [
    # A Spanish-locale spreadsheet: semicolons, decimal commas, thousands
    # grouped by points or no-break spaces, the units after the numbers.
    ("hoja-espanola", u"conjunto;medida;inversion;mantenimiento;vida;ahorro;incremento\n"
                      u"Ventanas;PVC;8.400,5 \u20ac;40 \u20ac;30;1.610,25\u20ac;3,5 %\n"
                      u"Ventanas;Burletes;450;0;12,5;;\n"
                      u"Caldera;Condensaci\xf3n;13\u00a0200;110,75;15;690;-0,5%\n"
                      u"Solar;;1.234;0;20;90;2\n".encode("utf-8")),
    # The same sheet saved as "Unicode text": tabs, UTF-16, decimal commas.
    ("hoja-espanola-texto-unicode", _en(u"Conjunto\tMedida\tInversi\xf3n\tMantenimiento\tVida \xfatil\tAhorro\t"
                                        u"Incremento\n"
                                        u"Ventanas\tPVC\t8400,5\t40\t30\t1610,25\t3,5\n"
                                        u"Ventanas\tBurletes\t450\t0\t12,5\t\t\n"
                                        u"Caldera\tCondensaci\xf3n\t13200\t110,75\t15\t690\t-0,5\n"
                                        u"Solar\t\t1234\t0\t20\t90\t2\n".encode("utf-8"), "utf-16-le",
                                        codecs.BOM_UTF16_LE)),
    # Headers with accents, capitals, longer names and units in brackets.
    ("cabeceras-con-acentos", u"Conjunto,Medida,Inversi\xf3n inicial (\u20ac),Mantenimiento anual (\u20ac/a\xf1o),"
                              u"Vida \xfatil (a\xf1os),Ahorro_anual,INCREMENTO (%)\n".encode("utf-8") + FILAS_LLANO),
    # Semicolons with decimal points, as a sheet of a point locale saves them.
    ("puntos-y-comas-con-punto-decimal", LLANO.replace(b",", b";")),
    # Commas with thousands grouped by commas inside quotes.
    ("miles-entre-comillas", LLANO.replace(b"8400.5", b'"8,400.5"').replace(b"13200", b'"13,200"')),
]


@pytest.mark.parametrize("datos", [d for _, d in LOCALES], ids=[n for n, _ in LOCALES])
def test_las_hojas_de_otros_idiomas_dan_las_cifras_del_fichero_llano(fichero, datos):
    llano, errores = leer(LLANO)
    assert errores == [] and len(llano) == 3
    conjuntos, errores = leer(datos)
    assert [e.__unicode__() for e in errores] == []
    assert _cifras(conjuntos) == _cifras(llano)
    assert ejecutar(fichero(datos)) == ejecutar(fichero(LLANO, "llano.csv"))


HOJAS = os.path.join(RAIZ, "tests", "hojas")


def _hoja(nombre):
    return os.path.join(HOJAS, nombre)


def _sin_filas(conjuntos):
    """The figures of the sets, names and descriptions included, without the
    rows they come from."""
    return [(c.nombre, [(m.descripcion, clave(m.inversion), clave(m.mantenimiento), clave(m.vida)) for m in c.medidas],
             clave(c.ahorro), clave(c.incremento)) for c in conjuntos]


def _de_la_muestra(*nombres):
    """The sample's sets, by the names a fixture gives them in its order."""
    muestra = dict((c.nombre, c) for c in tasacion.leer_medidas(MUESTRA)[0])
    vistas = []
    for nombre in nombres:
        propio, _, de = nombre.partition(u"=")
        (cifras,) = _sin_filas([muestra[de or propio]])
        vistas.append((propio,) + cifras[1:])
    return vistas


# The files as Excel and LibreOffice save them (tests/hojas, the bytes as they
# write them), each against the figures it holds.
FICHEROS_DE_HOJAS = [
    # Excel's Spanish "CSV (delimitado por comas)": semicolons, Windows-1252
    # (0x80 the euro sign), CRLF, the currency format.
    ("excel-csv-delimitado-por-comas.csv", _de_la_muestra(u"Ventanas PVC", u"Caldera de condensaci\xf3n")),
    # LibreOffice 7.4's headless export in a Spanish locale: commas,
    # Windows-1252 (0xF3 \xf3, 0x96 an en dash, 0x80 the euro sign), the
    # amounts as shown and quoted for their decimal comma.
    ("libreoffice-7.4-es.csv", _de_la_muestra(
        u"Ventanas PVC", u"Fachada \u2013 fase 1=Aislamiento de fachada y cubierta", u"Caldera de condensaci\xf3n",
        u"Solar t\xe9rmica ACS", u"Ventanas triple vidrio y puerta")),
    # Excel's line that declares the separator, then decimal commas.
    ("excel-sep.csv", [
        (u"Ventanas PVC", [(u"Ventanas PVC", clave(8400.0), clave(40.0), clave(30.0))], clave(610.0), clave(0.03)),
        (u"Caldera", [(u"Caldera de condensaci\xf3n", clave(3200.0), clave(110.0), clave(15.0))], clave(690.0),
         clave(0.035))]),
    # LibreOffice's quoted decimal commas in a comma-separated file.
    ("libreoffice-comas-decimales.csv", [
        (u"Ventanas PVC", [(u"Ventanas PVC", clave(8400.0), clave(40.0), clave(30.0))], clave(610.0), clave(0.03)),
        (u"Caldera", [(u"Caldera de condensaci\xf3n", clave(3200.5), clave(110.0), clave(15.0))], clave(690.0),
         clave(0.035)),
        (u"Solar", [(u"Captadores", clave(4600.0), clave(90.0), clave(20.0))], clave(380.0), clave(0.03))]),
]


@pytest.mark.parametrize("nombre, cifras", FICHEROS_DE_HOJAS, ids=[n for n, _ in FICHEROS_DE_HOJAS])
def test_los_ficheros_de_las_hojas_de_calculo_se_leen_con_sus_cifras(nombre, cifras):
    conjuntos, errores = tasacion.leer_medidas(_hoja(nombre))
    assert [e.__unicode__() for e in errores] == []
    assert _sin_filas(conjuntos) == cifras
    estado, salida, errores = ejecutar(_hoja(nombre))
    assert (estado, errores) == (0, u"")
    assert tasados(salida) == [c[0] for c in cifras]


def test_la_puntuacion_de_windows_sale_como_es(tmpdir):
    # The en dash of a Windows-1252 name, on standard output, in the --csv
    # row and, where matplotlib runs, in the plots, with no warning of a
    # missing glyph.
    import warnings
    try:
        con_matplotlib()
        graficos = True
    except pytest.skip.Exception:
        graficos = False
    nombre = u"Fachada \u2013 fase 1"
    ruta = str(tmpdir.join("tasacion.csv"))
    argv = [_hoja("libreoffice-7.4-es.csv"), "--csv", ruta]
    if graficos:
        argv += ["--grafico", str(tmpdir.join("graficos"))]
    with warnings.catch_warnings(record=True) as avisos:
        warnings.simplefilter("always")
        estado, salida, errores = ejecutar(*argv)
    assert (estado, errores, [str(a.message) for a in avisos]) == (0, u"", [])
    assert nombre + u"  (rows 4-5, 2 measures)\n" in salida
    assert u"\n  1  %s   " % nombre in salida
    assert [f[u"conjunto"] for f in _leer_csv(ruta)][1] == nombre
    if graficos:
        t = tasacion.Tasacion(tasacion.leer_medidas(_hoja("libreoffice-7.4-es.csv"))[0][1], 0.05)
        import graficos as dibujo
        assert dibujo.figura_de(t).axes[0].get_title().startswith(nombre + u"\n")
        ejes = dibujo.figura_comparacion([t], 0.05).axes[0]
        assert [x.get_text() for x in ejes.get_yticklabels()] == [u"1. " + nombre]


# (the cell, its column, the file's decimal separator, the value or the
# message of the error).
CELDAS = [
    (u"1.234,56", "inversion", u",", 1234.56),
    (u"1,234.56", "inversion", u".", 1234.56),
    (u"1.234", "inversion", u",", 1234.0),
    (u"1.234", "inversion", u".", 1.234),
    (u"1,234", "inversion", u".", 1234.0),
    (u"12 345 678,9", "ahorro", u",", 12345678.9),
    (u"0,125", "vida", u",", 0.125),
    (u"-0,5 %", "incremento", u",", -0.5),
    (u"1e3", "inversion", u".", 1000.0),
    (u"8.400,00 EUR", "inversion", u",", 8400.0),
    (u"8 400 eur", "ahorro", u",", 8400.0),
    (u"3 EUR", "incremento", u",", u"'3 EUR' is not a percent"),
    (u"1,5E+03", "inversion", u",", 1500.0),
    (u"12,5", "inversion", u".", u"not a number: '12,5' (use a point as decimal separator)"),
    (u"0,125", "inversion", u".", u"not a number: '0,125' (use a point as decimal separator)"),
    (u"3.5", "incremento", u",", u"not a number: '3.5' (this file writes decimals with a comma)"),
    # A cell that has the decimal separator is not told to use it.
    (u"1.234,5", "inversion", u".", u"not a number: '1.234,5' (this file writes decimals with a point; thousands "
                                    u"may be grouped in threes by a comma or a space)"),
    (u"12.34,5", "inversion", u",", u"not a number: '12.34,5' (this file writes decimals with a comma; thousands "
                                    u"may be grouped in threes by a point or a space)"),
    (u"\u20ac 12", "inversion", u".", u"not a number: '\u20ac 12'"),
    (u"\u0661\u0662", "inversion", u".", u"not a number: '\u0661\u0662'"),
]


@pytest.mark.parametrize("celda, campo, decimal, esperado", CELDAS)
def test_una_celda_con_separadores_se_lee_donde_no_es_ambigua(celda, campo, decimal, esperado):
    formato = tasacion._Formato(decimal)
    if isinstance(esperado, float):
        assert clave(tasacion._numero(celda, 2, campo, u"C", formato)) == clave(esperado)
    else:
        with pytest.raises(tasacion.ErrorDeEntrada) as e:
            tasacion._numero(celda, 2, campo, u"C", formato)
        assert e.value.texto == esperado


@pytest.mark.parametrize("separador, celdas, decimal", [
    # A comma-separated file has decimal commas only in quoted cells, as a
    # spreadsheet of a comma locale exports them; "13,200" is thousands.
    (u",", [u"12,5"], u","),
    (u",", [u"3,5 %", u"30"], u","),
    (u",", [u"12,5", u"2.5"], u"."),
    (u",", [u"13,200", u"30"], u"."),
    (u";", [u"1.234", u"30"], u","),
    (u";", [u"3.5", u"1.234"], u"."),
    (u";", [u"3.5", u"2,5"], u","),
    (u"\t", [u"1,234", u"30"], u"."),
    (u"\t", [u"2,5", u"1.234,5"], u","),
    (u"\t", [u"2,5", u"3.5"], u"."),
])
def test_el_separador_decimal_es_el_del_fichero(separador, celdas, decimal):
    assert tasacion._formato(separador, celdas).decimal == decimal


NO_TEXTO = u"the header holds a NUL byte: this is not a text file (a spreadsheet workbook? save its sheet as CSV)"

# (what, the file, the messages after the file's name, the sets still
# appraised): files, or rows, that the program must report in one line each.
ENTRADAS_MALAS = [
    ("nulo-en-una-fila", CABECERA + BUENO + b"Malo,,10\x0000,10,20,150,2\n" + OTRO,
     [u"row 3 (set 'Malo'): holds a NUL byte: the file is damaged or not plain text"], [u"Bueno", u"Otro"]),
    ("nulo-en-la-cabecera", CABECERA.replace(b"vida", b"vi\x00da") + BUENO, [u"row 1: " + NO_TEXTO], []),
    ("solo-cabecera", CABECERA, [u"row 1: the header is followed by no rows: nothing to appraise"], []),
    ("cabecera-y-comentarios", b"# measures\n" + CABECERA + b"\n# none yet\n",
     [u"row 2: the header is followed by no rows: nothing to appraise"], []),
    ("vacio", b"", [u"row 1: the file is empty: no header"], []),
    ("comilla-abierta", CABECERA + BUENO + b'Malo,"Ventanas,1000,10,20,150,2\n' + OTRO,
     [u"row 3: a quoted field opened in this row is never closed"], []),
    ("utf-16-con-una-fila-mala", _en(CABECERA + BUENO + b"Malo,,1000,10,0,150,2\n" + OTRO, "utf-16-le",
                                     codecs.BOM_UTF16_LE),
     [u"row 3, field 'vida' (set 'Malo'): the useful life must be greater than 0 years, not 0"], [u"Bueno", u"Otro"]),
    # A byte that Windows-1252 leaves undefined, and a control character
    # (U+0096, valid UTF-8): the message shows them, never as themselves.
    ("byte-sin-definir", CABECERA + BUENO + b"Malo,,1000\x81,10,20,150,2\n" + OTRO,
     [u"row 3, field 'inversion' (set 'Malo'): not a number: '1000\ufffd'"], [u"Bueno", u"Otro"]),
    ("caracter-de-control", CABECERA + BUENO + b"Mal\xc2\x96o,,1000\xc2\x80,10,20,150,2\n" + OTRO,
     [u"row 3, field 'inversion' (set 'Mal\\x96o'): not a number: '1000\\x80'"], [u"Bueno", u"Otro"]),
    ("utf-16-truncado", _en(CABECERA, "utf-16-le", codecs.BOM_UTF16_LE) + b"B",
     [u"row 2: the file looks like UTF-16 text but is not valid UTF-16 (truncated data)"], []),
]


@pytest.mark.parametrize("datos, mensajes, quedan", [e[1:] for e in ENTRADAS_MALAS] + [
    # A misspelt column, in the file as it was typed.
    (_hoja("cabecera-con-errata.csv"), [u"row 1, field 'inversion': column missing from the header; unknown column "
                                        u"'inversoin' (column 3): did you mean 'inversion'? " + ESPERADAS], []),
], ids=[e[0] for e in ENTRADAS_MALAS] + ["cabecera-con-errata"])
def test_una_entrada_mala_se_indica_en_una_linea(fichero, datos, mensajes, quedan):
    ruta = datos if datos.startswith(HOJAS.encode("utf-8") if isinstance(datos, bytes) else HOJAS) \
        else fichero(datos)
    estado, salida, errores = ejecutar(ruta)
    assert estado == 1
    assert errores.splitlines() == [u"%s: %s" % (ruta, m) for m in mensajes]
    assert tasados(salida) == quedan
    assert salida.splitlines()[-1] == u"%d set%s appraised, 1 problem reported" % (
        len(quedan), u"" if len(quedan) == 1 else u"s")


# ---------------------------------------------------------------------------
# Command line


def test_sin_fichero_tasa_la_muestra():
    estado, salida, errores = ejecutar()
    assert (estado, errores) == (0, u"")
    assert tasados(salida) == [c.nombre for c in tasacion.leer_medidas(MUESTRA)[0]]


@pytest.mark.parametrize("tasa, mostrada", [
    ("4", u"4.00 %"), ("4%", u"4.00 %"), (" 4.5 % ", u"4.50 %"), ("0", u"0.00 %"), ("-99.5", u"-99.50 %"),
    ("20000", u"20000.00 %"), ("1e2%", u"100.00 %"),
    # A decimal comma, as the file may write it.
    ("4,5", u"4.50 %"), ("-0,5 %", u"-0.50 %"),
])
def test_la_tasa_se_acepta_con_o_sin_signo_de_porcentaje(tasa, mostrada):
    estado, salida, errores = ejecutar(MUESTRA, "--tasa=" + tasa)
    assert (estado, errores) == (0, u"")
    assert salida.count(u"\n  net present value at %s " % mostrada) == 5


@pytest.mark.parametrize("argv, nota", [
    (["--tasa", "0.04"], u"note: --tasa 0.04 is 0.04 % a year; if you meant 4.00 %, give --tasa 4\n"),
    (["--tasa=0.5"], u"note: --tasa 0.5 is 0.50 % a year; if you meant 50.00 %, give --tasa 50\n"),
    (["--tasa", "0.04%"], u""),
    (["--tasa", "1"], u""),
    (["--tasa", "-0.5"], u""),
    ([], u""),
])
def test_una_tasa_que_parece_una_fraccion_se_advierte_y_se_toma_como_se_da(argv, nota):
    estado, salida, errores = ejecutar(*([MUESTRA] + argv))
    assert (estado, errores) == (0, nota)
    if nota:
        assert u"\n  net present value at %s %% " % nota.split()[4] in salida


@pytest.mark.parametrize("tasa", ["1e6", "nan", "inf", "-inf", "-100", "-150", "20000.5", "4x", "", "%", "5,5,5",
                                  "1.000,5"])
def test_una_tasa_fuera_de_sus_limites_se_niega_con_ellos(tasa):
    estado, salida, errores = ejecutar(MUESTRA, "--tasa=" + tasa)
    assert (estado, salida) == (2, u"")
    pista = u" (decimals after one point or one comma, no thousands marks)" if u"," in tasa else u""
    assert errores == (u"tasacion.py: error: argument --tasa: '%s' is not a rate in percent per year above -100 and "
                       u"at most 20000%s (see --help)\n" % (tasa, pista))


@pytest.mark.parametrize("argv, mensaje", [
    (["--tasa"], u"argument --tasa: expected one argument"),
    (["--color=rojo"], u"unrecognized arguments: --color=rojo"),
    ([MUESTRA, MUESTRA], u"unrecognized arguments: " + _t(MUESTRA)),
    (["--orden", "precio"], u"argument --orden: 'precio' is not van, tir or indice"),
])
def test_una_orden_mala_se_indica_en_una_linea(argv, mensaje):
    # As argparse's own last line: the command's name, "error:".
    assert ejecutar(*argv) == (2, u"", u"tasacion.py: error: " + mensaje + u" (see --help)\n")


def test_la_version_es_la_del_programa_y_la_del_modulo():
    estado, salida, errores = ejecutar("--version")
    assert (estado, errores) == (0, u"")
    assert re.match(u"^tasacion.py [0-9]+\\.[0-9]+\\.[0-9]+ \\(rentabilidadMedidas ([0-9][0-9.]*|unknown)\\)\n$",
                    salida), salida


def _de_solo_lectura(tmpdir):
    carpeta = tmpdir.join("cerrada")
    carpeta.ensure(dir=True)
    carpeta.chmod(0o555)
    return str(carpeta)


# (the folder given, from the temporary folder; the start of the reason).
CARPETAS_MALAS = [
    (lambda t: t.join("fichero").ensure() and str(t.join("fichero")), u"is a file, not a folder"),
    (lambda t: t.join("fichero").ensure() and str(t.join("fichero", "graficos")),
     u"cannot make the folder: a part of its path is a file"),
    (lambda t: "/proc/graficos", u"cannot make the folder: "),
    (lambda t: "/proc", u"cannot write into the folder: "),
    (lambda t: "", u"needs the name of a folder"),
    pytest.param(_de_solo_lectura, u"cannot write into the folder: Permission denied",
                 marks=pytest.mark.skipif(os.geteuid() == 0, reason="root writes into read-only folders")),
]


@pytest.mark.parametrize("carpeta, motivo", CARPETAS_MALAS)
def test_una_carpeta_de_graficos_inservible_se_indica_antes_del_primer_conjunto(tmpdir, carpeta, motivo):
    con_matplotlib()
    ruta = carpeta(tmpdir)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", ruta)
    assert (estado, salida) == (2, u"")
    assert errores.startswith(u"tasacion.py: error: --grafico %s: %s" % (ruta, motivo))
    assert errores.count(u"\n") == 1 and errores.endswith(u"\n")


@pytest.mark.parametrize("fallo, mensaje", [
    (RuntimeError("sin memoria"), u"tasacion.py: error: unexpected failure: RuntimeError: sin memoria"),
    # A message in bytes, as Python 2 code raises them.
    (ValueError(segun(b"fall\xc3\xb3", u"fall\xf3")),
     u"tasacion.py: error: unexpected failure: ValueError: fall\xf3"),
    (KeyboardInterrupt(), u"tasacion.py: error: interrupted"),
])
def test_un_fallo_imprevisto_es_una_linea_y_el_estado_2(monkeypatch, fallo, mensaje):
    def falla(_fichero):
        raise fallo
    monkeypatch.setattr(tasacion, "leer_medidas", falla)
    assert ejecutar(MUESTRA) == (2, u"", mensaje + u"\n")


def test_el_aviso_de_una_biblioteca_es_una_linea(monkeypatch):
    # As matplotlib warns of a character that its font lacks.
    import warnings
    tabla = tasacion.tabla

    def avisa(t):
        warnings.warn(u"Glyph 150 (\x96) missing from font(s) DejaVu Sans.", UserWarning)
        return tabla(t)

    monkeypatch.setattr(tasacion, "tabla", avisa)
    estado, salida, errores = ejecutar(MUESTRA)
    assert estado == 0 and tasados(salida)
    assert set(errores.splitlines()) == set([
        u"tasacion.py: warning: Glyph 150 (\\x96) missing from font(s) DejaVu Sans."])


def _proceso(argv, cwd=None, stdout=subprocess.PIPE):
    """The program in a new interpreter, as the main job runs it: (status,
    stdout, stderr), both streams as bytes."""
    p = subprocess.Popen([sys.executable, os.path.join(RAIZ, "ejemplo", "tasacion.py")] + argv, cwd=cwd,
                         stdout=stdout, stderr=subprocess.PIPE)
    salida, errores = p.communicate()
    return p.returncode, salida, errores


@pytest.mark.parametrize("caso", ["tasa", "carpeta", "utf-16", "nulo", "sin-fichero"])
def test_ningun_fallo_llega_al_usuario_como_traza(fichero, caso):
    argv = {
        "tasa": [MUESTRA, "--tasa", "4x"],
        "carpeta": [MUESTRA, "--grafico", "/proc"],
        "utf-16": [fichero(_en(CABECERA + BUENO + b"Malo,,1000,10,0,150,2\n", "utf-16"))],
        "nulo": [fichero(CABECERA + b"Malo,,\x00\x00\x00\n" + BUENO)],
        "sin-fichero": ["no-existe.csv"],
    }[caso]
    if caso == "carpeta" and SIN_PLOTS:
        pytest.skip("--grafico imports matplotlib, which does not run under AddressSanitizer")
    estado, _salida, errores = _proceso(argv)
    assert estado in (1, 2)
    assert len(errores.splitlines()) == 1 and b"Traceback" not in errores


def test_una_salida_cerrada_termina_sin_traza():
    # The reader of the output has gone (``| head``) before the first line.
    lectura, escritura = os.pipe()
    os.close(lectura)
    try:
        estado, _salida, errores = _proceso([MUESTRA], stdout=escritura)
    finally:
        os.close(escritura)
    assert (estado, errores) == (2, b"")


def test_una_salida_que_no_existe_se_dice_en_una_linea():
    # Standard output closed before the program starts (``>&-``): nothing
    # can be written, which one line says, with no traceback.
    p = subprocess.Popen(["sh", "-c", 'exec "$0" "$@" >&-', sys.executable,
                          os.path.join(RAIZ, "ejemplo", "tasacion.py"), MUESTRA], stderr=subprocess.PIPE)
    _salida, errores = p.communicate()
    assert p.returncode == 2
    assert len(errores.splitlines()) == 1 and b"Traceback" not in errores
    assert b"[Errno 9]" in errores  # EBADF, as 2.7's write of a closed file says it


MIAS = CABECERA + BUENO + OTRO


def _tarea_principal(argv, cwd):
    """The main job's command, as a user runs it: (status, stdout as text,
    the lines of stderr other than the set-up's and the build's, which say
    what they do when they do anything)."""
    p = subprocess.Popen(["bash", os.path.join(RAIZ, "scripts", "appraise.sh")] + argv, cwd=cwd,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    salida, errores = p.communicate()
    otras = [l for l in errores.decode("utf-8").splitlines() if not l.startswith((u"[setup]", u"[build]"))]
    return p.returncode, salida.decode("utf-8"), otras


TAREA = pytest.mark.skipif(DEPURACION or SANITIZANDO or os.environ.get("RM_EN_CHROOT") == "1",
                           reason="the main job runs on the machine's own release environments, once per suite; "
                                  "the sanitizer run checks the module only, and the chroot has none of them")


@TAREA
@pytest.mark.parametrize("argv, quedan, graficos", [
    ([], [c.nombre for c in tasacion.leer_medidas(MUESTRA)[0]], None),
    (["mias.csv", "--tasa", "4%", "--grafico", "graficos"], [u"Bueno", u"Otro"], "graficos"),
    (["--grafico", "../fuera", "datos/mias.csv", "--csv", "tabla.csv"], [u"Bueno", u"Otro"], "../fuera"),
])
def test_la_tarea_principal_toma_el_fichero_propio_desde_la_carpeta_del_llamador(tmpdir, argv, quedan, graficos):
    # The main job's command from a folder of the caller's, with paths
    # relative to it: the file read and the files written are the caller's;
    # on Python 3, the default, and on 2.7 the same output, to the character.
    llamador = tmpdir.join("llamador")
    for ruta in ("mias.csv", "datos/mias.csv"):
        llamador.join(ruta).write(MIAS, mode="wb", ensure=True)
    estado, salida, otras = _tarea_principal(argv, str(llamador))
    assert (estado, otras) == (0, [])
    assert tasados(salida) == quedan
    if graficos:
        carpeta = llamador.join(graficos)
        assert sorted(os.listdir(str(carpeta))) == ["00-comparacion.png", "01-otro.png", "02-bueno.png"]
        assert u"\nplot 2: %s\n" % os.path.join(graficos, "02-bueno.png") in salida
    if "--csv" in argv:
        assert llamador.join("tabla.csv").check(file=True)
    assert _tarea_principal(["--python", "2.7"] + argv, str(llamador)) == (0, salida, [])


@TAREA
@pytest.mark.parametrize("argv", [[n] for n, _ in FICHEROS_DE_HOJAS] + [
    ["cabecera-con-errata.csv"],
    ["libreoffice-7.4-es.csv", "--csv", "-", "--orden", "tir"],
    ["libreoffice-7.4-es.csv", "--resumen", "--orden", "indice", "--tasa", "4,5"],
], ids=lambda argv: " ".join(argv))
def test_la_tarea_principal_da_lo_mismo_en_2_7_con_los_ficheros_de_las_hojas(argv):
    # The same bytes on standard output and the same lines on standard
    # error, on Python 3 and on 2.7.
    tres = _tarea_principal(argv, HOJAS)
    assert tres[0] in (0, 1) and tres[1]
    assert _tarea_principal(["--python", "2.7"] + argv, HOJAS) == tres


@TAREA
def test_la_ayuda_y_los_errores_de_la_tarea_principal_la_nombran(tmpdir):
    estado, salida, otras = _tarea_principal(["--help"], str(tmpdir))
    assert (estado, otras) == (0, [])
    assert salida.startswith(u"usage: appraise.sh [-h] [--python VERSION] ")
    assert u"--python VERSION" in salida and u"tasacion.py" not in salida
    assert _tarea_principal(["--python", "3.9"], str(tmpdir)) == (2, u"", [
        u"appraise.sh: error: argument --python: '3.9' is not 3 (the machine's own Python 3) or 2.7 (see --help)"])
    assert _tarea_principal(["--color"], str(tmpdir)) == (2, u"", [
        u"appraise.sh: error: unrecognized arguments: --color (see --help)"])


# ---------------------------------------------------------------------------
# Totals and appraisal

# Sets whose condensation is not trivial: renewals (half, a third and a
# fraction of the longest life), fractional lives, a single measure.  In the
# second and fourth, scaling by the longest life before dividing by the
# measure's own gives other last bits than dividing first.
CONJUNTOS_CONDENSADOS = [
    ([600.0, 400.0], [10.0, 5.0], [10.0, 5.0]),
    ([1000.0, 1300.0, 90.0], [0.0, 12.5, 3.0], [10.0, 3.0, 7.5]),
    ([4600.0, 1300.0], [90.0, 0.0], [20.0, 10.0]),
    ([0.1, 333.3, 12345.678], [0.1, 0.2, 0.3], [2.5, 13.0, 40.0]),
    ([18200.0], [60.0], [30.0]),
]


def _condensacion(modulo, monkeypatch, conjunto):
    """What tir of ``modulo`` passes to its first pass: a stand-in for the
    funcionTirAproximacion of its globals records the keywords and reports no
    bracket, so tir stops there."""
    vistas = []

    def espia(**kw):
        vistas.append(kw)
        return (None, None)

    monkeypatch.setattr(modulo, "funcionTirAproximacion", espia)
    assert modulo.tir(arrayInversionInicial=conjunto.inversiones, ahorroEconomicoAnual=conjunto.ahorro,
                      tasaIncrementoPrecioEnergia=conjunto.incremento,
                      arrayCostesMantenimientoAnual=conjunto.mantenimientos,
                      arrayVidaUtil=conjunto.vidas) is None
    monkeypatch.undo()
    (kw,) = vistas
    return [clave(kw[k]) for k in ("inversionInicial", "costesMantenimientoAnual", "vidaUtil",
                                   "ahorroEconomicoAnual", "tasaIncrementoPrecioEnergia")]


def _conjunto(inversiones, mantenimientos, vidas, ahorro=500.0, incremento=0.03):
    c = tasacion.Conjunto(u"prueba", 2)
    c.medidas = [tasacion.Medida(2 + k, u"", i, m, v) for k, (i, m, v) in
                 enumerate(zip(inversiones, mantenimientos, vidas))]
    c.ahorro, c.incremento = ahorro, incremento
    return c


@pytest.mark.parametrize("conjunto", [_conjunto(*c) for c in CONJUNTOS_CONDENSADOS] + tasacion.leer_medidas(MUESTRA)[0])
def test_los_totales_son_los_que_condensa_tir(conjunto, monkeypatch):
    propios = tasacion.Tasacion(conjunto, 0.05)
    mostrados = [clave(x) for x in (propios.inversionTotal, propios.costes, propios.vida,
                                    conjunto.ahorro, conjunto.incremento)]
    assert mostrados == _condensacion(rentabilidadMedidas, monkeypatch, conjunto)
    assert mostrados == _condensacion(referencia, monkeypatch, conjunto)


@pytest.mark.parametrize("fila, valor", [
    (b"Enorme,,1000,1e308,30,1e308,0\n", u"nan"),
    (b"Enorme,,1000,0,30,1e308,0\n", u"inf"),
])
def test_un_conjunto_que_desborda_los_dobles_se_indica_en_una_linea(fichero, fila, valor):
    ruta = fichero(CABECERA + BUENO + fila + OTRO)
    estado, salida, errores = ejecutar(ruta)
    assert estado == 1
    assert errores == (u"set 'Enorme' (row 3): cannot be appraised: its figures are too large for the arithmetic "
                       u"in doubles: the net present value is %s\n" % valor)
    assert tasados(salida) == [u"Bueno", u"Otro"]


def test_la_tasacion_de_la_muestra():
    conjuntos, _ = tasacion.leer_medidas(MUESTRA)
    sin_tir = 0
    for conjunto in conjuntos:
        t = tasacion.Tasacion(conjunto, 0.04)
        esperado = referencia.tir(conjunto.inversiones, conjunto.ahorro, conjunto.incremento,
                                  conjunto.mantenimientos, conjunto.vidas)
        assert clave(t.tir) == clave(esperado)
        assert clave(t.van) == clave(referencia.formulaVan(t.inversionTotal, conjunto.ahorro, conjunto.incremento,
                                                           t.costes, 0.04, t.vida))
        texto = tasacion.tabla(t)
        assert u"net present value at 4.00 %" in texto
        if esperado is None:
            sin_tir += 1
            assert u"no TIR in 0\u201320 000 %" in texto
        else:
            assert u"%.2f %%" % (100 * esperado) in texto
            assert 0.0 < esperado < 0.3
    assert sin_tir == 1


def test_el_programa_tasa_la_muestra():
    # As the main-job command runs it: a new interpreter writing to a pipe.
    p = subprocess.Popen([sys.executable, os.path.join(RAIZ, "ejemplo", "tasacion.py"), MUESTRA, "--tasa", "5"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    salida, errores = p.communicate()
    assert (p.returncode, errores) == (0, b"")
    salida = salida.decode("utf-8")
    for conjunto in tasacion.leer_medidas(MUESTRA)[0]:
        assert conjunto.nombre + u"  (rows " in salida
    assert salida.count(u"internal rate of return (TIR)") == 5
    assert salida.splitlines()[-1] == u"5 sets appraised, 0 problems reported"


RANKING_MUESTRA = u"""\
Ranking: highest net present value at 5.00 % first
  #  set                                investment over life      life  NPV at 5.00 %  index                 TIR  worth it
  1  Aislamiento de fachada y cubierta           21,100.00 €  40 years    18,973.71 €   0.90              9.46 %  yes
  2  Caldera de condensación                      3,850.00 €  15 years     3,742.46 €   0.97             13.01 %  yes
  3  Ventanas PVC                                 9,750.00 €  30 years     2,821.90 €   0.29              6.81 %  yes
  4  Solar térmica ACS                            7,200.00 €  20 years    -2,751.38 €  -0.38              1.39 %  no
  5  Ventanas triple vidrio y puerta             18,200.00 €  30 years   -11,112.36 €  -0.61  none: never repays  no

5 sets appraised, 0 problems reported
"""


def test_la_clasificacion_sigue_a_las_tablas_con_el_mayor_valor_primero():
    estado, salida, errores = ejecutar(MUESTRA)
    assert (estado, errores) == (0, u"")
    assert salida.endswith(u"\n\n" + RANKING_MUESTRA)


def test_el_resumen_es_solo_la_clasificacion_y_los_totales():
    assert ejecutar(MUESTRA, "--resumen") == (0, RANKING_MUESTRA, u"")


@pytest.mark.parametrize("orden, titulo, nombres", [
    ("van", u"highest net present value at 5.00 % first",
     [u"Alta TIR", u"Caldera de condensaci\xf3n", u"Ventanas PVC", u"Regalo", u"Ventanas triple vidrio y puerta"]),
    # A set positive at every rate has a TIR above all; one that never
    # repays, below all.
    ("tir", u"highest TIR first",
     [u"Regalo", u"Alta TIR", u"Caldera de condensaci\xf3n", u"Ventanas PVC", u"Ventanas triple vidrio y puerta"]),
    # With no investment, a positive value has the highest index.
    ("indice", u"highest profitability index (net present value at 5.00 % per euro invested over the longest life) "
               u"first",
     [u"Regalo", u"Alta TIR", u"Caldera de condensaci\xf3n", u"Ventanas PVC", u"Ventanas triple vidrio y puerta"]),
])
def test_la_clasificacion_sigue_el_orden_pedido(fichero, orden, titulo, nombres):
    datos = CABECERA + b"".join([
        b"Ventanas triple vidrio y puerta,,18200,60,30,450,2\n", b"Ventanas PVC,,9750,40,30,610,3\n",
        b"Regalo,,0,0,10,100,0\n", b"Alta TIR,,1000,0,10,3000,0\n",
        b"Caldera de condensaci\xc3\xb3n,,3850,110,15,690,3.5\n"])
    estado, salida, errores = ejecutar(fichero(datos), "--resumen", "--orden", orden)
    assert (estado, errores) == (0, u"")
    lineas = salida.splitlines()
    assert lineas[0] == u"Ranking: " + titulo
    assert [l[5:].split(u"  ")[0] for l in lineas[2:7]] == nombres
    # The index: the net present value per euro invested over the longest life.
    caldera = [l for l in lineas if u"Caldera" in l][0].split()
    assert caldera[caldera.index(u"3,742.46") + 2] == u"%.2f" % (3742.4610816065797 / 3850.0)
    assert u"  no investment  " in [l for l in lineas if u"Regalo" in l][0]


class _Valor(object):
    def __init__(self, nombre, van):
        self.nombre, self.van = nombre, van


def test_la_clasificacion_deja_los_empates_en_el_orden_del_fichero_y_lo_que_no_es_un_numero_al_final():
    valores = [_Valor(u"a", -5.0), _Valor(u"b", float("nan")), _Valor(u"c", 7.0), _Valor(u"d", -5.0),
               _Valor(u"e", numpy.float64(7.0)), _Valor(u"f", float("inf")), _Valor(u"g", 0.0)]
    assert [v.nombre for v in tasacion.clasificacion(valores)] == [u"f", u"c", u"e", u"g", u"a", u"d", u"b"]


def _leer_csv(ruta):
    """The rows of a --csv file as csv.DictReader gives them, as text."""
    if PY3:
        with io.open(ruta, encoding="utf-8", newline="") as f:
            return list(csv.DictReader(f))
    with open(ruta, "rb") as f:
        return [dict((k.decode("utf-8"), v.decode("utf-8")) for k, v in fila.items()) for fila in csv.DictReader(f)]


CON_COMILLAS = MIAS + u'"Caldera ""A"", s\xf3tano",,1200,15,15,160,2\nNunca,,5000,10,20,100,0\n'.encode("utf-8")


@pytest.mark.parametrize("datos", [None, CON_COMILLAS], ids=["muestra", "nombres-con-comillas"])
def test_el_csv_se_lee_de_vuelta_con_las_cifras_del_modulo(tmpdir, fichero, datos):
    entrada = MUESTRA if datos is None else fichero(datos)
    ruta = str(tmpdir.join("tasacion.csv"))
    estado, salida, errores = ejecutar(entrada, "--csv", ruta, "--tasa", "4")
    assert (estado, errores) == (0, u"")
    conjuntos = tasacion.leer_medidas(entrada)[0]
    assert u"\nCSV: %s, %d rows\n" % (_t(ruta), len(conjuntos)) in salida
    with open(ruta, "rb") as f:
        crudo = f.read()
    # As a spreadsheet opens it: no byte-order mark, commas, points; the
    # index after the older columns.
    assert crudo.startswith(b"conjunto,inversionInicial,costesMantenimientoAnual,vidaUtil,")
    assert crudo.split(b"\r\n")[0].endswith(b",van,tir,motivo,puesto,indice")
    filas = _leer_csv(ruta)
    assert sorted(filas[0]) == sorted(tasacion.COLUMNAS_CSV)
    tasaciones = [tasacion.Tasacion(c, 0.04) for c in conjuntos]
    puestos = [tasaciones.index(t) for t in tasacion.clasificacion(tasaciones)]
    assert [f[u"conjunto"] for f in filas] == [c.nombre for c in conjuntos]
    for k, (fila, t) in enumerate(zip(filas, tasaciones)):
        cifras = dict((n, float(fila[n])) for n in tasacion.COLUMNAS_CSV[1:7])
        # The figures of the file are formulaVan's arguments, to the bit.
        assert clave(rentabilidadMedidas.formulaVan(**cifras)) == clave(t.van)
        assert clave(float(fila[u"van"])) == clave(float(t.van))
        if t.tir is None:
            assert (fila[u"tir"], fila[u"motivo"]) == (u"", t.motivo())
        else:
            assert (clave(float(fila[u"tir"])), fila[u"motivo"]) == (clave(float(t.tir)), u"")
        assert int(fila[u"puesto"]) == puestos.index(k) + 1
        assert clave(float(fila[u"indice"])) == clave(float(t.van) / t.inversionTotal)


@pytest.mark.parametrize("csv_, motivo", [
    (lambda t, entrada: entrada, u"is the file of measures itself"),
    (lambda t, entrada: str(t), u"is a folder, not a file"),
    (lambda t, entrada: str(t.join("no", "hay.csv")), u"cannot be written: No such file or directory"),
    (lambda t, entrada: "", u"needs the name of a file"),
])
def test_un_csv_que_no_se_puede_escribir_se_indica_antes_del_primer_conjunto(tmpdir, fichero, csv_, motivo):
    entrada = fichero(MIAS)
    ruta = csv_(tmpdir, entrada)
    assert ejecutar(entrada, "--csv", ruta) == (2, u"", u"tasacion.py: error: --csv %s: %s\n" % (_t(ruta), motivo))
    with open(entrada, "rb") as f:
        assert f.read() == MIAS


def _csv_de_la_muestra(tmpdir):
    ruta = str(tmpdir.join("referencia.csv"))
    assert ejecutar(MUESTRA, "--csv", ruta)[0] == 0
    with open(ruta, "rb") as f:
        return f.read()


def test_el_csv_a_la_salida_estandar_va_solo(tmpdir):
    # '-' is standard output: the CSV alone there, the same bytes as the
    # file, and the lines for people left out.
    estado, salida, errores = _proceso([MUESTRA, "--csv", "-"])
    assert (estado, errores) == (0, b"")
    assert salida == _csv_de_la_muestra(tmpdir)


@pytest.mark.parametrize("redirigida", [True, False], ids=["a-un-fichero", "a-una-tuberia"])
def test_el_csv_a_dev_stdout_no_pisa_la_salida(tmpdir, redirigida):
    # /dev/stdout is where standard output already goes: the same stream,
    # not a second file over it (which would truncate a redirected file).
    if not redirigida:
        estado, salida, errores = _proceso([MUESTRA, "--csv", "/dev/stdout"])
    else:
        with open(str(tmpdir.join("salida.txt")), "wb") as f:
            estado, _, errores = _proceso([MUESTRA, "--csv", "/dev/stdout"], stdout=f)
        with open(str(tmpdir.join("salida.txt")), "rb") as f:
            salida = f.read()
    assert (estado, errores) == (0, b"")
    assert salida == _csv_de_la_muestra(tmpdir)


# ---------------------------------------------------------------------------
# Packaging


@pytest.mark.skipif(not os.path.abspath(rentabilidadMedidas.__file__).startswith(os.path.abspath(sys.prefix)),
                    reason="the module imported is a variant's build, not the one installed here")
def test_el_paquete_instalado_declara_numpy_como_requisito():
    # What pip read from setup.py when it installed the module here; the
    # environment's own NumPy meets it (require raises when it does not).
    # The distribution is the one in the environment's site-packages, where
    # pip installed it: a build in the checkout leaves another one in the
    # current folder, and the sanitizer run imports a build of its own.
    carpeta = sysconfig.get_paths()["purelib"]
    if PY3:
        import importlib.metadata
        [distribucion] = [d for d in importlib.metadata.distributions(path=[carpeta])
                          if d.metadata["Name"].lower() == "rentabilidadmedidas"]
        assert distribucion.requires == ["numpy>=1.16"]
    else:
        import pkg_resources
        [distribucion] = [d for d in pkg_resources.find_distributions(carpeta)
                          if d.project_name == "rentabilidadMedidas"]
        [requisito] = distribucion.requires()
        assert str(requisito) == "numpy>=1.16"
        assert numpy.__version__ in requisito


@pytest.mark.skipif(DEPURACION, reason="built once, on the release interpreter")
@pytest.mark.skipif(os.environ.get("RM_SANITIZADORES") == "1", reason="the sanitizer run checks the module only")
def test_la_rueda_se_importa_dentro_del_arbol_del_anfitrion(tmpdir):
    # The wheel command of the README, then its library placed in the host's
    # package tree and imported from there in a new interpreter.
    # Without build isolation, as scripts/build.sh builds: the environment's
    # own setuptools, with nothing fetched.
    # The build works in the checkout's build/ folder: a lock keeps the
    # suites of two environments that run side by side from building there
    # at the same time.
    if not os.path.isdir(os.path.join(RAIZ, "build")):
        os.makedirs(os.path.join(RAIZ, "build"))
    with open(os.path.join(RAIZ, "build", "rueda.lock"), "w") as cerrojo:
        fcntl.flock(cerrojo, fcntl.LOCK_EX)
        subprocess.check_call([sys.executable, "-m", "pip", "wheel", "-q", "--no-deps", "--disable-pip-version-check",
                               "--no-python-version-warning", "--no-build-isolation", "-w", str(tmpdir.join("dist")),
                               RAIZ])
    (rueda,) = tmpdir.join("dist").listdir()
    with zipfile.ZipFile(str(rueda)) as z:
        (metadatos,) = [n for n in z.namelist() if n.endswith(".dist-info/METADATA")]
        lineas = z.read(metadatos).splitlines()
        assert [re.sub(b"[ ()]", b"", l) for l in lineas
                if l.startswith(b"Requires-Dist:")] == [b"Requires-Dist:numpy>=1.16"]
        # pip refuses, in one line, the interpreters the module does not
        # build for: 3.0 to 3.10 (and, through the seam, 3.14 and later).
        (requiere,) = [l for l in lineas if l.startswith(b"Requires-Python:")]
        assert sorted(requiere.split(b":", 1)[1].strip().split(b",")) == sorted(
            [b">=2.7"] + [("!=3.%d.*" % k).encode("ascii") for k in range(11)])
        (biblioteca,) = [n for n in z.namelist() if n.endswith(".so")]
        assert biblioteca == "rentabilidadMedidas" + (sysconfig.get_config_var("EXT_SUFFIX") or ".so")
        paquete = tmpdir.join("arbol", "pyx", "Trama", "librerias", "interfazVum_v23415")
        paquete.ensure(dir=True)
        paquete.join(biblioteca).write(z.read(biblioteca), mode="wb")
    for carpeta in (paquete, paquete.dirpath(), paquete.dirpath().dirpath(), paquete.dirpath().dirpath().dirpath()):
        carpeta.join("__init__.py").ensure()
    codigo = ("from pyx.Trama.librerias.interfazVum_v23415 import rentabilidadMedidas as r\n"
              "print(r.__name__)\n"
              "print(r.__file__)\n"
              "print(repr(r.tir([600, 400], 150, 0.02, [10, 5], [10, 5])))\n")
    entorno = dict(os.environ, PYTHONPATH=str(tmpdir.join("arbol")))
    salida = subprocess.check_output([sys.executable, "-c", codigo], cwd=str(tmpdir), env=entorno)
    nombre, fichero, valor = salida.decode("ascii").splitlines()
    assert nombre == "pyx.Trama.librerias.interfazVum_v23415.rentabilidadMedidas"
    assert fichero == str(paquete.join(biblioteca))
    assert valor == repr(referencia.tir([600, 400], 150, 0.02, [10, 5], [10, 5]))
