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
        return distintos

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
        # Each route's sweep twice, the second kept: from 3.15 the
        # interpreter's own frames meet the limit a frame sooner or later
        # while its specialisation of their calls warms up, before the
        # module is called at all.
        for rapido in (True, False, True, False):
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


def ejecutar(codigo, opciones=(), rutas=()):
    rc, out, err = variantes.ejecutar("pruebas", COMPARAR + NUMEROS + textwrap.dedent(codigo), args=opciones,
                                      rutas=rutas)
    out, err = [x.decode("utf-8") if isinstance(x, bytes) and str is not bytes else x for x in (out, err)]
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


def test_formula_van_sin_anos_en_enteros_igual_por_ambas_rutas():
    """No year summed, and ints: near each end of a C long and of the ints
    that a double holds, where a step overflows (a long on 2.7) and where a
    figure is of another kind."""
    ejecutar(r'''
        bordes = [0, 1, -1, 7, 2 ** 31, 2 ** 32 + 1, 2 ** 53, -2 ** 53, 2 ** 53 + 1, MAXINT, -MAXINT - 1,
                  3037000499, -3037000500, 10 ** 30, True, 1.5, numpy.int64(3), None, "x"]
        casos = []
        for _ in range(3000):
            vida = rnd.choice([0, -1, -2, -2 ** 52, -2 ** 53 - 1, -3037000499, 0.0, -0.5, True, numpy.int64(0), 1,
                               2, 7, -MAXINT - 1, 10 ** 30, None])
            args = (rnd.choice(bordes), rnd.choice([150, None, "s"]), rnd.choice([0, None]), rnd.choice(bordes),
                    rnd.choice([1, None]), vida)
            casos.append((m.formulaVan, args, {}))
        comparar(casos)
    ''')


def test_totales_de_tir_iguales_por_ambas_rutas():
    """tir's totals without the calls of max, zip and sum: lists of ints and
    floats of every mix, of unequal lengths, empty, with a zero life, a NaN,
    ties of the largest life, sums and products beyond a C long or beyond the
    ints a double holds, and items or sequences of other kinds."""
    ejecutar(r'''
        raros = [float("nan"), float("inf"), -float("inf"), 0, 0.0, -0.0, True, numpy.float64(10.0), numpy.int64(5), 2 ** 53 + 1, MAXINT, None,
                 "x", 10 ** 30, 1e308]
        # Lives that sum few years: a huge one makes the generic route build
        # its list of years, which takes gigabytes before it fails (and on
        # 2.7 a string is the largest life, by which an investment repeats).
        vidas_raras = [float("nan"), float("inf"), 0, 0.0, -0.0, True, numpy.float64(10.0), numpy.int64(5), None,
                       -3, 1e308]
        def item(vida=False):
            if rnd.random() < 0.1:
                return rnd.choice(vidas_raras if vida else raros)
            if vida:
                return rnd.choice([5, 10, 10.0, 7.5, 20, 15, 10])
            return rnd.choice([rnd.randint(0, 3000), rnd.uniform(0, 3000), rnd.randint(0, 40), 2 ** 52])
        def lista(n, vida=False):
            l = [item(vida) for _ in range(n)]
            return rnd.choice([l] * 8 + [tuple(l)])
        casos = []
        for _ in range(1500):
            n = rnd.choice([0, 1, 2, 3, 5])
            invs, costes, vidas = lista(n), lista(rnd.choice([n, 0, 2])), lista(rnd.choice([n, n, 1, 4]), True)
            casos.append((m.tir, (invs, rnd.choice([150, 900.0, 2297.5]), 0.02, costes, vidas), {}))
        comparar(casos)
    ''')


