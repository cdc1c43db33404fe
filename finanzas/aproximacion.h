// funcionTirAproximacion: the first bracket of a sign change of the net
// present value over the rates that numpy.arange yields.  Everything that
// binding, the module's initialisation and the other calculations know of
// it: its parameters with their names and defaults, and its source lines.
#pragma once

#include "finanzas/formula_van.h"
#include "marco/argumentos.h"
#include "marco/estado.h"
#include "marco/numeros.h"

struct Aproximacion {
    /// Its name: of its method record, in binding messages, of its module
    /// global and, after the module's, of its traceback entries.
    static constexpr NombrePublico kNombre{"funcionTirAproximacion"};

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
        {kInversionInicial, "inversionInicial", porDefecto(estado.cero)},
        {kAhorroEconomicoAnual, "ahorroEconomicoAnual", porDefecto(estado.cero)},
        {kTasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia", porDefecto(estado.cero)},
        {kCostesMantenimientoAnual, "costesMantenimientoAnual", porDefecto(estado.cero)},
        {kVidaUtil, "vidaUtil", porDefecto(estado.cero)},
        {kTasaInicial, "tasaInicial", porDefecto(estado.cero)},
        {kTasaFinal, "tasaFinal", porDefecto(estado.uno)},
        {kStep, "step", porDefecto(estado.decima)},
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
};

/// A rate of a pass in doubles: its value, the kind of the object that the
/// generic pass holds for it, and formulaVan's value there once computed.
struct TasaEnDobles {
    double valor;
    numeros::Clase clase;
    bool evaluada;
    double van;
};

/// funcionTirAproximacion(..., a, fin, step) in doubles, for a caller that
/// has made sure nothing can tell it from the generic pass (the names, the
/// recursion room, the division warnings), inside numeros::calcular and
/// after f.fijar: the bracket into (tasaA, tasaB) and 1, or 0 for none; -1
/// when the walk leaves the route (a rate below 0, too many rates, a value
/// that is a NaN).  The rates are those that numpy.arange yields: its length
/// ceil((fin - a) / step), then a, a + step, and a + i * delta with delta
/// the difference of those two.  The value at `a` is reused when known.
int pasadaEnDobles(const ModeloVan& f, const TasaEnDobles& a, double fin, double step,
                   TasaEnDobles& tasaA, TasaEnDobles& tasaB);
