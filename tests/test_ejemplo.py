# -*- coding: utf-8 -*-
"""The example host program ejemplo/tasacion.py: the reader of the file of
measures (good files, the encodings and separators of spreadsheets, each kind
of bad row or file), the command line and its failures, the main job's
command on the caller's own file, the totals it shows against the ones that
tir itself condenses, the appraisal of the sample file, the plot, and the
package: its metadata and its wheel imported inside the host's package
tree."""
import codecs
import io
import os
import struct
import subprocess
import sys
import zipfile

import numpy
import pytest

import referencia
import rentabilidadMedidas
from compat import PY3
from oraculo import DEPURACION, clave

if PY3:
    pytest.skip("the example program ejemplo/tasacion.py is a Python 2.7 host program (its byte-string command "
                "line and unicode text); it runs on .venv27", allow_module_level=True)

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUESTRA = os.path.join(RAIZ, "ejemplo", "medidas.csv")
sys.path.insert(0, os.path.join(RAIZ, "ejemplo"))
import tasacion  # noqa: E402

CABECERA = b"conjunto,medida,inversion,mantenimiento,vida,ahorro,incremento\n"
SANITIZANDO = os.environ.get("RM_SANITIZADORES") == "1"


def leer(texto):
    return tasacion.leer_medidas(io.BytesIO(texto))


def ejecutar(*argv):
    """main() of the program with its output captured: (status, stdout, stderr)."""
    salida, errores = io.BytesIO(), io.BytesIO()
    estado = tasacion.main(list(argv), salida=salida, errores=errores)
    return estado, salida.getvalue().decode("utf-8"), errores.getvalue().decode("utf-8")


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
    (b'Malo,,"12,5",10,20,150,2\n', 3, "inversion", "use a point as decimal separator"),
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
     "160 differs from the 150 given for the set in row 3"),
    (b"Malo,,1000,10,20,150,x\n", 3, "incremento", "not a number"),
    (b"Malo,,1000,10,20,150,2,7\n", 3, "column 8", "beyond the 7 columns of the header"),
    (b",,1000,10,20,150,2\n", 3, "conjunto", "empty set name"),
]


@pytest.mark.parametrize("malas, fila, campo, texto", FILAS_MALAS)
def test_una_fila_mala_se_indica_y_los_demas_conjuntos_se_tasan(malas, fila, campo, texto):
    conjuntos, errores = leer(CABECERA + BUENO + malas + OTRO)
    assert [c.nombre for c in conjuntos] == [u"Bueno", u"Otro"]
    assert [(e.fila, e.campo) for e in errores] == [(fila, campo)]
    mensaje = str(errores[0])
    assert mensaje.startswith("row %d, field '%s'" % (fila, campo))
    assert texto in mensaje
    if malas.startswith(b"Malo"):
        assert mensaje.startswith("row %d, field '%s' (set 'Malo'): " % (fila, campo))


@pytest.mark.parametrize("columna", [n for n, obligatoria in tasacion.COLUMNAS if obligatoria])
def test_una_columna_que_falta_se_indica(columna):
    cabecera = b",".join(n.encode("ascii") for n, _ in tasacion.COLUMNAS if n != columna) + b"\n"
    conjuntos, errores = leer(cabecera + b"Bueno,1000,10,20,150,2\n")
    assert conjuntos == []
    assert [(e.fila, e.campo) for e in errores] == [(1, columna)]
    assert "column missing from the header" in str(errores[0])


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


SEMICOLONS = (u"row 1: the fields are separated by semicolons (';'), as spreadsheets export CSV where the comma "
              u"is the decimal separator: separate them with commas (or tabs) and write numbers with a decimal "
              u"point")
NO_TEXTO = u"the header holds a NUL byte: this is not a text file (a spreadsheet workbook? save its sheet as CSV)"

