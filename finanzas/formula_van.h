// formulaVan: the net present value of a set of measures.  Everything that
// binding, the module's initialisation and the other calculations know of
// it: its parameters with their names and defaults, and its source lines.
#pragma once

#include "marco/argumentos.h"
#include "marco/estado.h"
#include "marco/numeros.h"

struct FormulaVan {
    /// Its name: of its method record, in binding messages, of its module
    /// global and, after the module's, of its traceback entries.
    static constexpr NombrePublico kNombre{"formulaVan"};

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
        {kInversionInicial, "inversionInicial", porDefecto(estado.cero)},
        {kAhorroEconomicoAnual, "ahorroEconomicoAnual", porDefecto(estado.cero)},
        {kTasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia", porDefecto(estado.cero)},
        {kCostesMantenimientoAnual, "costesMantenimientoAnual", porDefecto(estado.cero)},
        {kTasaRetornoInversion, "tasaRetornoInversion", porDefecto(estado.cero)},
        {kVidaUtil, "vidaUtil", porDefecto(estado.cero)},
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

/// formulaVan in doubles: the one model of its value that both its own
/// double route and tir's passes in doubles compute, so that each gives
/// what the generic operations give, to the same bits and kind of number:
///
///   (-inversion + sum over the years i = 1 .. anos of
///                     saving * growth**i / (1 + rate)**i)
///   - costs * life
///
/// in this order, the sum from 0 in year order, each power with the same
/// pow, and costs * life an exact int product when both are ints.  The
/// figures but the rate are taken once (preparar); the arithmetic runs
/// inside numeros::calcular, on the doubles of entradas() as calcular passes
/// them on: fijar once, then en at one rate or at many.
class ModeloVan {
  public:
    /// The most years whose grown savings a walk over many rates keeps.
    static constexpr long kMaxAnosGuardados = 200;

    /// Takes the figures of `a`, its rate left out.  False when the route
    /// does not apply to them at a float or float64 rate (a kind of number it
    /// does not model, a base of the powers that is not finite and positive,
    /// a classic division that may warn, a long count of years), or when
    /// they sum more than `maxAnos` years.
    bool preparar(const FormulaVan::Argumentos& a, long maxAnos);
    /// The years summed: when none, the rate takes no part.
    long anos() const { return anos_; }
    /// The doubles that fijar reads, to be passed through numeros::calcular.
    const double (&entradas() const)[5] { return entradas_; }
    /// The rate-free part of the value, from the entradas as calcular passes
    /// them on; inside calcular.  With `crecidos`, room for anos() doubles,
    /// each year's grown saving (which no rate changes) is computed once,
    /// there, for a walk over many rates.
    void fijar(const double* x, double* crecidos = nullptr);
    /// The value at `tasa`, whose 1 + tasa must be finite and positive;
    /// inside calcular, after fijar.
    double en(double tasa) const;
    /// The kind of the value at a rate of kind `tasa`.
    numeros::Clase claseEn(numeros::Clase tasa) const;

  private:
    long anos_ = 0;                     // years summed
    bool productoEntero_ = false;       // costs times life is an int product
    numeros::Clase claseFija_{};        // the kind of every figure but the rate
    double entradas_[5] = {};           // saving, growth, -investment, costs, life
    double producto_ = 0.0;             // the int product, when it is one
    const double* x_ = nullptr;         // the entradas inside calcular
    const double* crecidos_ = nullptr;  // saving * growth**i, year i + 1, if kept
    double negacion_ = 0.0, restado_ = 0.0;
};
