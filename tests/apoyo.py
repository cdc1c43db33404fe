"""Shared helpers of the test suite: the module's traceback entries, the
reference-count check of the debug interpreter, and float comparison by bits."""
import gc
import sys
import traceback

MODULO = "pyx.Trama.librerias.interfazVum_v23415.rentabilidadMedidas"
ARCHIVO = "Trama\\librerias\\interfazVum_v23415\\rentabilidadMedidas.py"
DEPURACION = hasattr(sys, "gettotalrefcount")


def entradas(tb):
    """The module's own traceback entries of ``tb`` (a traceback, an
    ``ExceptionInfo`` or ``sys.exc_info()``), innermost last, as (function
    name, line); every entry of the module must name its source file."""
    if hasattr(tb, "tb"):
        tb = tb.tb
    elif isinstance(tb, tuple):
        tb = tb[2]
    salida = []
    for archivo, linea, nombre, _texto in traceback.extract_tb(tb):
        if nombre.startswith(MODULO) or nombre.startswith("init " + MODULO):
            assert archivo == ARCHIVO, archivo
            salida.append((nombre, linea))
    return salida


def fn(nombre):
    """The traceback name of one of the module's functions."""
    return MODULO + "." + nombre


def clave(x):
    """What two results must share to be the same: the type and, for floats
    (NumPy's included), the exact bits; otherwise the value."""
    if isinstance(x, float):
        return (type(x), float.hex(float(x)))
    if isinstance(x, tuple):
        return (tuple,) + tuple(clave(e) for e in x)
    try:
        import numpy
        if isinstance(x, numpy.floating):
            return (type(x), repr(x), float.hex(float(x)) if x == x else "nan")
        if isinstance(x, numpy.generic):
            return (type(x), repr(x))
    except ImportError:
        pass
    return (type(x), x)


def resultado(llamada, *args, **kwds):
    """The outcome of a call as a comparable value: ('ok', key of the result)
    or ('error', exception type, message)."""
    try:
        return ("ok", clave(llamada(*args, **kwds)))
    except Exception as e:  # noqa: BLE001 - every failure is part of the outcome
        return ("error", type(e), str(e))


def sin_fugas(llamada, rondas=4, veces=25):
    """On the debug interpreter, calls ``llamada`` (failures included) in
    rounds and fails when the interpreter's total reference count grows by
    a reference per call or more; elsewhere calls it once."""
    if not DEPURACION:
        try:
            llamada()
        except Exception:  # noqa: BLE001
            pass
        sys.exc_clear()
        return

    def ronda():
        for _ in range(veces):
            try:
                llamada()
            except Exception:  # noqa: BLE001
                pass
        sys.exc_clear()
        gc.collect()

    ronda()
    deltas = [0] * rondas
    for k in range(rondas):
        antes = sys.gettotalrefcount()
        ronda()
        deltas[k] = sys.gettotalrefcount() - antes
    assert sum(deltas[1:]) < veces, "references grow over repeated calls: %r" % (deltas,)
