# -*- coding: utf-8 -*-
"""The plots of the example program (tasacion.py, ``--grafico DIR``): the
one that compares the sets, and one per set.

The comparison is always drawn; the per-set plots are drawn for the sets at
the top of the ranking (the ones the comparison shows, by default), or for
every set on request.  Past a few plots they are drawn in parallel, by a
process per CPU that the program may use, each drawing every plot of its
share on one figure, made once.  Needs matplotlib (Agg backend).  The
manual: ejemplo/README.md.
"""
import argparse
import multiprocessing
import os
import re
import signal
import textwrap
import unicodedata
import warnings

from tasacion import SIN_TIR, TASA_MAXIMA, _anios, _eur, _mensaje, _mostrar, _nativo, _pct, texto

# The comparison plot's file, beside the sets' numbered ones.
COMPARACION = "00-comparacion.png"
# The most sets it shows, highest in the ranking first; and how many sets
# have a plot of their own when --grafico-conjuntos is not given: the same.
COMPARADOS_MAX = 40
# Below this many plots a second process costs more than it saves.
PLOTS_POR_PROCESO = 12


def _nombre_fichero(puesto, nombre, ancho=2):
    """A file name for the plot of the set at ``puesto`` in the ranking: the
    place, with leading zeros to ``ancho`` digits so that the files sort in
    the ranking's order, and the name in plain lower-case letters and
    digits, as the OS's own string type."""
    plano = unicodedata.normalize("NFKD", nombre).encode("ascii", "ignore").decode("ascii").lower()
    plano = re.sub(r"[^a-z0-9]+", "-", plano).strip("-")[:60] or "conjunto"
    return _nativo(u"%0*d-%s.png" % (ancho, puesto, plano))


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


VERDE, ROJO, GRIS, AZUL = "#1e7d32", "#c0392b", "#555555", "#1f5fa8"


def _matplotlib():
    """matplotlib's Figure and its Agg canvas, without a display."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    return Figure, FigureCanvasAgg


def figura_de(tasacion):
    """The plot of one appraisal, as a matplotlib Figure: the net present
    value against the rate, the zero line, the TIR, the chosen rate, and the
    verdict in words.  Needs matplotlib (Agg backend)."""
    return Dibujo().de(tasacion)


def _ajustar(figura):
    """tight_layout, without its warning (two lines on standard error) where
    the decorations cannot all fit: the layout is then left as it was."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UserWarning)
        figura.tight_layout()


def _forma(etiqueta):
    """A tick label with its digits as zeros: labels of one shape are as
    wide (the digits of the plots' font are all of one width)."""
    return re.sub(u"[0-9]", u"0", etiqueta)


class Dibujo(object):
    """One figure of 800 x 500 pixels on which the plots of set after set
    are drawn, each on a cleared figure.  Making a figure and laying it out
    (tight_layout draws it once to measure it) cost more than drawing it:
    the layout depends only on how wide the tick labels and the title are,
    so it is measured once per shape of them and then reused."""

    def __init__(self):
        Figure, FigureCanvasAgg = _matplotlib()
        self.figura = Figure(figsize=(8, 5), dpi=100)
        FigureCanvasAgg(self.figura)
        self._disposiciones = {}

    def de(self, tasacion):
        """The figure with the plot of one appraisal (see figura_de)."""
        self.figura.clear()
        ejes = _dibujar(self.figura, tasacion)
        formatoY = ejes.yaxis.get_major_formatter()
        formatoX = ejes.xaxis.get_major_formatter()
        bajo, alto = ejes.get_ylim()
        izquierda, derecha = ejes.get_xlim()
        etiquetasY = [formatoY(y, None) for y in ejes.get_yticks() if bajo <= y <= alto]
        etiquetasX = [formatoX(x, None) for x in ejes.get_xticks() if izquierda <= x <= derecha]
        nombre = tasacion.conjunto.nombre
        clave = (max([_forma(e) for e in etiquetasY] + [u""], key=len), _forma((etiquetasX or [u""])[-1]),
                 nombre if len(nombre) > 70 else None)
        disposicion = self._disposiciones.get(clave)
        if disposicion is None:
            _ajustar(self.figura)
            p = self.figura.subplotpars
            disposicion = self._disposiciones[clave] = dict(left=p.left, right=p.right, bottom=p.bottom,
                                                             top=p.top)
        else:
            self.figura.subplots_adjust(**disposicion)
        return self.figura


