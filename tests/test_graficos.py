# -*- coding: utf-8 -*-
"""The plots of the example program (ejemplo/graficos.py): the plot of a
set (its range of rates, its verdict, what it shows), the plot that compares
the sets with few and many of them and with one net present value far
above the others, --grafico and --grafico-conjuntos, the plots drawn in
parallel, a plot that cannot be written, and the progress on a terminal."""
import io
import os
import struct
import subprocess
import sys
import warnings

import pytest

from compat import PY3, cargar_fuente, segun
# The example's helpers, and its fixture ``fichero``, which pytest finds here.
from test_ejemplo import (CABECERA, MIAS, MUESTRA, RAIZ, _conjunto, _t, con_matplotlib, ejecutar,  # noqa: F401
                          fichero, leer, tasacion, tasados)

import graficos  # beside tasacion, on the path that test_ejemplo gives


def _medidas_png(ruta):
    with open(ruta, "rb") as f:
        cabeza = f.read(24)
    assert cabeza[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", cabeza[16:24])


# A folder's name as the command line gives it: bytes in UTF-8 on 2.7.
GRAFICOS = u"gr\xe1ficos \u20ac"
GRAFICOS_NATIVO = GRAFICOS if PY3 else GRAFICOS.encode("utf-8")


@pytest.mark.parametrize("nombre", ["graficos", GRAFICOS_NATIVO], ids=["ascii", "no-ascii"])
def test_el_grafico_se_escribe_por_conjunto_y_el_que_los_compara(tmpdir, nombre):
    con_matplotlib()
    carpeta = os.path.join(str(tmpdir), nombre)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", carpeta)
    assert (estado, errores) == (0, u"")
    # Named and listed by their place in the ranking, after it.
    esperados = ["01-aislamiento-de-fachada-y-cubierta.png", "02-caldera-de-condensacion.png", "03-ventanas-pvc.png",
                 "04-solar-termica-acs.png", "05-ventanas-triple-vidrio-y-puerta.png"]
    assert sorted(os.listdir(carpeta)) == ["00-comparacion.png"] + esperados
    lineas = [u"comparison plot: %s" % _t(os.path.join(carpeta, "00-comparacion.png"))] + [
        u"plot %d: %s" % (k, _t(os.path.join(carpeta, f))) for k, f in enumerate(esperados, 1)]
    sin = ejecutar(MUESTRA)[1].splitlines()
    assert salida.splitlines() == sin[:-1] + lineas + sin[-1:]
    for fichero in esperados:
        assert _medidas_png(os.path.join(carpeta, fichero)) == (800, 500)
    assert _medidas_png(os.path.join(carpeta, "00-comparacion.png")) == (1100, 360)


def test_el_rango_del_grafico_contiene_la_tir_y_la_tasa():
    for conjunto in tasacion.leer_medidas(MUESTRA)[0]:
        for tasa in (0.05, 0.4):
            t = tasacion.Tasacion(conjunto, tasa)
            bajo, alto = graficos.rango_grafico(t)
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
    bajo, alto = graficos.rango_grafico(t)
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
    assert graficos.veredicto(t) == (titular, lineas)
    if t.motivo():
        assert u" ".join(lineas[2:]).replace(u"\xa0", u" ") == t.motivo()


@pytest.mark.parametrize("conjunto, tasa", [v[:2] for v in VEREDICTOS])
def test_el_grafico_muestra_la_tir_el_veredicto_y_la_inversion_de_la_tabla(conjunto, tasa):
    con_matplotlib()
    from matplotlib.text import Text
    t = tasacion.Tasacion(conjunto, tasa)
    figura = graficos.figura_de(t)
    (ejes,) = figura.axes
    textos = [x.get_text() for x in figura.findobj(Text)]
    titular, lineas = graficos.veredicto(t)
    assert titular in textos and all(l in textos for l in lineas)
    assert u"investment over the longest life (%s) %s" % (tasacion._anios(t.vida), tasacion._eur(t.inversionTotal)) \
        in ejes.get_title()
    assert u"at %s: %s" % (tasacion._pct(tasa), tasacion._eur(t.van)) in textos
    bajo, alto = ejes.get_xlim()
    assert bajo <= 100 * tasa < alto
    if t.tir is not None:
        assert bajo < 100 * t.tir < alto
        assert u"TIR %s" % tasacion._pct(t.tir) in textos


def _sin_espacio_para_el_segundo(monkeypatch):
    """Makes the plot of the set in second place fail as a full disk does."""
    escribir = graficos.grafico

    def grafico(t, carpeta, puesto, *args):
        if puesto == 2:
            raise IOError(28, "No space left on device")
        return escribir(t, carpeta, puesto, *args)

    monkeypatch.setattr(graficos, "grafico", grafico)


@pytest.mark.parametrize("datos, donde, quedan", [
    (None, u"set 'Caldera de condensación' (rows 10-11)", 5),
    # A set of one row is at "row 2", not at "rows 2-2".
    (MIAS, u"set 'Bueno' (row 2)", 2),
])
def test_un_grafico_que_no_se_escribe_se_indica_y_los_demas_se_escriben(monkeypatch, tmpdir, fichero, datos, donde,
                                                                        quedan):
    con_matplotlib()
    _sin_espacio_para_el_segundo(monkeypatch)
    carpeta = tmpdir.join("graficos")
    estado, salida, errores = ejecutar(MUESTRA if datos is None else fichero(datos), "--grafico", str(carpeta))
    assert estado == 1
    assert errores == u"%s: the plot cannot be written: %s: [Errno 28] No space left on device\n" % (
        donde, segun(u"IOError", u"OSError"))
    assert len(tasados(salida)) == quedan
    # The others, and the one that compares them all.
    assert len(carpeta.listdir()) == quedan
    assert salida.splitlines()[-1] == u"%d sets appraised, 1 problem reported" % quedan


@pytest.mark.skipif(not hasattr(os, "fork"), reason="the plots are drawn in parallel by forked processes")
def test_los_graficos_en_paralelo_son_los_de_uno_en_uno_en_su_orden(monkeypatch, tmpdir):
    # Each process draws its share on one figure, the results come back in
    # the jobs' order, and a failure is its set's alone (the processes are
    # forked after the fault is put in).
    con_matplotlib()
    _sin_espacio_para_el_segundo(monkeypatch)
    ordenadas = tasacion.clasificacion([tasacion.Tasacion(c, 0.05) for c in _conjuntos(20)])
    resultados = {}
    for procesos in (1, 3):
        carpeta = tmpdir.mkdir("en-%d" % procesos)
        trabajos = [(t, str(carpeta), k, 3) for k, t in enumerate(ordenadas, 1)]
        resultados[procesos] = [(ruta and os.path.basename(ruta), fallo)
                                for ruta, fallo in graficos.dibujar(trabajos, procesos)]
        assert len(carpeta.listdir()) == 19
    assert resultados[3] == resultados[1]
    fallo = segun(u"IOError", u"OSError") + u": [Errno 28] No space left on device"
    assert resultados[1][1] == (None, fallo)
    escritos = resultados[1][:1] + resultados[1][2:]
    assert [f for _, f in escritos] == [None] * 19
    assert [r[:4] for r, _ in escritos] == ["%03d-" % k for k in [1] + list(range(3, 21))]


def _conjuntos(n):
    """n sets of one to three measures, from paying back at once to never."""
    conjuntos = []
    for k in range(n):
        c = _conjunto([1000.0 + 700.0 * k, 300.0][:1 + k % 2], [10.0, 0.0][:1 + k % 2], [20.0, 10.0][:1 + k % 2],
                      ahorro=40.0 + 90.0 * (3 * k % 7), incremento=0.01 * (k % 4))
        c.nombre = u"Conjunto %d con un nombre largo de los que dan las hojas de c\xe1lculo" % (k + 1)
        conjuntos.append(c)
    return conjuntos


@pytest.mark.parametrize("n", [2, 30, 45])
def test_el_grafico_que_compara_los_conjuntos_se_lee_con_pocos_y_con_muchos(tmpdir, n):
    con_matplotlib()
    from matplotlib.text import Text
    ordenadas = tasacion.clasificacion([tasacion.Tasacion(c, 0.05) for c in _conjuntos(n)])
    mostradas = ordenadas[:graficos.COMPARADOS_MAX]
    ruta = graficos.grafico_comparacion(ordenadas, 0.05, str(tmpdir))
    # A row of about a third of an inch per set shown.
    assert _medidas_png(ruta) == (1100, int(round(100 * (1.9 + 0.34 * len(mostradas)))))
    figura = graficos.figura_comparacion(ordenadas, 0.05)
    ejesVan, ejesTir = figura.axes
    nombres = [x.get_text() for x in ejesVan.get_yticklabels()]
    assert nombres == [u"%d. %s" % (k, graficos._corto(t.conjunto.nombre)) for k, t in enumerate(mostradas, 1)]
    assert all(len(x) <= 42 for x in nombres)
    textos = [x.get_text() for x in figura.findobj(Text)]
    for t in mostradas:
        assert tasacion._eur(t.van) in textos
        tir = tasacion._pct(t.tir) if t.tir is not None else t.motivo(corto=True).replace(u"none", u"no TIR")
        assert tir in u" ".join(textos)
    if n > graficos.COMPARADOS_MAX:
        assert u"The 40 highest of %d sets by net present value at 5.00 %% (all of them in the ranking)" % n in textos
    else:
        assert u"%d sets by net present value at 5.00 %%, highest first" % n in textos
    assert any(t.tir is None for t in mostradas) and any(t.van > 0 for t in mostradas)


def test_sin_matplotlib_el_grafico_se_niega(monkeypatch, tmpdir):
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    estado, salida, errores = ejecutar(MUESTRA, "--grafico", str(tmpdir))
    assert (estado, salida) == (2, u"")
    assert u"--grafico needs matplotlib" in errores



class _Terminal(io.BytesIO):
    def isatty(self):
        return True


def test_el_progreso_se_ve_solo_en_un_terminal(tmpdir):
    con_matplotlib()
    salida, terminal = io.BytesIO(), _Terminal()
    assert tasacion.main([MUESTRA, "--grafico", str(tmpdir)], salida=salida, errores=terminal) == 0
    progreso = terminal.getvalue().decode("utf-8")
    nombres = [t.conjunto.nombre for t in tasacion.clasificacion([tasacion.Tasacion(c, 0.05) for c in MUESTRAS])]
    assert progreso == u"\r\x1b[Kplot comparing the 5 sets\r\x1b[K" + u"".join(
        u"\r\x1b[Kplot %d of 5: %s\r\x1b[K" % (k, n) for k, n in enumerate(nombres, 1))
    # Not a terminal: no progress at all (and the same tables).
    assert ejecutar(MUESTRA, "--grafico", str(tmpdir)) == (0, salida.getvalue().decode("utf-8"), u"")


# ---------------------------------------------------------------------------
# Many sets


def _fichero_de(conjuntos):
    """A file of measures of sets made by _conjunto: a row per measure, the
    set-wide figures on the first."""
    filas = []
    for c in conjuntos:
        for k, m in enumerate(c.medidas):
            del_conjunto = (u"%r,%r" % (c.ahorro, 100 * c.incremento)) if k == 0 else u","
            filas.append(u"%s,,%r,%r,%r,%s\n" % (c.nombre, m.inversion, m.mantenimiento, m.vida, del_conjunto))
    return CABECERA + u"".join(filas).encode("utf-8")


@pytest.mark.parametrize("valor, escritos", [
    ("0", 0), ("3", 3), ("todos", 45), ("TODOS", 45), (None, 40), ("100", 45),
])
def test_los_graficos_por_conjunto_son_los_de_los_primeros_que_se_piden(tmpdir, fichero, valor, escritos):
    # The comparison always; per set, the highest in the ranking, as many as
    # asked (by default the 40 that the comparison shows), named by place
    # with as many digits as the number of sets needs.
    con_matplotlib()
    conjuntos = _conjuntos(45)
    carpeta = tmpdir.join("graficos")
    entrada = fichero(_fichero_de(conjuntos))
    argv = [entrada, "--grafico", str(carpeta)]
    estado, salida, errores = ejecutar(*(argv + (["--grafico-conjuntos", valor] if valor else [])))
    assert (estado, errores) == (0, u"")
    ordenadas = tasacion.clasificacion([tasacion.Tasacion(c, 0.05) for c in tasacion.leer_medidas(entrada)[0]])
    esperados = [graficos._nombre_fichero(k, t.conjunto.nombre) for k, t in enumerate(ordenadas[:escritos], 1)]
    assert sorted(carpeta.listdir(), key=str) == [carpeta.join("00-comparacion.png")] + [carpeta.join(f)
                                                                                          for f in esperados]
    assert [l for l in salida.splitlines() if l.startswith(u"plot ")] == [
        u"plot %d: %s" % (k, _t(str(carpeta.join(f)))) for k, f in enumerate(esperados, 1)]


@pytest.mark.parametrize("valor", ["-1", "x", "2.5", ""])
def test_un_numero_de_graficos_malo_se_niega(valor):
    estado, salida, errores = ejecutar(MUESTRA, "--grafico-conjuntos", valor)
    assert (estado, salida) == (2, u"")
    assert len(errores.splitlines()) == 1
    assert u"argument --grafico-conjuntos: '%s' is not a number of sets (0 or more) or 'todos'" % valor in errores


def test_un_numero_de_graficos_sin_grafico_se_niega():
    # Without --grafico there are no plots to count: a refusal, not a run
    # that silently draws nothing.
    assert ejecutar(MUESTRA, "--grafico-conjuntos", "todos") == (
        2, u"", u"tasacion.py: error: --grafico-conjuntos goes with --grafico: give the folder of the plots too\n")


def _solapadas(etiquetas):
    """The pairs of neighbouring tick labels whose boxes overlap (the
    labels shown, in order)."""
    cajas = [e.get_window_extent() for e in etiquetas if e.get_visible() and e.get_text()]
    return [(a, b) for a, b in zip(cajas, cajas[1:]) if a.x1 > b.x0]


@pytest.mark.parametrize("vanes, unidad", [
    # One net present value a thousand times the others': the axis in
    # millions, not "100,000,000200,000,000".
    ([2.5e8, 3e5, 2e5, 1e5], u"million \u20ac"),
    ([-4e9, 1e6, 2e6], u"billion \u20ac"),
    ([18973.7, 3742.5, -11112.4], u"thousand \u20ac"),
    ([950.0, 120.0, -40.0], u"\u20ac"),
])
def test_las_cifras_del_eje_de_la_comparacion_no_se_juntan(vanes, unidad):
    con_matplotlib()
    conjuntos = []
    for k, van in enumerate(vanes):
        c = _conjunto([1000.0], [0.0], [20.0])
        c.nombre = u"Conjunto %d" % k
        conjuntos.append(c)
    tasaciones = [tasacion.Tasacion(c, 0.05) for c in conjuntos]
    for t, van in zip(tasaciones, vanes):
        t.van = van
    figura = graficos.figura_comparacion(tasacion.clasificacion(tasaciones), 0.05)
    figura.canvas.draw()
    ejesVan, ejesTir = figura.axes
    assert ejesVan.get_xlabel() == u"net present value at 5.00 %% (%s)" % unidad
    for ejes in (ejesVan, ejesTir):
        etiquetas = [e for e in ejes.get_xticklabels() if e.get_text()]
        assert 3 <= len(etiquetas) <= 7
        assert _solapadas(ejes.get_xticklabels()) == []
        assert all(len(e.get_text()) <= 6 for e in etiquetas)


def masivas(n):
    """The file of n sets that bench/medidas_masivas.py writes, as bytes."""
    generador = cargar_fuente("medidas_masivas", os.path.join(RAIZ, "bench", "medidas_masivas.py"))
    return u"".join(u",".join(fila) + u"\n" for fila in generador.filas(n)).encode("utf-8")


def test_ningun_aviso_de_matplotlib_llega_a_la_salida_de_errores(tmpdir, fichero):
    # The plots of the highest of many sets, a few of them a hundred times
    # the others, drawn in parallel, one of them with a name too long for a
    # title (tight_layout cannot fit it, and warns in two lines): not one
    # warning, in this process or in the drawing ones.
    con_matplotlib()
    largo = (u"Un nombre muy largo " * 12).encode("utf-8")
    entrada = fichero(masivas(5000).replace(u"Ventanas 7 \u2013 edificio 118".encode("utf-8"), largo))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        estado, salida, errores = ejecutar(entrada, "--grafico", str(tmpdir))
    assert (estado, errores) == (0, u"")
    nombre = graficos._nombre_fichero(7, largo.decode("utf-8"), 4)
    assert u"\nplot 7: %s\n" % _t(os.path.join(str(tmpdir), nombre)) in salida


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="taskset is Linux's")
def test_los_procesadores_son_los_que_deja_taskset():
    programa = "import sys; sys.path[:0] = %r; import graficos; print(graficos.procesadores())" % [
        os.path.dirname(os.path.abspath(tasacion.__file__)), os.path.dirname(os.path.abspath(__file__))]
    try:
        salida = subprocess.check_output(["taskset", "-c", "0", sys.executable, "-c", programa])
    except OSError:
        pytest.skip("no taskset")
    assert salida.strip() == b"1"
