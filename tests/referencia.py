# -*- coding: utf-8 -*-
"""Pure-Python reference of the three functions of rentabilidadMedidas.

Each statement follows the module's own operation order, operand for operand,
so that results can be compared with the module bit for bit.  No
``from __future__ import division``: ``/`` is classic division here, as in the
module.  The functions reach one another through this file's globals, looked
up at each call, as the module's do through its own.
"""
import numpy


def formulaVan(inversionInicial=0.0, ahorroEconomicoAnual=0.0, tasaIncrementoPrecioEnergia=0.0,
               costesMantenimientoAnual=0.0, tasaRetornoInversion=0.0, vidaUtil=0.0):
    ahorrosFuturos = 0
    for i in range(1, int(vidaUtil + 1)):
        ahorrosFuturos += ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia) ** i / (1 + tasaRetornoInversion) ** i
    valor_actual_neto = -inversionInicial + ahorrosFuturos - costesMantenimientoAnual * vidaUtil
    return valor_actual_neto


_NINGUNO = (None, None)


def funcionTirAproximacion(inversionInicial=0.0, ahorroEconomicoAnual=0.0, tasaIncrementoPrecioEnergia=0.0,
                           costesMantenimientoAnual=0.0, vidaUtil=0.0, tasaInicial=0.0, tasaFinal=1.0, step=0.1):
    tasaA = tasaInicial
    for tasa in numpy.arange(tasaInicial, tasaFinal, step):
        van = formulaVan(inversionInicial=inversionInicial, ahorroEconomicoAnual=ahorroEconomicoAnual,
                         tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                         costesMantenimientoAnual=costesMantenimientoAnual, tasaRetornoInversion=tasa,
                         vidaUtil=vidaUtil)
        if van > 0.0:
            tasaA = tasa
        if van < 0.0:
            tasaB = tasa
            return (tasaA, tasaB)
    return _NINGUNO


def _pasada(inversionTotal, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costesMantenimientoAnual,
            vidaMasLongeva, tasaInicial, tasaFinal, step):
    return funcionTirAproximacion(inversionInicial=inversionTotal, ahorroEconomicoAnual=ahorroEconomicoAnual,
                                  tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                                  costesMantenimientoAnual=costesMantenimientoAnual, vidaUtil=vidaMasLongeva,
                                  tasaInicial=tasaInicial, tasaFinal=tasaFinal, step=step)


def tir(arrayInversionInicial=[], ahorroEconomicoAnual=0.0, tasaIncrementoPrecioEnergia=0.0,
        arrayCostesMantenimientoAnual=[], arrayVidaUtil=[]):
    vidaMasLongeva = max(arrayVidaUtil)
    inversionTotal = 0
    for i, v in zip(arrayInversionInicial, arrayVidaUtil):
        inversionTotal += i * vidaMasLongeva / float(v)
    costesMantenimientoAnual = sum(arrayCostesMantenimientoAnual)
    totales = (inversionTotal, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia, costesMantenimientoAnual,
               vidaMasLongeva)
    tasaA1, tasaB1 = _pasada(*(totales + (0.0, 200.0, 0.1)))
    if not (tasaA1 != None and tasaB1 != None):  # noqa: E711
        return None
    # A narrowing pass that finds no bracket although its range is not empty
    # missed a sign change between its last candidate and the previous upper
    # end: it is made once more, up to that end plus its own step.
    tasaA2, tasaB2 = _pasada(*(totales + (tasaA1, tasaB1, 0.01)))
    if not (tasaA2 != None and tasaB2 != None):  # noqa: E711
        if not tasaA1 < tasaB1:
            return None
        tasaA2, tasaB2 = _pasada(*(totales + (tasaA1, tasaB1 + 0.01, 0.01)))
        if not (tasaA2 != None and tasaB2 != None):  # noqa: E711
            # Negative at tasaB1 and nowhere below it: the rate is tasaB1
            # itself, within rounding.
            return tasaB1
    tasaA3, tasaB3 = _pasada(*(totales + (tasaA2, tasaB2, 0.001)))
    if not (tasaA3 != None and tasaB3 != None):  # noqa: E711
        if not tasaA2 < tasaB2:
            return None
        tasaA3, tasaB3 = _pasada(*(totales + (tasaA2, tasaB2 + 0.001, 0.001)))
        if not (tasaA3 != None and tasaB3 != None):  # noqa: E711
            return tasaB2
    vanA3 = formulaVan(inversionInicial=inversionTotal, ahorroEconomicoAnual=ahorroEconomicoAnual,
                       tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                       costesMantenimientoAnual=costesMantenimientoAnual, tasaRetornoInversion=tasaA3,
                       vidaUtil=vidaMasLongeva)
    vanB3 = formulaVan(inversionInicial=inversionTotal, ahorroEconomicoAnual=ahorroEconomicoAnual,
                       tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                       costesMantenimientoAnual=costesMantenimientoAnual, tasaRetornoInversion=tasaB3,
                       vidaUtil=vidaMasLongeva)
    tasaTir = tasaA3 - (tasaA3 - tasaB3) * vanA3 / (vanA3 - vanB3)
    return tasaTir