def _dibujar(figura, tasacion):
    """Draws the plot of one appraisal on an empty figure; its axes."""
    import numpy
    from matplotlib.offsetbox import AnchoredOffsetbox, TextArea, VPacker
    from matplotlib.ticker import FuncFormatter

    bajo, alto = rango_grafico(tasacion)
    tasas = numpy.linspace(bajo, alto, 241)
    valores = [tasacion.vanA(float(r)) for r in tasas]

    ejes = figura.add_subplot(1, 1, 1)
    ejes.plot(100.0 * tasas, valores, color=AZUL, linewidth=2)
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
        _corto(tasacion.conjunto.nombre, 80), _anios(tasacion.vida), _eur(tasacion.inversionTotal),
        _eur(tasacion.conjunto.ahorro)), fontsize=10)
    ejes.grid(True, color="#dddddd")
    return ejes


def _corto(nombre, ancho=38):
    """A set's name for a plot's axis: cut with an ellipsis past ``ancho``."""
    return nombre if len(nombre) <= ancho else nombre[:ancho - 1].rstrip() + u"\u2026"


# The units of the comparison's axis of net present values, by the largest
# value it shows: (from, scale, unit).
UNIDADES_EJE = ((1e9, 1e9, u"billion \u20ac"), (1e6, 1e6, u"million \u20ac"), (1e4, 1e3, u"thousand \u20ac"))


def _escala(extremo):
    """The scale and unit of an axis of amounts whose largest is
    ``extremo``: euros up to 10 000, then thousands, millions, billions."""
    for desde, escala, unidad in UNIDADES_EJE:
        if extremo >= desde:
            return escala, unidad
    return 1.0, u"\u20ac"


def _cifra(x):
    """A tick's number: grouped in thousands, without a trailing .0, and
    without the -0 that a tick at zero may carry."""
    return u"{:,g}".format(x if x != 0 else 0.0)


