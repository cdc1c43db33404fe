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
                  "a parameter row missing, out of order or unnamed");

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

/// formulaVan of one set of figures at many rates, in doubles, for a route
/// that walks the rates itself: the value that formulaVan's double route
/// gives at each, with each year's grown saving (which no rate changes)
/// computed once.  Rates must be floats or float64 above -1.
class VanEnTasas {
  public:
    /// The most years it sums; beyond them the route does not apply.
    static constexpr long kMaxAnos = 200;

    /// Takes the figures of `a` (its rate left out).  False when formulaVan's
    /// double route would not apply to them at a float or float64 rate.
    bool preparar(const FormulaVan::Argumentos& a);
    /// The doubles that crecer reads, to be passed through numeros::calcular.
    const double (&entradas() const)[5] { return entradas_; }
    /// The grown savings and the rate-free part of the value, from the
    /// entradas as calcular passes them on; inside calcular.
    void crecer(const double* x);
    /// The value at `tasa`; inside calcular, after crecer.
    double en(double tasa) const;
    /// The kind of the value at a rate of kind `tasa`.
    numeros::Clase claseEn(numeros::Clase tasa) const;

  private:
    long anos_ = 0;                   // years summed
    bool productoEntero_ = false;     // costs times life is an int product
    numeros::Clase claseFija_{};      // the kind of every figure but the rate
    double entradas_[5] = {};         // saving, growth, -investment, costs, life
    double producto_ = 0.0;           // the int product, when it is one
    double crecidos_[kMaxAnos] = {};  // saving * growth**i, year i + 1
    double negacion_ = 0.0, restado_ = 0.0;
};
