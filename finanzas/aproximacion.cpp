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

#include "finanzas/funciones.h"
#include "marco/marco.h"

namespace {

PyObject* calcularAproximacion(PyObject* const p[]);

const Firma kFirma = {
    "funcionTirAproximacion",
    MODULO_CUALIFICADO ".funcionTirAproximacion",
    38,
    8,
    {&estado.nombre.inversionInicial, &estado.nombre.ahorroEconomicoAnual,
     &estado.nombre.tasaIncrementoPrecioEnergia, &estado.nombre.costesMantenimientoAnual,
     &estado.nombre.vidaUtil, &estado.nombre.tasaInicial, &estado.nombre.tasaFinal,
     &estado.nombre.step},
    {&estado.cero, &estado.cero, &estado.cero, &estado.cero, &estado.cero, &estado.cero,
     &estado.uno, &estado.decima},
    calcularAproximacion,
    &defFuncionTirAproximacion,
};

/// The body of funcionTirAproximacion, on bound parameters.
PyObject* calcularAproximacion(PyObject* const p[]) {
    PyObject* const inversionInicial = p[0];
    PyObject* const ahorroEconomicoAnual = p[1];
    PyObject* const tasaIncrementoPrecioEnergia = p[2];
    PyObject* const costesMantenimientoAnual = p[3];
    PyObject* const vidaUtil = p[4];
    PyObject* const tasaInicial = p[5];
    PyObject* const tasaFinal = p[6];
    PyObject* const step = p[7];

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
            if (!numpy) FALLA(52);
            Ref arange = atributo(numpy, estado.nombre.arange);
            if (!arange) FALLA(52);
            numpy.reset();
            Ref argumentos = crear::tuplaDe(tasaInicial, tasaFinal, step);
            if (!argumentos) FALLA(52);
            Ref candidatas = llamar(arange, argumentos);
            if (!candidatas) FALLA(52);
            arange.reset();
            argumentos.reset();
            if (!tasas.empezar(std::move(candidatas))) FALLA(52);
        }
        for (;;) {
            Ref candidata;
            const Recorrido::Paso paso = tasas.siguiente(candidata);
            if (paso == Recorrido::fallo) FALLA(52);
            if (paso == Recorrido::fin) break;
            tasa = std::move(candidata);

            {
                // van = formulaVan(..., tasaRetornoInversion=tasa, vidaUtil=vidaUtil)
                Ref funcion = buscarGlobal(estado.nombre.formulaVan);
                if (!funcion) FALLA(53);
                PyObject* const argumentos[6] = {
                    inversionInicial,         ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
                    costesMantenimientoAnual, tasa.get(),           vidaUtil};
                Ref valor = llamarFormulaVan(funcion.get(), argumentos);
                if (!valor) FALLA(53);
                funcion.reset();
                van = std::move(valor);
            }

            // Two independent tests, greater-than first, for every rate.
            const int positivo = comparar(van, estado.cero, Py_GT);
            if (positivo < 0) FALLA(60);
            if (positivo) tasaA = Ref::borrow(tasa.get());
            const int negativo = comparar(van, estado.cero, Py_LT);
            if (negativo < 0) FALLA(63);
            if (negativo) {
                tasaB = Ref::borrow(tasa.get());
                Ref horquilla = crear::tuplaDe(tasaA.get(), tasaB.get());
                if (!horquilla) FALLA(65);
                return horquilla.release();
            }
        }
    }
    return Ref::borrow(estado.parNone).release();

error:
    return donde.fallo(kFirma);
}

}  // namespace

Ref llamarFuncionTirAproximacion(PyObject* funcion, PyObject* const argumentos[8]) {
    return llamarPorClave(funcion, kFirma, argumentos);
}

PyMethodDef defFuncionTirAproximacion = {
    "funcionTirAproximacion",
    entradaConClaves<kFirma>(),
    METH_VARARGS | METH_KEYWORDS,
    "\n"
    "    funcionTirAproximacion\n"
    "    Devuelve el tir que da el van+ y el van- m\xc3\xa1s cerca de cero, con el step que le "
    "hemos pasado.\n"
    "    ",
};