def figura_comparacion(ordenadas, tasa):
    """The plot that compares the sets (already in ranking order), as a
    matplotlib Figure: one row per set, highest net present value on top,
    with a bar of its net present value at the rate (green when worth it,
    red when not) and a bar of its TIR beside it, against a dashed line at
    the rate (a TIR beyond the line is a set worth it).  Every bar carries
    its figure.  The height grows with the sets; past COMPARADOS_MAX sets it
    shows the highest ones and says how many there are."""
    Figure, FigureCanvasAgg = _matplotlib()
    from matplotlib.ticker import FuncFormatter, MaxNLocator

    mostradas = ordenadas[:COMPARADOS_MAX]
    n = len(mostradas)
    alto_figura = 1.9 + 0.34 * n
    figura = Figure(figsize=(11, alto_figura), dpi=100)
    FigureCanvasAgg(figura)
    ejesVan = figura.add_subplot(1, 2, 1)
    ejesTir = figura.add_subplot(1, 2, 2, sharey=ejesVan)
    posiciones = list(range(n))
    etiqueta = dict(fontsize=8, va="center")

    vanes = [float(t.van) for t in mostradas]
    colores = [VERDE if v > 0 else ROJO for v in vanes]
    ejesVan.barh(posiciones, vanes, color=colores, height=0.62)
    ejesVan.axvline(0.0, color="black", linewidth=0.9)
    extremo = max([abs(v) for v in vanes if v == v] + [1.0])
    for y, v in zip(posiciones, vanes):
        ejesVan.text(v + (0.015 if v >= 0 else -0.015) * extremo, y, _eur(v), ha="left" if v >= 0 else "right",
                     **etiqueta)
    izquierda = min([0.0] + vanes)
    derecha = max([0.0] + vanes)
    margen = 0.42 * (derecha - izquierda or 1.0)
    ejesVan.set_xlim(izquierda - (margen if izquierda < 0 else 0.0), derecha + (margen if derecha > 0 else 0.0))
    ejesVan.set_yticks(posiciones)
    ejesVan.set_yticklabels([u"%d. %s" % (k, _corto(t.conjunto.nombre)) for k, t in enumerate(mostradas, 1)],
                            fontsize=9)
    ejesVan.set_ylim(n - 0.5, -0.5)
    # At most six ticks, in thousands or millions of euros where the values
    # run that high: "100,000,000" side by side would run together.
    escala, unidad = _escala(max(abs(izquierda), abs(derecha)))
    ejesVan.set_xlabel(u"net present value at %s (%s)" % (_pct(tasa), unidad))
    ejesVan.xaxis.set_major_locator(MaxNLocator(nbins=5, steps=[1, 2, 2.5, 5, 10]))
    ejesVan.xaxis.set_major_formatter(FuncFormatter(lambda x, _pos: _cifra(x / escala)))
    ejesVan.grid(True, axis="x", color="#dddddd")
    ejesVan.set_axisbelow(True)

    tires = [100.0 * float(t.tir) if t.tir is not None else None for t in mostradas]
    conTir = sorted((x for x in tires if x is not None), reverse=True)
    # One TIR far above the others would flatten their bars: the axis then
    # ends a little past the second highest, and the bars beyond it are cut
    # there, their figure still in full with an arrow.
    alto = max(conTir[:1] + [100.0 * tasa, 1.0])
    if len(conTir) > 1 and conTir[0] > 2.5 * conTir[1]:
        alto = max(2.5 * conTir[1], 100.0 * tasa, 1.0)
    ejesTir.barh([y for y, x in zip(posiciones, tires) if x is not None],
                 [min(x, alto) for x in tires if x is not None], height=0.62, color=AZUL)
    for y, x, t in zip(posiciones, tires, mostradas):
        if x is None:
            ejesTir.text(0.01 * alto, y, t.motivo(corto=True).replace(u"none: ", u"no TIR: "), ha="left",
                         color=GRIS, style="italic", **etiqueta)
        else:
            ejesTir.text(min(x, alto) + 0.015 * alto, y, _pct(t.tir) + (u" ▸" if x > alto else u""),
                         ha="left", **etiqueta)
    ejesTir.axvline(100.0 * tasa, color=GRIS, linestyle="--", linewidth=1)
    ejesTir.set_xlim(min(0.0, 100.0 * tasa), 1.3 * alto)
    ejesTir.set_xlabel(u"TIR (%% per year); dashed: the rate, %s" % _pct(tasa))
    ejesTir.xaxis.set_major_locator(MaxNLocator(nbins=5, steps=[1, 2, 2.5, 5, 10]))
    ejesTir.xaxis.set_major_formatter(FuncFormatter(lambda x, _pos: _cifra(x)))
    ejesTir.grid(True, axis="x", color="#dddddd")
    ejesTir.set_axisbelow(True)
    for etiquetaY in ejesTir.get_yticklabels():
        etiquetaY.set_visible(False)

    titulo = u"%d set%s by net present value at %s, highest first" % (
        len(ordenadas), u"" if len(ordenadas) == 1 else u"s", _pct(tasa))
    if len(ordenadas) > n:
        titulo = u"The %d highest of %d sets by net present value at %s (all of them in the ranking)" % (
            n, len(ordenadas), _pct(tasa))
    figura.suptitle(titulo, fontsize=11)
    # The layout leaves room for the names and figures; half an inch on top
    # for the title, whatever the version of matplotlib makes of it.
    _ajustar(figura)
    figura.subplots_adjust(top=1.0 - 0.5 / alto_figura)
    return figura


def grafico(tasacion, carpeta, puesto, ancho=2, dibujo=None):
    """Writes the plot of one appraisal, the set at ``puesto`` in the
    ranking, into ``carpeta`` (on ``dibujo``'s figure when given); returns
    the file's path."""
    ruta = os.path.join(carpeta, _nombre_fichero(puesto, tasacion.conjunto.nombre, ancho))
    (dibujo or Dibujo()).de(tasacion).savefig(ruta)
    return ruta


def grafico_comparacion(ordenadas, tasa, carpeta):
    """Writes the plot that compares the sets into ``carpeta``; returns the
    file's path."""
    ruta = os.path.join(carpeta, _nativo(texto(COMPARACION)))
    figura_comparacion(ordenadas, tasa).savefig(ruta)
    return ruta




# ---------------------------------------------------------------------------
# Many plots


def cuantos(texto_):
    """The value of --grafico-conjuntos: a number of sets, 0 or more, or
    'todos' (every set, as None)."""
    limpio = texto_.strip().lower()
    if limpio in (u"todos", u"all"):
        return None
    if limpio.isdigit():
        return int(limpio)
    raise argparse.ArgumentTypeError("'%s' is not a number of sets (0 or more) or 'todos'" % texto_)


