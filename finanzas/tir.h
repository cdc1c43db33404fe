// tir: the internal rate of return of a set of measures, as a fraction.
// Everything that binding and the module's initialisation know of it: its
// parameters with their names and defaults, and its source lines.
#pragma once

#include "marco/argumentos.h"
#include "marco/estado.h"

struct Tir {
    /// Its name: of its method record, in binding messages, of its module
    /// global and, after the module's, of its traceback entries.
    static constexpr NombrePublico kNombre{"tir"};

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

    /// The passes: the first walks the rates from 0.0 up to kFinPasada1 by
    /// kPasoPasada1, the second and the third narrow the bracket by
    /// kPasoPasada2 and kPasoPasada3.  The initialisation makes their
    /// objects (marco/estado.h), and the passes in doubles read them.
    static constexpr double kFinPasada1 = 200.0;
    static constexpr double kPasoPasada1 = 0.1;
    static constexpr double kPasoPasada2 = 0.01;
    static constexpr double kPasoPasada3 = 0.001;

    /// Each sequence parameter's default is an empty list of its own, made
    /// when the function is bound.
    static constexpr ParametroFirma kParametrosFirma[kParametros] = {
        {kArrayInversionInicial, "arrayInversionInicial", listaNueva(kLineaDefinicion)},
        {kAhorroEconomicoAnual, "ahorroEconomicoAnual", porDefecto(estado.ceroAhorro)},
        {kTasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia", porDefecto(estado.cero)},
        {kArrayCostesMantenimientoAnual, "arrayCostesMantenimientoAnual",
         listaNueva(kLineaListaCostes)},
        {kArrayVidaUtil, "arrayVidaUtil", listaNueva(kLineaListaVida)},
    };
    static_assert(tablaCompleta(kParametrosFirma),
                  "a parameter row missing, out of order, unnamed or named twice");

    /// Its method record (the docstring is in its source file), and the
    /// objects of its texts and defaults, which the initialisation makes.
    static PyMethodDef definicion;
    static inline Enlace<kParametros> enlace{};
    static constexpr Firma firma =
        hacerFirma(kNombre, kLineaDefinicion, kParametrosFirma, definicion, enlace);

    /// The body, on bound arguments: a new reference, or null with the
    /// exception set and this function's traceback entry added.
    static PyObject* cuerpo(const Argumentos& a);

    /// Starts keeping track of the names whose bindings the double passes
    /// depend on (the module's funcionTirAproximacion, formulaVan and numpy,
    /// and numpy's arange), once they are bound; see interprete::Vigilada.
    static void vigilarNombres();
};
