// tir: the internal rate of return of a set of measures, as a fraction.
// Everything that binding and the module's initialisation know of it: its
// parameters with their names and defaults, and its source lines.
#pragma once

#include "marco/argumentos.h"
#include "marco/estado.h"

struct Tir {
    /// The parameters, in binding order.
    enum Parametro {
        kArrayInversionInicial,
        kAhorroEconomicoAnual,
        kTasaIncrementoPrecioEnergia,
        kArrayCostesMantenimientoAnual,
        kArrayVidaUtil,
        kParametros
    };
    using Argumentos = ::Argumentos<Parametro, kParametros>;

    /// The source lines recorded on failure.  The initialisation records
    /// the lines of the builtins and of the default lists too.
    static constexpr int kLineaDefinicion = 77;   // binding; the first default list
    static constexpr int kLineaListaCostes = 80;  // the second default list
    static constexpr int kLineaListaVida = 81;    // the third default list
    static constexpr int kLineaMax = 90;          // max of the lives
    static constexpr int kLineaZip = 92;          // zip and its pairs
    static constexpr int kLineaInversion = 93;    // the investment over the longest life
    static constexpr int kLineaSum = 96;          // sum of the maintenance costs
    static constexpr int kLineaPasada1 = 98;      // the first pass
    static constexpr int kLineaHorquilla1 = 107;  // its bracket against None
    static constexpr int kLineaPasada2 = 108;     // the second pass
    static constexpr int kLineaHorquilla2 = 120;  // its bracket against None
    static constexpr int kLineaPasada3 = 122;     // the third pass and its bracket
    static constexpr int kLineaVanA = 131;        // formulaVan at the lower end
    static constexpr int kLineaVanB = 138;        // formulaVan at the upper end
    static constexpr int kLineaInterpolacion = 145;

    static constexpr ParametroFirma kParametrosFirma[kParametros] = {
        {kArrayInversionInicial, &estado.nombre.arrayInversionInicial, &estado.listaInversion},
        {kAhorroEconomicoAnual, &estado.nombre.ahorroEconomicoAnual, &estado.ceroAhorro},
        {kTasaIncrementoPrecioEnergia, &estado.nombre.tasaIncrementoPrecioEnergia, &estado.cero},
        {kArrayCostesMantenimientoAnual, &estado.nombre.arrayCostesMantenimientoAnual,
         &estado.listaCostes},
        {kArrayVidaUtil, &estado.nombre.arrayVidaUtil, &estado.listaVida},
    };
    static_assert(enOrden(kParametrosFirma), "parameters out of binding order");

    /// Its method record, with the docstring.
    static PyMethodDef definicion;
    static constexpr Firma firma = {
        "tir",
        MODULO_CUALIFICADO ".tir",
        &estado.nombre.tir,
        kLineaDefinicion,
        kParametrosFirma,
        kParametros,
        &definicion,
    };

    /// The body, on bound arguments: a new reference, or null with the
    /// exception set and this function's traceback entry added.
    static PyObject* cuerpo(const Argumentos& a);
};