# (what, the file, the messages after the file's name, the sets still
# appraised): files, or rows, that the program must report in one line each.
ENTRADAS_MALAS = [
    ("punto-y-coma", CABECERA.replace(b",", b";") + b"Bueno;;1000;10;20;150;2,5\n", [SEMICOLONS], []),
    ("nulo-en-una-fila", CABECERA + BUENO + b"Malo,,10\x0000,10,20,150,2\n" + OTRO,
     [u"row 3 (set 'Malo'): holds a NUL byte: the file is damaged or not plain text"], [u"Bueno", u"Otro"]),
    ("nulo-en-la-cabecera", CABECERA.replace(b"vida", b"vi\x00da") + BUENO, [u"row 1: " + NO_TEXTO], []),
    ("libro-de-hoja-de-calculo", b"PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00\xb7\x9a",
     [u"row 1: " + NO_TEXTO], []),
    ("solo-cabecera", CABECERA, [u"row 1: the header is followed by no rows: nothing to appraise"], []),
    ("cabecera-y-comentarios", b"# measures\n" + CABECERA + b"\n# none yet\n",
     [u"row 2: the header is followed by no rows: nothing to appraise"], []),
    ("vacio", b"", [u"row 1: the file is empty: no header"], []),
    ("comilla-abierta", CABECERA + BUENO + b'Malo,"Ventanas,1000,10,20,150,2\n' + OTRO,
     [u"row 3: a quoted field opened in this row is never closed"], []),
    ("utf-16-con-una-fila-mala", _en(CABECERA + BUENO + b"Malo,,1000,10,0,150,2\n" + OTRO, "utf-16-le",
                                     codecs.BOM_UTF16_LE),
     [u"row 3, field 'vida' (set 'Malo'): the useful life must be greater than 0 years, not 0"], [u"Bueno", u"Otro"]),
    ("utf-16-truncado", _en(CABECERA, "utf-16-le", codecs.BOM_UTF16_LE) + b"B",
     [u"row 2: the file looks like UTF-16 text but is not valid UTF-16 (truncated data)"], []),
]


@pytest.mark.parametrize("datos, mensajes, quedan", [e[1:] for e in ENTRADAS_MALAS],
                         ids=[e[0] for e in ENTRADAS_MALAS])
def test_una_entrada_mala_se_indica_en_una_linea(fichero, datos, mensajes, quedan):
    ruta = fichero(datos)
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
])
def test_la_tasa_se_acepta_con_o_sin_signo_de_porcentaje(tasa, mostrada):
    estado, salida, errores = ejecutar(MUESTRA, "--tasa=" + tasa)
    assert (estado, errores) == (0, u"")
    assert salida.count(u"net present value at %s " % mostrada) == 5


@pytest.mark.parametrize("tasa", ["1e6", "nan", "inf", "-inf", "-100", "-150", "20000.5", "4x", "", "%", "5,5"])
def test_una_tasa_fuera_de_sus_limites_se_niega_con_ellos(tasa):
    estado, salida, errores = ejecutar(MUESTRA, "--tasa=" + tasa)
    assert (estado, salida) == (2, u"")
    pista = u" (write decimals with a point)" if u"," in tasa else u""
    assert errores == (u"argument --tasa: '%s' is not a rate in percent per year above -100 and at most 20000%s "
                       u"(see --help)\n" % (tasa, pista))


@pytest.mark.parametrize("argv, mensaje", [
    (["--tasa"], u"argument --tasa: expected one argument"),
    (["--color=rojo"], u"unrecognized arguments: --color=rojo"),
    ([MUESTRA, MUESTRA], u"unrecognized arguments: " + MUESTRA.decode("utf-8")),
])
def test_una_orden_mala_se_indica_en_una_linea(argv, mensaje):
    assert ejecutar(*argv) == (2, u"", mensaje + u" (see --help)\n")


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
    pytest.importorskip("matplotlib")
    ruta = carpeta(tmpdir)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", ruta)
    assert (estado, salida) == (2, u"")
    assert errores.startswith(u"--grafico %s: %s" % (ruta, motivo))
    assert errores.count(u"\n") == 1 and errores.endswith(u"\n")


@pytest.mark.parametrize("fallo, mensaje", [
    (RuntimeError("sin memoria"), u"tasacion.py: unexpected failure: RuntimeError: sin memoria"),
    (ValueError(b"fall\xc3\xb3"), u"tasacion.py: unexpected failure: ValueError: fall\xf3"),
    (KeyboardInterrupt(), u"tasacion.py: interrupted"),
])
def test_un_fallo_imprevisto_es_una_linea_y_el_estado_2(monkeypatch, fallo, mensaje):
    def falla(_fichero):
        raise fallo
    monkeypatch.setattr(tasacion, "leer_medidas", falla)
    assert ejecutar(MUESTRA) == (2, u"", mensaje + u"\n")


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


MIAS = CABECERA + BUENO + OTRO