def procesadores():
    """How many CPUs this process may run on (taskset and cgroups' cpusets
    narrow it): os.sched_getaffinity on Python 3, the kernel's mask of
    allowed CPUs on 2.7, the machine's count where neither is known."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        pass
    try:
        with open("/proc/self/status") as f:
            for linea in f:
                if linea.startswith("Cpus_allowed:"):
                    return max(1, bin(int(linea.split()[1].replace(",", ""), 16)).count("1"))
    except (IOError, OSError, ValueError, IndexError):
        pass
    try:
        return multiprocessing.cpu_count()
    except NotImplementedError:
        return 1


# The figure of a process that draws plots, made by its first plot.
_DIBUJO = []


def _dibujar_uno(trabajo):
    """Writes one plot in a drawing process (or in the program's own):
    (path, None), or (None, why it failed in one line).  A failure is the
    set's alone."""
    tasacion, carpeta, puesto, ancho = trabajo
    try:
        if not _DIBUJO:
            _DIBUJO.append(Dibujo())
        return grafico(tasacion, carpeta, puesto, ancho, _DIBUJO[0]), None
    except Exception as e:  # noqa: BLE001 - reported for its set; the others still get theirs
        return None, u"%s: %s" % (type(e).__name__, _mensaje(e))


def _sin_interrupcion():
    # A drawing process leaves Ctrl-C to the program, which ends them all.
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def _en_paralelo(trabajos, procesos):
    """The results of _dibujar_uno for each job, in order, drawn by
    ``procesos`` processes (each reusing its figure), forked at once."""
    contexto = multiprocessing.get_context("fork") if hasattr(multiprocessing, "get_context") else multiprocessing
    grupo = contexto.Pool(procesos, initializer=_sin_interrupcion)

    def resultados():
        try:
            for resultado in grupo.imap(_dibujar_uno, trabajos, chunksize=4):
                yield resultado
            grupo.close()
        finally:
            grupo.terminate()
            grupo.join()
    return resultados()


def dibujar(trabajos, procesos=None):
    """The results of _dibujar_uno for each job (tasacion, carpeta, puesto,
    ancho), in order: in this process for a few, in parallel, one process
    per CPU that may be used, for more (where processes can be forked)."""
    if procesos is None:
        procesos = min(procesadores(), len(trabajos) // PLOTS_POR_PROCESO)
    if procesos < 2 or not hasattr(os, "fork"):
        return (_dibujar_uno(t) for t in trabajos)
    return _en_paralelo(trabajos, procesos)


def escribir_graficos(ordenadas, tasa, carpeta, conjuntos, escribe, avisa, progreso, cada_linea=True):
    """Writes the plots of --grafico into ``carpeta``: the one that compares
    the sets (in ranking order), then one for each of the ``conjuntos``
    highest of them (every one for None), named by their place.  Prints a
    line for each plot written (``escribe``), reports each that cannot be
    (``avisa``), and shows which is being drawn (``progreso``); returns the
    number of plots reported.  Without ``cada_linea`` (--resumen) only the
    comparison's line is printed, not the line of each set's plot."""
    problemas = 0
    elegidas = ordenadas if conjuntos is None else ordenadas[:conjuntos]
    ancho = max(2, len(u"%d" % len(ordenadas)))
    # matplotlib 2.2 caches the layout of texts by their renderer's id(): a
    # renderer made where a freed one was would be given the freed one's
    # layouts (labels misplaced, tight_layout's warnings).  So the drawing
    # processes are forked before this one draws anything, and the
    # comparison's figure stays alive while this one draws the per-set
    # plots.
    resultados = dibujar([(t, carpeta, puesto, ancho) for puesto, t in enumerate(elegidas, 1)])
    progreso.mostrar(u"plot comparing the %d sets" % len(ordenadas))
    comparacion = None
    try:
        comparacion = figura_comparacion(ordenadas, tasa)
        ruta = os.path.join(carpeta, _nativo(texto(COMPARACION)))
        comparacion.savefig(ruta)
        escribe(u"comparison plot: %s" % _mostrar(ruta))
    except Exception as e:  # noqa: BLE001 - the per-set plots still get written
        avisa(u"the comparison plot cannot be written: %s: %s" % (type(e).__name__, _mensaje(e)))
        problemas += 1
    try:
        for puesto, t in enumerate(elegidas, 1):
            progreso.mostrar(u"plot %d of %d: %s" % (puesto, len(elegidas), t.conjunto.nombre))
            ruta, fallo = next(resultados)
            if fallo is None:
                if cada_linea:
                    escribe(u"plot %d: %s" % (puesto, _mostrar(ruta)))
            else:
                avisa(u"set '%s' (%s): the plot cannot be written: %s" % (t.conjunto.nombre,
                                                                         t.conjunto.textoFilas(), fallo))
                problemas += 1
    finally:
        # Ends the drawing processes, also when the program is interrupted.
        resultados.close()
        del comparacion
    return problemas