def test_la_vida_mas_larga_de_enteros_que_un_doble_no_guarda():
    """max compares ints exactly, also with a float: lives beyond the ints a
    double holds, which 2.7's routes take for their arithmetic, are not
    compared as doubles.  The totals reach the search through its global,
    which a stand-in here records."""
    ejecutar(r'''
        vistos = []
        def funcionTirAproximacion(**k):
            vistos.append(k)
            return None, None
        m.funcionTirAproximacion = funcionTirAproximacion
        def vistos_por(vidas):
            del vistos[:]
            m.tir([3], 20, 0.02, [1], vidas)
            return [(type(v).__name__, repr(v)) for k in vistos for v in (k["vidaUtil"], k["inversionInicial"])]
        casos = []
        for vidas in ([2 ** 53, 2 ** 53 + 1], [2 ** 53 + 1, 2 ** 53], [2.0 ** 60, 2 ** 60 + 1], [2 ** 60 + 1, 2.0 ** 60],
                      [-2 ** 53 - 1, -2 ** 53]):
            casos.append((vistos_por, (vidas,), {}))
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


# On Python 3 the public functions take a vector call; the test build's
# `_porTupla` holds each of them as the tuple and dictionary convention takes
# it.  A Python call with a ** key that is no string is refused by the
# interpreter before a vector call; a C caller's vector call passes such a
# name, and the module binds it as the dictionary the interpreter made of
# the names for the tuple convention.
@pytest.mark.skipif(not PY3, reason="Python 2.7 has no vector calls")
def test_llamada_vectorial_igual_que_por_tupla():
    """Positional, keyword and mixed sets, every binding error, keys of str
    subclasses and names that are not the interned ones, and names that only
    a C caller can pass: the vector call gives the outcome of the tuple and
    dictionary call, made by Python, through functools.partial, through
    PyObject_Call and through PyObject_Vectorcall, and fails at the same
    depths near the recursion limit."""
    ejecutar(r'''
        import functools
        import nulo
        from dobles import ClaveOpaca, Nombre, no_internado
        from oraculo import RECHAZO_DE_CLAVES

        TIPOS = [str, str, no_internado, Nombre, ClaveOpaca]
        MALAS = ["tasa", 1, b"x", None, u"a\xf1o", ""]

        def vida_corta():
            return rnd.choice([0, 1, 2, 3, 10, 0.5, 2.5, 12.0, -2, None])

        def valores(nombre):
            """Values of every kind whose calls end soon: tir and its
            passes on short lives (the binding is what is compared)."""
            if nombre == "tir":
                return [[numero(), 600], 150, 0.02, [numero(), 10], [vida_corta(), 5]]
            if nombre == "funcionTirAproximacion":
                return [numero(), numero(), tasa(), numero(), vida_corta(), 0.0, 1.0, 0.25]
            return [numero(), numero(), tasa(), numero(), tasa(), vida()]

        def conjunto():
            nombre = rnd.choice(["formulaVan"] * 3 + ["funcionTirAproximacion", "tir"])
            p = PARAMETROS[nombre]
            v = valores(nombre)
            k = rnd.randint(0, len(p) + (1 if rnd.random() < 0.05 else 0))
            args = tuple(v[:k]) + ((0,) if k > len(p) else ())
            pares = [(rnd.choice(TIPOS)(n), x) for n, x in zip(p[k:], v[k:]) if rnd.random() < 0.7]
            if rnd.random() < 0.15:
                pares.append((rnd.choice(MALAS), 0))
            if rnd.random() < 0.1 and k:
                pares.append((rnd.choice(TIPOS)(p[rnd.randint(0, min(k, len(p)) - 1)]), 0))
            if rnd.random() < 0.1 and pares:
                pares.append((pares[0][0], 7.0))  # a name twice, for a C caller
            rnd.shuffle(pares)
            return nombre, args, pares

        distintos = 0
        casos = [conjunto() for _ in range(3000)]
        for nombre, args, pares in casos:
            f, g = getattr(m, nombre), m._porTupla[nombre]
            kwds = {}
            for k, x in pares:
                kwds[k] = x
            nombres, vals = tuple(k for k, _x in pares), tuple(x for _k, x in pares)
            por_tupla = desenlace(g, args, kwds)
            obtenidos = [desenlace(nulo.llamarVector, (f, args, nombres, vals)),
                         desenlace(nulo.llamarVector, (f, args, tuple(kwds), tuple(kwds.values())))]
            if any(not isinstance(k, str) for k in kwds):
                rechazo = (("error", TypeError, RECHAZO_DE_CLAVES, []), [])
                obtenidos += [desenlace(f, args, kwds) == rechazo,
                              desenlace(nulo.llamarConDict, (f, args, kwds)) == rechazo]
                esperados = [por_tupla, por_tupla, True, True]
            else:
                obtenidos += [desenlace(f, args, kwds), desenlace(functools.partial(f, *args, **kwds)),
                              desenlace(nulo.llamarConDict, (f, args, kwds))]
                esperados = [por_tupla] * 5
            if obtenidos != esperados:
                distintos += 1
                if distintos <= 5:
                    print("DISTINTO %s %r %r\n  %r\n  %r" % (nombre, args, pares, obtenidos, esperados))
        print("casos %d distintos %d" % (len(casos), distintos))
        assert distintos == 0

        # At the recursion limit: a call the interpreter specialises, and one
        # through PyObject_Call.
        limite = sys.getrecursionlimit()
        for llamada in [lambda f: f(150.0, 100.0, 0.02, 10.0, 0.25, 3),
                        lambda f: f(*(150.0, 100.0), **{"vidaUtil": 3, "tasaRetornoInversion": 0.25})]:
            filas = []
            for f in [m.formulaVan, m._porTupla["formulaVan"]] * 2:
                fila = []
                for n in range(limite - 40, limite):
                    try:
                        fila.append(("ok", clave(profundo(n, lambda: llamada(f)))))
                    except RuntimeError as e:
                        fila.append((str(e), [x[1] for x in entradas(sys.exc_info())]))
                filas.append(fila)
            assert filas[2] == filas[3] and filas[2][0][0] == "ok" and filas[2][-1][0] != "ok", filas
    ''', rutas=[variantes.extension_prueba()])


# Ints around and beyond 2**53 under each of the four rounding modes.  The
# interpreter's float arithmetic converts an int correctly rounded whatever
# the mode, NumPy's scalar arithmetic (a float64 operand) with a plain cast
# that follows it; on 2.7 both cast.  Every int of these sets meets floats
# and float64s in each of the places where the routes convert one: the
# investment and its negation, the saving, the costs, the life, and the
# product of the costs and the life, in formulaVan, in formulaVan under
# funcionTirAproximacion and in tir's passes.
def test_enteros_grandes_en_cada_modo_de_redondeo():
    """In every rounding mode each route gives the generic operations' bits
    and type for ints near and beyond 2**53, and still runs for ints that a
    double holds exactly."""
    out = ejecutar(r'''
        import ctypes
        fesetround = ctypes.CDLL("libm.so.6").fesetround
        MODOS = [("al mas cercano", 0), ("hacia abajo", 0x400), ("hacia arriba", 0x800), ("hacia cero", 0xc00)]
        cerca = [2 ** 53 + k for k in (-1, 0, 1, 2, 3, 5)] + [-(2 ** 53) - k for k in (0, 1, 3)]
        lejos = [2 ** 62 + 2 ** 9 + 1, -(2 ** 62) - 2 ** 10 - 3, MAXINT, -MAXINT - 1, MAXINT + 2, 2 ** 64 + 1]
        f64 = numpy.float64
        casos = []
        for n in cerca + lejos:
            for r in (0.05, f64(0.05)):
                for g in (0.02, f64(0.02)):
                    casos += [(m.formulaVan, args, {}) for args in [
                        (n, 100.0, 0.0, 0.0, r, 0.5),
                        (n, 100.0, g, 10.0, r, 3),
                        (n, 100, g, 10, r, 3),
                        (150.0, n, g, 10.0, r, 3),
                        (150.0, 100.0, g, n, r, 3),
                        (150.0, 100.0, g, n, r, 2.5),
                        (150.0, 100.0, g, n // 7, r, 7),
                        (150.0, 100.0, g, 10.0, r, n % 1000),
                        (n, 100.0, g, 10.0, f64(0.05), n % 3 + 2),
                    ]]
                casos.append((m.funcionTirAproximacion, (n, 100, r, n // 30, 30, 0.0, 0.3, 0.1), {}))
            for I, A, C, V in [([n], n // 4, [n // 100], [10]), ([600.0], f64(n // 4), [n // 100], [10]),
                               ([600, 400], 150, [n // 40, 3], [40, 20]), ([n, 400], n // 3, [7], [8, 4])]:
                casos.append((m.tir, (I, A, 0.02, C, V), {}))

        def enteros(args):
            for x in args:
                for y in (x if isinstance(x, list) else [x]):
                    if type(y) is int:
                        yield y
        exactos = [c for c in casos if all(abs(x) <= 2 ** 53 for x in enteros(c[1]))]
        total = 0
        for nombre, modo in MODOS:
            fesetround(modo)
            try:
                print(nombre)
                total += comparar(casos)
            finally:
                fesetround(0)
        creadas = {}
        for rapido in (True, False):
            m._rutasRapidas(rapido)
            m._fallarEn(0)
            for f, args, kwds in exactos:
                try:
                    f(*args)
                except Exception:
                    pass
            creadas[rapido] = m._fallarEn(0)
        m._rutasRapidas(True)
        print("objetos con rutas %d sin ellas %d" % (creadas[True], creadas[False]))
        assert creadas[True] < creadas[False] // 4, creadas
        print("distintos %d" % total)
    ''')
    assert out.count("distintos 0") == 5, out


# One case per route, with the generic operation it leaves out: the call of
# range (formulaVan in doubles, with an int life, a float life and a float
# life that gives no year), the comparisons (funcionTirAproximacion), the
# interpolation and the direct calls between the module's functions (tir, and
# tir on float brackets), and tir's passes in doubles (tir on floats, on a
# float64 saving, on a set whose second pass is redone).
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
        (m.formulaVan, (150, 100, 0, 10, 1, 0), {}),
        (m.formulaVan, (150, 100, 0.02, 10, numpy.float64(0.25), 30), {}),
        (m.funcionTirAproximacion, (1400.0, 150, 0.02, 15, 10), {}),
        (m.tir, ([600, 400], 150, 0.02, [10, 5], [10, 5]), {}),
        (m.tir, ([600.0, 400.0], 150.0, 0.02, [10.0, 5.0], [10.0, 5.0]), {}),
        (tir_con_floats, ([], 150, 0.02, [100], [10]), {}),
        (m.tir, ([1000.0, 250.0], numpy.float64(420.0), 0.01, [12.5, 3.0], [20, 8]), {}),
        (m.tir, ([5223.25, 4826.43], 2297.0768372747175, 0.0436, [64.29, 9.55], [28, 17]), {}),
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


# The same at the limit of the recursion checks themselves: each call made
# with exactly k nested checks left to pass (nulo.conNivelesLibres), as from
# a deep C caller.  From 3.12 those checks count against a C limit of their
# own, which sys.setrecursionlimit does not move and Python frames do not
# reach; on 2.7 and 3.11 it is the one limit.  Each route fails where the
# generic operations' own checks fail, and nowhere else.  From 3.14 a check
# fails where the C stack comes within the interpreter's margin of its end,
# and a level is a frame of 256 bytes (nulo): a route that leaves calls out
# runs its checks on less stack than the generic calls do, so the two may
# differ in the last levels before the stack is enough for both: where the
# call first succeeds (one level apart at most) and where it fails (tir's
# passes at line 98 or in formulaVan's comparison at line 52).  Measured on
# 3.14 and 3.15, release and debug: within four levels (1 kB) below the
# later first success; six are allowed, and only there.
VENTANA_DE_PILA = 6


def test_cada_ruta_sin_niveles_de_recursion():
    ejecutar(RUTAS + textwrap.dedent(r'''
        import nulo
        from dobles import PILA_DESBORDADA, sin_cifra_de_pila

        # Levels of 256 bytes from 3.14: tir's passes take some 4 kB.
        def sin_niveles(f, args, kwds, hasta=48 if PILA_DESBORDADA else 16):
            resultados = {}
            for rapido in (True, False):
                m._rutasRapidas(rapido)
                fila = []
                for k in range(hasta):
                    r = nulo.conNivelesLibres(k, f, args, kwds)
                    if r[0] == "resultado":
                        fila.append(("ok", clave(r[1])))
                    else:
                        fila.append((r[0], sin_cifra_de_pila(str(r[2])), [x[1] for x in entradas(r[1:])]))
                resultados[rapido] = fila
            m._rutasRapidas(True)
            return resultados

        def primera_ok(fila):
            return [d[0] for d in fila].index("ok")

        fallan = 0
        for f, args, kwds in RUTAS:
            resultados = sin_niveles(f, args, kwds)
            rapida, generica = resultados[True], resultados[False]
            assert rapida[-1][0] == "ok", resultados
            if PILA_DESBORDADA:
                # The same outside the window of levels where the stack is
                # enough for one of the two only.
                desde = min(primera_ok(rapida), primera_ok(generica))
                hasta = max(primera_ok(rapida), primera_ok(generica))
                assert hasta - desde <= %d, (f.__name__, args, resultados)
                desde = max(0, hasta - %d)
                assert rapida[:desde] + rapida[hasta:] == generica[:desde] + generica[hasta:], (
                    f.__name__, args, resultados)
            else:
                assert rapida == generica, (f.__name__, args, resultados)
            fallan += rapida[0][0] != "ok"
        assert fallan, "no call met the limit"
        print("distintos 0")
    ''' % (VENTANA_DE_PILA, VENTANA_DE_PILA)), rutas=[variantes.extension_prueba()])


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


# Sets of measures for tir's passes in doubles: realistic ones, ones whose
# TIR is exactly a rate of the first or the second pass (the narrowing pass
# then starts on the sign change, where values are negative only by rounding,
# and is often redone), and figures of every kind the route takes or leaves.
CONJUNTOS_TIR = textwrap.dedent(r"""
    import referencia

    def medidas(k=(1, 6), vidas=(5, 40)):
        n = rnd.randint(*k)
        return ([round(rnd.uniform(100, 10000), 2) for _ in range(n)], round(rnd.uniform(0, 0.08), 4),
                [round(rnd.uniform(0, 100), 2) for _ in range(n)], [rnd.randint(*vidas) for _ in range(n)])

    def con_tir(tasa, k=(1, 6), vidas=(5, 40)):
        # The saving that makes the net present value zero at `tasa`.
        inversiones, energia, costes, vidasUtiles = medidas(k, vidas)
        vida = max(vidasUtiles)
        inversion = sum(i * vida / float(v) for i, v in zip(inversiones, vidasUtiles))
        descontado = sum((1 + energia) ** i / (1 + tasa) ** i for i in range(1, vida + 1))
        return [inversiones, (inversion + sum(costes) * vida) / descontado, energia, costes, vidasUtiles]

    primera = numpy.arange(0.0, 200.0, 0.1)
    conjuntos = [con_tir(rnd.uniform(0.0, 0.4)) for _ in range(300)]
    conjuntos += [con_tir(float(primera[k]), (1, 4), (1, 30)) for k in range(1, 61) for _ in range(3)]
    for _ in range(150):
        k = rnd.randint(0, 40)
        segunda = numpy.arange(primera[k], primera[k + 1], 0.01)
        conjuntos.append(con_tir(float(rnd.choice(segunda)), (1, 4), (1, 30)))
    # The same sets with figures of other kinds, each in a tenth of them.
    variantes = [
        lambda c: c[:1] + [numpy.float64(c[1])] + c[2:],
        lambda c: c[:2] + [numpy.float64(c[2])] + c[3:],
        lambda c: c[:1] + [int(c[1])] + c[2:],
        lambda c: c[:2] + [0] + c[3:],
        lambda c: c[:4] + [[v + 0.5 for v in c[4]]],
        lambda c: c[:4] + [numpy.array(c[4])],
        lambda c: [tuple(c[0])] + c[1:3] + [numpy.array(c[3])] + c[4:],
        lambda c: c[:1] + [-c[1]] + c[2:],
        lambda c: c[:1] + [c[1] * 1e6] + c[2:],
    ]
    conjuntos += [rnd.choice(variantes)(list(c)) for c in conjuntos[::3]]
    conjuntos += [
        [[600, 400], 150, 0.02, [10, 5], [10, 5]],
        [[600, 400], None, 0.02, [10, 5], [10, 5]],
        [[600, 400], "150", 0.02, [10, 5], [10, 5]],
        [[600.0], 150.0, -1.0, [10.0], [10]],
        [[600.0], 150.0, float("nan"), [10.0], [10]],
        [[600.0], 1e308, 0.02, [10.0], [10]],
        [[600.0], 150.0, 0.02, [10.0], [0]],
        [[600.0], 150.0, 0.02, [10.0], [250]],
        [[600.0], 150.0, 0.02, [10.0], [0.5]],
        [[600], 150, 0.02, [10], [0.5]],
        [[], 150.0, 0.02, [], [10]],
        [[100.0], 10.0, 0.0, [0.0], [10]],
        [[float("nan")], 150.0, 0.02, [10.0], [10]],
        [[10 ** 30], 150.0, 0.02, [10.0], [10]],
        [[600.0], 150.0, 0.02, [10.0], []],
    ]

    pasadas = []  # the brackets of the reference's passes in its last tir
    propia = referencia.funcionTirAproximacion
    def contada(**kw):
        pasadas.append(propia(**kw))
        return pasadas[-1]
    referencia.funcionTirAproximacion = contada

    def creaciones(args, rapido):
        m._rutasRapidas(rapido)
        m._fallarEn(0)
        try:
            m.tir(*args)
        except Exception:
            pass
        m._rutasRapidas(True)
        return m._fallarEn(0)
""")


def test_pasadas_de_tir_en_dobles_iguales_por_ambas_rutas():
    """tir's passes in doubles give the generic passes' value bits and type,
    None, exception and entries on sets of every kind, those whose passes
    are redone and those whose TIR is the previous bracket's end included;
    and they run on most of them (far fewer objects made)."""
    ejecutar(CONJUNTOS_TIR + textwrap.dedent(r"""
        comparar([(m.tir, tuple(c), {}) for c in conjuntos])
        rehechas = extremos = enDobles = 0
        for c in conjuntos:
            del pasadas[:]
            try:
                tasa = referencia.tir(*c)
            except Exception:
                tasa = None
            rehechas += len(pasadas) > 3
            extremos += tasa is not None and pasadas[-1] == (None, None)
            enDobles += creaciones(c, True) < creaciones(c, False) // 4
        print("rehechas %d extremos %d en dobles %d de %d" % (rehechas, extremos, enDobles, len(conjuntos)))
        assert rehechas >= 30 and extremos >= 30 and enDobles >= 0.8 * len(conjuntos), (rehechas, extremos)
    """))


def test_pasadas_de_tir_con_nombres_cambiados_o_avisos_como_errores():
    """With NumPy's warnings made errors, and with `numpy`, `numpy.arange`,
    `formulaVan` or `funcionTirAproximacion` rebound to stand-ins that
    record their calls, both routes give the same outcomes and the stand-ins
    see the same calls."""
    ejecutar(CONJUNTOS_TIR + textwrap.dedent(r"""
        import types
        casos = [(m.tir, tuple(c), {}) for c in conjuntos[::10] + conjuntos[-15:]]
        comparar(casos, "error")

        llamadas = []
        def registrar(nombre, f):
            def registrada(*args, **kw):
                llamadas.append((nombre, [clave(a) for a in args], sorted((k, clave(v)) for k, v in kw.items())))
                return f(*args, **kw)
            return registrada
        otroNumpy = types.ModuleType("numpy")
        otroNumpy.arange = numpy.arange
        arange = numpy.arange
        cambios = [
            (m, "numpy", otroNumpy),
            (numpy, "arange", registrar("arange", arange)),
            (m, "formulaVan", registrar("formulaVan", m.formulaVan)),
            (m, "funcionTirAproximacion", registrar("funcionTirAproximacion", m.funcionTirAproximacion)),
        ]
        for donde, nombre, nuevo in cambios:
            antes = getattr(donde, nombre)
            setattr(donde, nombre, nuevo)
            try:
                vistas = []
                for rapido in (True, False):
                    m._rutasRapidas(rapido)
                    del llamadas[:]
                    salidas = [desenlace(f, args, kwds) for f, args, kwds in casos[:12]]
                    vistas.append((salidas, list(llamadas)))
                m._rutasRapidas(True)
                assert vistas[0] == vistas[1], nombre
                assert nombre == "numpy" or vistas[0][1], nombre
            finally:
                setattr(donde, nombre, antes)
    """))
