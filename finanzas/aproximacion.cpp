// funcionTirAproximacion: the first bracket of a sign change of the net
// present value over the rates that numpy.arange yields.
//
//   tasaA = tasaInicial
//   for tasa in numpy.arange(tasaInicial, tasaFinal, step):
//       van = formulaVan(..., tasaRetornoInversion=tasa, ...)
//       if van > 0.0: tasaA = tasa
//       if van < 0.0: tasaB = tasa; return (tasaA, tasaB)
//   return (None, None)
//
// `numpy` and `formulaVan` are the module globals bound at the moment of
// each use, so a host that rebinds them changes what the next use calls.

#include "finanzas/aproximacion.h"

#include <cmath>

#include "finanzas/formula_van.h"
#include "marco/crear.h"
#include "marco/protocolo.h"
#include "marco/ref.h"
#include "marco/traza.h"

PyObject* Aproximacion::cuerpo(const Argumentos& a) {
    PyObject* const tasaInicial = a[kTasaInicial];
    PyObject* const tasaFinal = a[kTasaFinal];
    PyObject* const step = a[kStep];

    ErrorLocation donde;
    Ref tasaA = Ref::borrow(tasaInicial);
    Ref tasa;
    Ref van;
    Ref tasaB;

    {
        // for tasa in numpy.arange(tasaInicial, tasaFinal, step):
        Recorrido tasas;
        {
            Ref numpy = buscarGlobal(estado.nombre.numpy);
            if (!numpy) FALLA(kLineaTasas);
            Ref arange = atributo(numpy, estado.nombre.arange);
            if (!arange) FALLA(kLineaTasas);
            numpy.reset();
            Ref argumentos = crear::tuplaDe(tasaInicial, tasaFinal, step);
            if (!argumentos) FALLA(kLineaTasas);
            Ref candidatas = llamar(arange, argumentos);
            if (!candidatas) FALLA(kLineaTasas);
            arange.reset();
            argumentos.reset();
            if (!tasas.empezar(std::move(candidatas))) FALLA(kLineaTasas);
        }
        for (;;) {
            Ref candidata;
            const Recorrido::Paso paso = tasas.siguiente(candidata);
            if (paso == Recorrido::fallo) FALLA(kLineaTasas);
            if (paso == Recorrido::fin) break;
            tasa = std::move(candidata);

            {
                // van = formulaVan(..., tasaRetornoInversion=tasa, vidaUtil=vidaUtil)
                using F = FormulaVan;
                F::Argumentos argumentos;
                argumentos[F::kInversionInicial] = a[kInversionInicial];
                argumentos[F::kAhorroEconomicoAnual] = a[kAhorroEconomicoAnual];
                argumentos[F::kTasaIncrementoPrecioEnergia] = a[kTasaIncrementoPrecioEnergia];
                argumentos[F::kCostesMantenimientoAnual] = a[kCostesMantenimientoAnual];
                argumentos[F::kTasaRetornoInversion] = tasa.get();
                argumentos[F::kVidaUtil] = a[kVidaUtil];
                Ref valor = llamarGlobal<F>(argumentos);
                if (!valor) FALLA(kLineaVan);
                van = std::move(valor);
            }

            // Two independent tests, greater-than first, for every rate.
            const int positivo = comparar(van, estado.cero, Py_GT);
            if (positivo < 0) FALLA(kLineaPositivo);
            if (positivo) tasaA = Ref::borrow(tasa.get());
            const int negativo = comparar(van, estado.cero, Py_LT);
            if (negativo < 0) FALLA(kLineaNegativo);
            if (negativo) {
                tasaB = Ref::borrow(tasa.get());
                Ref horquilla = crear::tuplaDe(tasaA.get(), tasaB.get());
                if (!horquilla) FALLA(kLineaHorquilla);
                return horquilla.release();
            }
        }
    }
    return Ref::borrow(estado.parNone).release();

error:
    return donde.fallo(firma);
}

// The walk above in doubles, for tir's passes in doubles (aproximacion.h).

namespace {

/// The most rates a pass in doubles walks.
constexpr double kMaxTasas = 1 << 20;

}  // namespace

int pasadaEnDobles(const ModeloVan& f, const TasaEnDobles& a, double fin, double step,
                   TasaEnDobles& tasaA, TasaEnDobles& tasaB) {
    const double largo = std::ceil((fin - a.valor) / step);
    if (!(a.valor >= 0.0 && largo < kMaxTasas)) return -1;
    const long n = largo > 0.0 ? static_cast<long>(largo) : 0;
    const double segunda = a.valor + step;
    const double delta = segunda - a.valor;
    tasaA = a;
    for (long k = 0; k < n; ++k) {
        TasaEnDobles t = {a.valor, numeros::float64, true, a.van};
        if (k > 0) t.valor = k == 1 ? segunda : a.valor + static_cast<double>(k) * delta;
        if (k > 0 || !a.evaluada) t.van = f.en(t.valor);
        if (t.van > 0.0) tasaA = t;
        if (t.van < 0.0) {
            tasaB = t;
            return 1;
        }
        if (t.van != t.van) return -1;
    }
    return 0;
}

PyMethodDef Aproximacion::definicion = registroDeMetodo<Aproximacion>(
    "\n"
    "    funcionTirAproximacion\n"
    "    Devuelve el tir que da el van+ y el van- m\xc3\xa1s cerca de cero, con el step que le "
    "hemos pasado.\n"
    "    ");
