// formulaVan: the net present value of a set of measures.  Everything that
// binding, the module's initialisation and the other calculations know of
// it: its parameters with their names and defaults, and its source lines.
#pragma once

#include "marco/marco.h"
#include "modulo/estado.h"

struct FormulaVan {
    /// The parameters, in binding order.
    enum Parametro {
        kInversionInicial,
        kAhorroEconomicoAnual,
        kTasaIncrementoPrecioEnergia,
        kCostesMantenimientoAnual,
        kTasaRetornoInversion,
        kVidaUtil,
        kParametros
    };
    using Argumentos = ::Argumentos<Parametro, kParametros>;

    /// The source lines recorded on failure.
    static constexpr int kLineaDefinicion = 10;  // binding
    static constexpr int kLineaAnos = 31;        // range and its years; range missing at import
    static constexpr int kLineaTermino = 32;     // a year's term
    static constexpr int kLineaValor = 34;       // the value

    static constexpr ParametroFirma kParametrosFirma[kParametros] = {
        {kInversionInicial, &estado.nombre.inversionInicial, &estado.cero},
        {kAhorroEconomicoAnual, &estado.nombre.ahorroEconomicoAnual, &estado.cero},
        {kTasaIncrementoPrecioEnergia, &estado.nombre.tasaIncrementoPrecioEnergia, &estado.cero},
        {kCostesMantenimientoAnual, &estado.nombre.costesMantenimientoAnual, &estado.cero},
        {kTasaRetornoInversion, &estado.nombre.tasaRetornoInversion, &estado.cero},
        {kVidaUtil, &estado.nombre.vidaUtil, &estado.cero},
    };
    static_assert(enOrden(kParametrosFirma), "parameters out of binding order");

    /// Its method record, with the docstring.
    static PyMethodDef definicion;
    static constexpr Firma firma = {
        "formulaVan",
        MODULO_CUALIFICADO ".formulaVan",
        &estado.nombre.formulaVan,
        kLineaDefinicion,
        kParametrosFirma,
        kParametros,
        &definicion,
    };

    /// The body, on bound arguments: a new reference, or null with the
    /// exception set and this function's traceback entry added.
    static PyObject* cuerpo(const Argumentos& a);
};
