# -*- coding: utf-8 -*-
"""The example host program ejemplo/tasacion.py: the reader of the file of
measures (good files and each kind of bad row), the totals it shows against
the ones that tir itself condenses, the appraisal of the sample file, the
plot, and the wheel of the module imported inside the host's package tree."""
import io
import os
import struct
import subprocess
import sys
import zipfile

import pytest

import referencia
import rentabilidadMedidas
from oraculo import DEPURACION, clave

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUESTRA = os.path.join(RAIZ, "ejemplo", "medidas.csv")
sys.path.insert(0, os.path.join(RAIZ, "ejemplo"))
import tasacion  # noqa: E402

CABECERA = b"conjunto,medida,inversion,mantenimiento,vida,ahorro,incremento\n"


def leer(texto):
    return tasacion.leer_medidas(io.BytesIO(texto))


def ejecutar(*argv):
    """main() of the program with its output captured: (status, stdout, stderr)."""
    salida, errores = io.BytesIO(), io.BytesIO()
    estado = tasacion.main(list(argv), salida=salida, errores=errores)
    return estado, salida.getvalue().decode("utf-8"), errores.getvalue().decode("utf-8")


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


def test_sin_matplotlib_el_grafico_se_niega(monkeypatch, tmpdir):
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", str(tmpdir))
    assert (estado, salida) == (2, u"")
    assert u"--grafico needs matplotlib" in errores


# ---------------------------------------------------------------------------
# Packaging


@pytest.mark.skipif(DEPURACION, reason="built once, on the release interpreter")
@pytest.mark.skipif(os.environ.get("RM_SANITIZADORES") == "1", reason="the sanitizer run checks the module only")
def test_la_rueda_se_importa_dentro_del_arbol_del_anfitrion(tmpdir):
    # The wheel command of the README, then its library placed in the host's
    # package tree and imported from there in a new interpreter.
    subprocess.check_call([sys.executable, "-m", "pip", "wheel", "-q", "--no-deps", "--disable-pip-version-check",
                           "-w", str(tmpdir.join("dist")), RAIZ])
    (rueda,) = tmpdir.join("dist").listdir()
    with zipfile.ZipFile(str(rueda)) as z:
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
