# -*- coding: utf-8 -*-
"""Pure-Python reference of the three functions of rentabilidadMedidas.

Each statement follows the module's own operation order, operand for operand,
so that results can be compared with the module bit for bit.  No
``from __future__ import division``: ``/`` is classic division here on 2.7,
as in the module.  Python 3 has no classic division: there the divisions
whose two operands can both be integers go through ``dividir``
(tests/compat.py), which floors them as the module does.  On 2.7 they stay
the operator itself: a call would release its operands in another order.
The years and the pairs are lists before their loops, as Python 2's range
and zip give them and as the module makes them on 3.  The functions reach one
another through this file's globals, looked up at each call, as the module's
do through its own.

A trailing comment ``# linea N`` on a statement names the module's source
line of the same statement, the line that the module's traceback entry gives
when that statement fails; on a function's signature, the line of its
binding failures.  tests/oraculo.py reads these tags to translate the
reference's frames into the module's entries.
"""
import numpy

from compat import PY3, dividir, suma


def formulaVan(inversionInicial=0.0, ahorroEconomicoAnual=0.0, tasaIncrementoPrecioEnergia=0.0,
               costesMantenimientoAnual=0.0, tasaRetornoInversion=0.0, vidaUtil=0.0):  # linea 10
    ahorrosFuturos = 0
    for i in list(range(1, int(vidaUtil + 1))):  # linea 31
        if PY3:
            ahorrosFuturos += dividir(ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia) ** i,  # linea 32
                                      (1 + tasaRetornoInversion) ** i)
        else:
            ahorrosFuturos += (ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia) ** i  # linea 32
                               / (1 + tasaRetornoInversion) ** i)
    valor_actual_neto = -inversionInicial + ahorrosFuturos - costesMantenimientoAnual * vidaUtil  # linea 34
    return valor_actual_neto


_NINGUNO = (None, None)


def funcionTirAproximacion(inversionInicial=0.0, ahorroEconomicoAnual=0.0, tasaIncrementoPrecioEnergia=0.0,
                           costesMantenimientoAnual=0.0, vidaUtil=0.0, tasaInicial=0.0, tasaFinal=1.0,
                           step=0.1):  # linea 38
    tasaA = tasaInicial
    for tasa in numpy.arange(tasaInicial, tasaFinal, step):  # linea 52
        van = formulaVan(inversionInicial=inversionInicial, ahorroEconomicoAnual=ahorroEconomicoAnual,
                         tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                         costesMantenimientoAnual=costesMantenimientoAnual, tasaRetornoInversion=tasa,
                         vidaUtil=vidaUtil)  # linea 53
        if van > 0.0:  # linea 60
            tasaA = tasa
        if van < 0.0:  # linea 63
            tasaB = tasa
            return (tasaA, tasaB)  # linea 65
    return _NINGUNO


def _pasada(inversionTotal, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costesMantenimientoAnual,
            vidaMasLongeva, tasaInicial, tasaFinal, step):
    return funcionTirAproximacion(inversionInicial=inversionTotal, ahorroEconomicoAnual=ahorroEconomicoAnual,
                                  tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                                  costesMantenimientoAnual=costesMantenimientoAnual, vidaUtil=vidaMasLongeva,
                                  tasaInicial=tasaInicial, tasaFinal=tasaFinal, step=step)


def tir(arrayInversionInicial=[], ahorroEconomicoAnual=0.0, tasaIncrementoPrecioEnergia=0.0,
        arrayCostesMantenimientoAnual=[], arrayVidaUtil=[]):  # linea 77
    vidaMasLongeva = max(arrayVidaUtil)  # linea 90
    inversionTotal = 0
    for i, v in list(zip(arrayInversionInicial, arrayVidaUtil)):  # linea 92
        # float(v) is a float: a true division on every interpreter.
        inversionTotal += i * vidaMasLongeva / float(v)  # linea 93
    costesMantenimientoAnual = suma(arrayCostesMantenimientoAnual)  # linea 96
    totales = (inversionTotal, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costesMantenimientoAnual,
               vidaMasLongeva)
    tasaA1, tasaB1 = _pasada(*(totales + (0.0, 200.0, 0.1)))  # linea 98
    if not (tasaA1 != None and tasaB1 != None):  # linea 107  # noqa: E711
        return None
    # A narrowing pass that finds no bracket although its range is not empty
    # missed a sign change between its last candidate and the previous upper
    # end: it is made once more, up to that end plus its own step.
    tasaA2, tasaB2 = _pasada(*(totales + (tasaA1, tasaB1, 0.01)))  # linea 108
    if not (tasaA2 != None and tasaB2 != None):  # linea 120  # noqa: E711
        if not tasaA1 < tasaB1:  # linea 108
            return None
        tasaA2, tasaB2 = _pasada(*(totales + (tasaA1, tasaB1 + 0.01, 0.01)))  # linea 108
        if not (tasaA2 != None and tasaB2 != None):  # linea 120  # noqa: E711
            # Negative at tasaB1 and nowhere below it: the rate is tasaB1
            # itself, within rounding.
            return tasaB1
    tasaA3, tasaB3 = _pasada(*(totales + (tasaA2, tasaB2, 0.001)))  # linea 122
    if not (tasaA3 != None and tasaB3 != None):  # linea 122  # noqa: E711
        if not tasaA2 < tasaB2:  # linea 122
            return None
        tasaA3, tasaB3 = _pasada(*(totales + (tasaA2, tasaB2 + 0.001, 0.001)))  # linea 122
        if not (tasaA3 != None and tasaB3 != None):  # linea 122  # noqa: E711
            return tasaB2
    vanA3 = formulaVan(inversionInicial=inversionTotal, ahorroEconomicoAnual=ahorroEconomicoAnual,
                       tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                       costesMantenimientoAnual=costesMantenimientoAnual, tasaRetornoInversion=tasaA3,
                       vidaUtil=vidaMasLongeva)  # linea 131
    vanB3 = formulaVan(inversionInicial=inversionTotal, ahorroEconomicoAnual=ahorroEconomicoAnual,
                       tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                       costesMantenimientoAnual=costesMantenimientoAnual, tasaRetornoInversion=tasaB3,
                       vidaUtil=vidaMasLongeva)  # linea 138
    if PY3:
        tasaTir = tasaA3 - dividir((tasaA3 - tasaB3) * vanA3, vanA3 - vanB3)  # linea 145
    else:
        tasaTir = tasaA3 - (tasaA3 - tasaB3) * vanA3 / (vanA3 - vanB3)  # linea 145
    return tasaTir
