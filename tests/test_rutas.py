"""The double-precision routes and the direct calls between the module's own
functions against the generic route they stand in for.

The test build can switch the routes off (``_rutasRapidas(False)``); each
case runs the same calls both ways in one process and compares the
outcomes: result type and bits, or exception type and message, and the
warnings issued.
"""
import textwrap

import pytest

import variantes
from compat import PY3

COMPARAR = textwrap.dedent(r'''
    import random, sys
    import numpy
    import rentabilidadMedidas as m
    from compat import MAXINT
    from oraculo import PARAMETROS, clave, entradas
    from oraculo import desenlace_con_avisos as desenlace

    def comparar(casos, filtro="always"):
        distintos = 0
        for f, args, kwds in casos:
            m._rutasRapidas(True)
            rapido = desenlace(f, args, kwds, filtro)
            m._rutasRapidas(False)
            generico = desenlace(f, args, kwds, filtro)
            m._rutasRapidas(True)
            if rapido != generico:
                distintos += 1
                if distintos <= 5:
                    print("DISTINTO %r %r\n  rapido   %r\n  generico %r" % (f.__name__, args, rapido, generico))
        print("casos %d distintos %d" % (len(casos), distintos))

    def profundo(n, f):
        if n:
            return profundo(n - 1, f)
        return f()

    def al_limite(f, args, kwds, antes=60):
        """The outcome of the call at each of the last depths below the
        recursion limit, by either route: "ok" and the result's key, or the
        RuntimeError's message with the module's entries."""
        limite = sys.getrecursionlimit()
        resultados = {}
        for rapido in (True, False):
            m._rutasRapidas(rapido)
            fila = []
            for n in range(limite - antes, limite):
                try:
                    fila.append(("ok", clave(profundo(n, lambda: f(*args, **kwds)))))
                except RuntimeError as e:
                    fila.append((str(e), [x[1] for x in entradas(sys.exc_info())]))
            resultados[rapido] = fila
        m._rutasRapidas(True)
        return resultados
''')

NUMEROS = textwrap.dedent(r'''
    rnd = random.Random(20261222)
    especiales = [0.0, -0.0, 1.0, -1.0, 1e308, -1e308, 5e-324, float("inf"), float("-inf"), float("nan"),
                  0, 1, -1, 2, MAXINT, -MAXINT - 1, 10 ** 30, True]
    def numero():
        k = rnd.random()
        if k < 0.15:
            return rnd.choice(especiales)
        x = rnd.choice([rnd.uniform(-2, 2), rnd.uniform(-1, 1) * 10 ** rnd.randint(-8, 8), rnd.randint(-50, 50)])
        tipo = rnd.choice([float, float, int, numpy.float64, numpy.float64, numpy.float32, numpy.int64])
        try:
            return tipo(x)
        except (OverflowError, ValueError):
            return x
    def tasa():
        k = rnd.random()
        if k < 0.1:
            return rnd.choice([-1.0, -1, -0.5, -2.0, 0.0, 1e-300, float("nan"), float("inf"), -1e-17])
        x = rnd.uniform(-0.3, 3.0)
        return rnd.choice([float, numpy.float64, numpy.float64, numpy.float32])(x)
    def vida():
        return rnd.choice([0, 1, 2, 3, 10, 30, 0.5, 2.5, 40.0, -2, numpy.float64(12.0), numpy.int64(5), 200, 1500,
                           float("nan"), 10 ** 20, 2.0 ** 70])
''')


def ejecutar(codigo, opciones=()):
    rc, out, err = variantes.ejecutar("pruebas", COMPARAR + NUMEROS + textwrap.dedent(codigo), args=opciones)
    assert rc == 0, err
    assert "distintos 0" in out, out + err
    return out


def test_formula_van_igual_por_ambas_rutas():
    ejecutar(r'''
        casos = []
        for _ in range(6000):
            args = (numero(), numero(), tasa(), numero(), tasa(), vida())
            casos.append((m.formulaVan, args, {}))
        comparar(casos)
    ''')


def test_aproximacion_y_tir_iguales_por_ambas_rutas():
    ejecutar(r'''
        casos = []
        for _ in range(300):
            I = rnd.choice([rnd.uniform(0, 5000), rnd.randint(0, 5000), numpy.float64(rnd.uniform(0, 5000))])
            A = rnd.choice([rnd.uniform(0, 900), rnd.randint(0, 900), numpy.float64(rnd.uniform(0, 900))])
            g = tasa()
            C = rnd.choice([rnd.uniform(0, 50), rnd.randint(0, 50)])
            V = rnd.choice([5, 10, 20.0, 7.5, numpy.float64(10)])
            casos.append((m.funcionTirAproximacion, (I, A, g, C, V, 0.0, 3.0, 0.05), {}))
            invs = [rnd.choice([rnd.randint(100, 3000), rnd.uniform(100, 3000)]) for _ in range(rnd.randint(1, 3))]
            vidas = [rnd.choice([5, 10, 15, 20.0, 25]) for _ in invs]
            costes = [rnd.choice([rnd.randint(0, 40), rnd.uniform(0, 40)]) for _ in invs]
            casos.append((m.tir, (invs, A, g, costes, vidas), {}))
        comparar(casos)
    ''')


