// funcionTirAproximacion: the first bracket of a sign change of the net
// present value over the rates that numpy.arange yields.  Everything that
// binding, the module's initialisation and the other calculations know of
// it: its parameters with their names and defaults, and its source lines.
#pragma once

#include "marco/marco.h"
#include "modulo/estado.h"

struct Aproximacion {
    /// The parameters, in binding order.
    enum Parametro {
        kInversionInicial,
        kAhorroEconomicoAnual,
        kTasaIncrementoPrecioEnergia,
        kCostesMantenimientoAnual,
        kVidaUtil,
        kTasaInicial,
        kTasaFinal,
        kStep,
        kParametros
    };
    using Argumentos = ::Argumentos<Parametro, kParametros>;

    /// The source lines recorded on failure.
    static constexpr int kLineaDefinicion = 38;  // binding
    static constexpr int kLineaTasas = 52;       // numpy.arange and its rates
    static constexpr int kLineaVan = 53;         // formulaVan at a rate
    static constexpr int kLineaPositivo = 60;    // van > 0.0
    static constexpr int kLineaNegativo = 63;    // van < 0.0
    static constexpr int kLineaHorquilla = 65;   // the bracket
    static constexpr int kLineaSinCambio = 67;   // (None, None), also when made at import

    static constexpr ParametroFirma kParametrosFirma[kParametros] = {
        {kInversionInicial, &estado.nombre.inversionInicial, &estado.cero},
        {kAhorroEconomicoAnual, &estado.nombre.ahorroEconomicoAnual, &estado.cero},
        {kTasaIncrementoPrecioEnergia, &estado.nombre.tasaIncrementoPrecioEnergia, &estado.cero},
        {kCostesMantenimientoAnual, &estado.nombre.costesMantenimientoAnual, &estado.cero},
        {kVidaUtil, &estado.nombre.vidaUtil, &estado.cero},
        {kTasaInicial, &estado.nombre.tasaInicial, &estado.cero},
        {kTasaFinal, &estado.nombre.tasaFinal, &estado.uno},
        {kStep, &estado.nombre.step, &estado.decima},
    };
    static_assert(enOrden(kParametrosFirma), "parameters out of binding order");

    /// Its method record, with the docstring.
    static PyMethodDef definicion;
    static constexpr Firma firma = {
        "funcionTirAproximacion",
        MODULO_CUALIFICADO ".funcionTirAproximacion",
        &estado.nombre.funcionTirAproximacion,
        kLineaDefinicion,
        kParametrosFirma,
        kParametros,
        &definicion,
    };

    /// The body, on bound arguments: a new reference, or null with the
    /// exception set and this function's traceback entry added.
    static PyObject* cuerpo(const Argumentos& a);
};