@pytest.mark.skipif(DEPURACION, reason="the main job runs on the release environment; once is enough")
@pytest.mark.skipif(SANITIZANDO, reason="the sanitizer run checks the module only")
@pytest.mark.parametrize("argv, quedan, graficos", [
    ([], [c.nombre for c in tasacion.leer_medidas(MUESTRA)[0]], None),
    (["mias.csv", "--tasa", "4%", "--grafico", "graficos"], [u"Bueno", u"Otro"], "graficos"),
    (["--grafico", "../fuera", "datos/mias.csv"], [u"Bueno", u"Otro"], "../fuera"),
])
def test_la_tarea_principal_toma_el_fichero_propio_desde_la_carpeta_del_llamador(tmpdir, argv, quedan, graficos):
    # The main job's command from a folder of the caller's, with paths
    # relative to it: the file read and the plots written are the caller's.
    llamador = tmpdir.join("llamador")
    for ruta in ("mias.csv", "datos/mias.csv"):
        llamador.join(ruta).write(MIAS, mode="wb", ensure=True)
    p = subprocess.Popen(["bash", os.path.join(RAIZ, "scripts", "appraise.sh")] + argv, cwd=str(llamador),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    salida, errores = p.communicate()
    # The set-up and the build say what they do, when they do anything.
    otras = [l for l in errores.decode("utf-8").splitlines() if not l.startswith((u"[setup]", u"[build]"))]
    assert (p.returncode, otras) == (0, [])
    salida = salida.decode("utf-8")
    assert tasados(salida) == quedan
    if graficos:
        carpeta = llamador.join(graficos)
        assert sorted(os.listdir(str(carpeta))) == ["01-bueno.png", "02-otro.png"]
        assert u"  plot: %s" % os.path.join(graficos, "01-bueno.png") in salida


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


# ---------------------------------------------------------------------------
# Plot


def _medidas_png(ruta):
    with open(ruta, "rb") as f:
        cabeza = f.read(24)
    assert cabeza[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", cabeza[16:24])


def test_el_grafico_se_escribe_por_conjunto(tmpdir):
    pytest.importorskip("matplotlib")
    carpeta = tmpdir.join("graficos")
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", str(carpeta))
    assert (estado, errores) == (0, u"")
    esperados = ["01-ventanas-pvc.png", "02-aislamiento-de-fachada-y-cubierta.png", "03-caldera-de-condensacion.png",
                 "04-solar-termica-acs.png", "05-ventanas-triple-vidrio-y-puerta.png"]
    assert sorted(os.listdir(str(carpeta))) == esperados
    for nombre in esperados:
        assert u"  plot: %s" % carpeta.join(nombre) in salida
        assert _medidas_png(str(carpeta.join(nombre))) == (800, 500)


def test_el_rango_del_grafico_contiene_la_tir_y_la_tasa():
    for conjunto in tasacion.leer_medidas(MUESTRA)[0]:
        for tasa in (0.05, 0.4):
            t = tasacion.Tasacion(conjunto, tasa)
            bajo, alto = tasacion.rango_grafico(t)
            assert bajo == 0.0 and tasa < alto <= 2.0
            if t.tir is not None:
                assert 2 * t.tir < alto


def _uno(fila):
    (conjunto,), errores = leer(CABECERA + fila)
    assert errores == []
    return conjunto


MUESTRAS = tasacion.leer_medidas(MUESTRA)[0]
PVC, TRIPLE = MUESTRAS[0], MUESTRAS[4]
ALTA = _uno(b"Alta TIR,Bombillas LED,1000,0,10,3000,0\n")  # a TIR of 300 %
POSITIVO = _uno(b"Regalo,,0,0,10,100,0\n")  # positive at every rate


@pytest.mark.parametrize("tasa", [0.05, -0.5, -0.99, 150.0, 200.0])
@pytest.mark.parametrize("conjunto", MUESTRAS + [ALTA, POSITIVO], ids=lambda c: c.nombre.encode("utf-8"))
def test_el_rango_del_grafico_llega_a_una_tir_alta_y_a_una_tasa_negativa(conjunto, tasa):
    t = tasacion.Tasacion(conjunto, tasa)
    bajo, alto = tasacion.rango_grafico(t)
    assert -1.0 < bajo <= min(0.0, tasa) and tasa <= alto <= tasacion.TASA_MAXIMA
    if t.tir is not None:
        assert 2 * t.tir < alto


# (set, rate, the verdict's headline and lines): worth it or not, with the
# TIR or the reason there is none, the reason as the table gives it.
VEREDICTOS = [
    (PVC, 0.05, u"Worth it at 5.00 %", [u"net present value 2,821.90 \u20ac",
                                         u"it pays back at up to 6.81 % a year (TIR)"]),
    (PVC, 0.12, u"Not worth it at 12.00 %", [u"net present value -4,534.48 \u20ac",
                                              u"it pays back at up to 6.81 % a year (TIR)"]),
    (TRIPLE, 0.05, u"Not worth it at any rate", [u"net present value -11,112.36 \u20ac", tasacion.SIN_TIR + u":",
                                                 u"the net present value is not positive even at",
                                                 u"0\xa0%: the savings never repay the investment"]),
    (ALTA, 0.05, u"Worth it at 5.00 %", [u"net present value 22,165.20 \u20ac",
                                         u"it pays back at up to 300.00 % a year (TIR)"]),
    (POSITIVO, 0.05, u"Worth it at 5.00 %", [u"net present value 772.17 \u20ac", tasacion.SIN_TIR + u":",
                                             u"the net present value stays positive at every", u"rate searched"]),
]


@pytest.mark.parametrize("conjunto, tasa, titular, lineas", VEREDICTOS)
def test_el_veredicto_dice_si_compensa_y_a_que_tasa(conjunto, tasa, titular, lineas):
    t = tasacion.Tasacion(conjunto, tasa)
    assert tasacion.veredicto(t) == (titular, lineas)
    if t.motivo():
        assert u" ".join(lineas[2:]).replace(u"\xa0", u" ") == t.motivo()


@pytest.mark.parametrize("conjunto, tasa", [v[:2] for v in VEREDICTOS])
def test_el_grafico_muestra_la_tir_el_veredicto_y_la_inversion_de_la_tabla(conjunto, tasa):
    pytest.importorskip("matplotlib")
    from matplotlib.text import Text
    t = tasacion.Tasacion(conjunto, tasa)
    figura = tasacion.figura_de(t)
    (ejes,) = figura.axes
    textos = [x.get_text() for x in figura.findobj(Text)]
    titular, lineas = tasacion.veredicto(t)
    assert titular in textos and all(l in textos for l in lineas)
    assert u"investment over the longest life (%s) %s" % (tasacion._anios(t.vida), tasacion._eur(t.inversionTotal)) \
        in ejes.get_title()
    assert u"at %s: %s" % (tasacion._pct(tasa), tasacion._eur(t.van)) in textos
    bajo, alto = ejes.get_xlim()
    assert bajo <= 100 * tasa < alto
    if t.tir is not None:
        assert bajo < 100 * t.tir < alto
        assert u"TIR %s" % tasacion._pct(t.tir) in textos


def test_un_grafico_que_no_se_escribe_se_indica_y_los_demas_se_escriben(monkeypatch, tmpdir):
    pytest.importorskip("matplotlib")
    escribir = tasacion.grafico

    def grafico(t, carpeta, k):
        if k == 2:
            raise IOError(28, "No space left on device")
        return escribir(t, carpeta, k)

    monkeypatch.setattr(tasacion, "grafico", grafico)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", str(tmpdir))
    assert estado == 1
    assert errores == (u"set 'Aislamiento de fachada y cubierta' (rows 8-9): the plot cannot be written: "
                       u"IOError: [Errno 28] No space left on device\n")
    assert tasados(salida) == [c.nombre for c in MUESTRAS]
    assert len(tmpdir.listdir()) == 4
    assert salida.splitlines()[-1] == u"5 sets appraised, 1 problem reported"


def test_sin_matplotlib_el_grafico_se_niega(monkeypatch, tmpdir):
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", str(tmpdir))
    assert (estado, salida) == (2, u"")
    assert u"--grafico needs matplotlib" in errores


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
    import pkg_resources
    import sysconfig
    carpeta = sysconfig.get_paths()["purelib"]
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
    subprocess.check_call([sys.executable, "-m", "pip", "wheel", "-q", "--no-deps", "--disable-pip-version-check",
                           "--no-python-version-warning", "-w", str(tmpdir.join("dist")), RAIZ])
    (rueda,) = tmpdir.join("dist").listdir()
    with zipfile.ZipFile(str(rueda)) as z:
        (metadatos,) = [n for n in z.namelist() if n.endswith(".dist-info/METADATA")]
        assert [l for l in z.read(metadatos).splitlines() if l.startswith(b"Requires-Dist:")] == [
            b"Requires-Dist: numpy (>=1.16)"]
        (biblioteca,) = [n for n in z.namelist() if n.endswith(".so")]
        assert biblioteca == "rentabilidadMedidas.so"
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