def test_llamada_directa_observa_lo_mismo():
    """A replaced formulaVan sees the same keywords, the recursion check stops
    both routes at the same depth, and a failure inside the module's own
    function shows the same traceback entries."""
    ejecutar(r'''
        vistos = []
        propio = m.formulaVan
        def espia(**kw):
            vistos.append(sorted(kw))
            return propio(**kw)
        casos = []
        casos.append((m.tir, ([600, 400], 150, 0.02, [10, 5], [10, 5]), {}))
        casos.append((m.tir, ([600, 400], None, 0.02, [10, 5], [10, 5]), {}))
        casos.append((m.funcionTirAproximacion, (1400.0, 150, 0.02, 15, 10), {}))
        comparar(casos)
        m.formulaVan = espia
        comparar(casos[:1])
        m.formulaVan = propio
        assert vistos and all(v == sorted(PARAMETROS["formulaVan"]) for v in vistos)

        resultados = al_limite(m.tir, ([600, 400], 150, 0.02, [10, 5], [10, 5]), {})
        assert resultados[True] == resultados[False], resultados
        assert any(f[0] != "ok" for f in resultados[True])
    ''')


# One case per route, with the generic operation it leaves out: the call of
# range (formulaVan in doubles, with an int life, a float life and a float
# life that gives no year), the comparisons (funcionTirAproximacion), the
# interpolation and the direct calls between the module's functions (tir, and
# tir on float brackets).
RUTAS = textwrap.dedent(r'''
    def tir_con_floats(*args):
        """tir on brackets and values of exact floats, so that it interpolates
        floats; the values themselves are computed at float64 rates, which
        divide without a warning."""
        pasada, van = m.funcionTirAproximacion, m.formulaVan
        def pasada_en_floats(**kw):
            return tuple(None if x is None else float(x) for x in pasada(**kw))
        def van_en_floats(**kw):
            kw["tasaRetornoInversion"] = numpy.float64(kw["tasaRetornoInversion"])
            return float(van(**kw))
        m.funcionTirAproximacion, m.formulaVan = pasada_en_floats, van_en_floats
        try:
            return m.tir(*args)
        finally:
            m.funcionTirAproximacion, m.formulaVan = pasada, van

    RUTAS = [
        (m.formulaVan, (150.0, 100.0, 0.02, 10.0, 0.25, 3), {}),
        (m.formulaVan, (150.0, 100.0, 0.02, 10.0, 0.25, 3.5), {}),
        (m.formulaVan, (150.0, 100.0, 0.02, 10.0, 0.25, 0.5), {}),
        (m.formulaVan, (150, 100, 0.02, 10, numpy.float64(0.25), 30), {}),
        (m.funcionTirAproximacion, (1400.0, 150, 0.02, 15, 10), {}),
        (m.tir, ([600, 400], 150, 0.02, [10, 5], [10, 5]), {}),
        (m.tir, ([600.0, 400.0], 150.0, 0.02, [10.0, 5.0], [10.0, 5.0]), {}),
        (tir_con_floats, ([], 150, 0.02, [100], [10]), {}),
    ]
''')


# On 3.11 the call of range checks no depth itself, but the length of the
# range is worked out with comparisons, which do: at the limit the generic
# route fails at line 31 with "maximum recursion depth exceeded in
# comparison", and so must the double route.
def test_cada_ruta_al_limite_de_recursion():
    """At every depth near the limit each route succeeds or fails exactly as
    the generic operations do, with the same message and entries."""
    ejecutar(RUTAS + textwrap.dedent(r'''
        for f, args, kwds in RUTAS:
            resultados = al_limite(f, args, kwds, antes=40)
            assert resultados[True] == resultados[False], (f.__name__, args, resultados)
            assert resultados[True][0][0] == "ok" and resultados[True][-1][0] != "ok", resultados
        print("distintos 0")
    '''))


@pytest.mark.skipif(PY3, reason="Python 3 has no -Q options: its divisions never warn as classic ones")
@pytest.mark.parametrize("opcion", ["-Qwarn", "-Qwarnall"])
@pytest.mark.parametrize("filtro", ["always", "error"])
def test_cada_ruta_con_avisos_de_division(opcion, filtro):
    """Under the interpreter's classic-division warnings, with the warnings
    shown or made errors, each route warns or fails as the generic
    operations do."""
    out = ejecutar(RUTAS + textwrap.dedent(r'''
        comparar(RUTAS, %r)
        m._rutasRapidas(False)
        print(desenlace(*(RUTAS[0] + (%r,))))
    ''' % (filtro, filtro)), opciones=[opcion])
    if opcion == "-Qwarnall":
        assert "classic float division" in out
