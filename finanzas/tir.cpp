// tir: the internal rate of return of a set of measures, as a fraction.
//
//   vidaMasLongeva = max(arrayVidaUtil)
//   inversionTotal = 0
//   for i, v in zip(arrayInversionInicial, arrayVidaUtil):
//       inversionTotal += i * vidaMasLongeva / float(v)
//   costesMantenimientoAnual = sum(arrayCostesMantenimientoAnual)
//   three passes of funcionTirAproximacion, steps 0.1, 0.01 and 0.001, each
//   inside the previous bracket; None when a bracket is missing
//   vanA3, vanB3 = formulaVan at both ends of the last bracket
//   tasaTir = tasaA3 - (tasaA3 - tasaB3) * vanA3 / (vanA3 - vanB3)
//
// A narrowing pass walks its range from the lower end of the previous bracket
// and stops short of the upper end, so a sign change between its last
// candidate and that end escapes it.  When a narrowing pass finds no bracket
// although the previous one is a real interval (a < b), the pass is made once
// more up to b plus its own step, which takes that end in.  If it still
// finds none, the value at b was negative and none below it is: the sign
// change lies within rounding of b, and b itself is the rate returned.

#include <algorithm>

#include "finanzas/funciones.h"
#include "marco/marco.h"
#include "marco/numeros.h"

namespace {

PyObject* calcularTir(PyObject* const p[]);

const Firma kFirma = {
    "tir",
    MODULO_CUALIFICADO ".tir",
    77,
    5,
    {&estado.nombre.arrayInversionInicial, &estado.nombre.ahorroEconomicoAnual,
     &estado.nombre.tasaIncrementoPrecioEnergia, &estado.nombre.arrayCostesMantenimientoAnual,
     &estado.nombre.arrayVidaUtil},
    {&estado.listaInversion, &estado.ceroAhorro, &estado.cero, &estado.listaCostes,
     &estado.listaVida},
    calcularTir,
    &defTir,
};

/// The totals that every pass and every evaluation passes on.
struct Totales {
    PyObject* inversionTotal;
    PyObject* ahorroEconomicoAnual;
    PyObject* tasaIncrementoPrecioEnergia;
    PyObject* costesMantenimientoAnual;
    PyObject* vidaMasLongeva;
};

/// funcionTirAproximacion(...) as bound now, every argument by keyword: the
/// bracket it returns, not yet unpacked.
Ref pasada(const Totales& t, PyObject* tasaInicial, PyObject* tasaFinal, PyObject* step) {
    Ref funcion = buscarGlobal(estado.nombre.funcionTirAproximacion);
    if (!funcion) return funcion;
    PyObject* const argumentos[8] = {t.inversionTotal,
                                     t.ahorroEconomicoAnual,
                                     t.tasaIncrementoPrecioEnergia,
                                     t.costesMantenimientoAnual,
                                     t.vidaMasLongeva,
                                     tasaInicial,
                                     tasaFinal,
                                     step};
    return llamarFuncionTirAproximacion(funcion.get(), argumentos);
}

/// formulaVan(...) as bound now, every argument by keyword.
Ref van(const Totales& t, PyObject* tasa) {
    Ref funcion = buscarGlobal(estado.nombre.formulaVan);
    if (!funcion) return funcion;
    PyObject* const argumentos[6] = {t.inversionTotal,
                                     t.ahorroEconomicoAnual,
                                     t.tasaIncrementoPrecioEnergia,
                                     t.costesMantenimientoAnual,
                                     tasa,
                                     t.vidaMasLongeva};
    return llamarFormulaVan(funcion.get(), argumentos);
}

/// `a != None and b != None`: whether a pass found a bracket; -1 on failure.
int hayHorquilla(PyObject* a, PyObject* b) {
    const int r = comparar(a, Py_None, Py_NE);
    if (r <= 0) return r;
    return comparar(b, Py_None, Py_NE);
}

/* The interpolation in doubles, for four floats or float64: the same five
   operations in the same order.  False when an operand is of another kind,
   the division may warn, or a flag was raised (a division by zero among
   them), where the generic operations decide. */
bool interpolarEnDobles(PyObject* a, PyObject* b, PyObject* va, PyObject* vb,
                        numeros::EnDobles& salida) {
    using namespace numeros;
    const std::initializer_list<Clase> clases = {clase(a), clase(b), clase(va), clase(vb)};
    if (std::min(clases) < real || divisionAvisa()) return false;
    empezar();
    const double x = tras(PyFloat_AS_DOUBLE(a)), y = tras(PyFloat_AS_DOUBLE(b));
    const double fa = tras(PyFloat_AS_DOUBLE(va)), fb = tras(PyFloat_AS_DOUBLE(vb));
    const volatile double t = x - (x - y) * fa / (fa - fb);
    if (!limpio()) return false;
    salida = {t, mayor(clases)};
    return true;
}

/// How a narrowing pass ended: with a bracket; with none; with none even
/// when made once more up to b + step (`extremo`: b is the rate); or failed.
enum class Estrechado { horquilla, ninguna, extremo, falloPasada, falloPrueba };

/// A narrowing pass inside (a, b) with `step`, its bracket into (tasaA,
/// tasaB).  When it finds none although a < b, the sign change lies between
/// its last candidate and b: the pass is made once more up to b + step.
/// When that finds none either, the value at b was negative and none below
/// it is, so the sign change lies within rounding of b itself: `extremo`.  A
/// failure of the pass, of the a < b test or of the addition is
/// `falloPasada`; of the test of its bracket, `falloPrueba`.
Estrechado estrechar(const Totales& t, PyObject* a, PyObject* b, PyObject* step, Ref& tasaA,
                     Ref& tasaB) {
    if (!desempaquetar(pasada(t, a, b, step), tasaA, tasaB)) return Estrechado::falloPasada;
    int hay = hayHorquilla(tasaA.get(), tasaB.get());
    if (hay < 0) return Estrechado::falloPrueba;
    if (hay) return Estrechado::horquilla;
    hay = comparar(a, b, Py_LT);
    if (hay < 0) return Estrechado::falloPasada;
    if (!hay) return Estrechado::ninguna;
    Ref fin = sumar(b, step);
    if (!fin) return Estrechado::falloPasada;
    if (!desempaquetar(pasada(t, a, fin.get(), step), tasaA, tasaB)) return Estrechado::falloPasada;
    hay = hayHorquilla(tasaA.get(), tasaB.get());
    if (hay < 0) return Estrechado::falloPrueba;
    return hay ? Estrechado::horquilla : Estrechado::extremo;
}

/// The body of tir, on bound parameters.
PyObject* calcularTir(PyObject* const p[]) {
    PyObject* const arrayInversionInicial = p[0];
    PyObject* const ahorroEconomicoAnual = p[1];
    PyObject* const tasaIncrementoPrecioEnergia = p[2];
    PyObject* const arrayCostesMantenimientoAnual = p[3];
    PyObject* const arrayVidaUtil = p[4];

    ErrorLocation donde;
    Ref vidaMasLongeva, inversionTotal, i, v, costesMantenimientoAnual;
    Ref tasaA1, tasaB1, tasaA2, tasaB2, tasaA3, tasaB3, vanA3, vanB3, tasaTir;
    Totales t = {};
    int hay = 0;

    {
        // vidaMasLongeva = max(arrayVidaUtil)
        Ref argumentos = crear::tuplaDe(arrayVidaUtil);
        if (!argumentos) FALLA(90);
        vidaMasLongeva = llamar(estado.max, argumentos);
        if (!vidaMasLongeva) FALLA(90);
    }
    inversionTotal = Ref::borrow(estado.enteroCero);
    {
        // for i, v in zip(arrayInversionInicial, arrayVidaUtil):
        Recorrido pares;
        {
            Ref argumentos = crear::tuplaDe(arrayInversionInicial, arrayVidaUtil);
            if (!argumentos) FALLA(92);
            Ref z = llamar(estado.zip, argumentos);
            if (!z) FALLA(92);
            argumentos.reset();
            if (!pares.empezar(std::move(z))) FALLA(92);
        }
        for (;;) {
            Ref par;
            const Recorrido::Paso paso = pares.siguiente(par);
            if (paso == Recorrido::fallo) FALLA(92);
            if (paso == Recorrido::fin) break;
            if (!desempaquetar(std::move(par), i, v)) FALLA(92);

            // inversionTotal += i * vidaMasLongeva / float(v)
            Ref producto = multiplicar(i, vidaMasLongeva);
            if (!producto) FALLA(93);
            Ref vida = aReal(v);
            if (!vida) FALLA(93);
            Ref cociente = dividir(producto, vida);
            if (!cociente) FALLA(93);
            producto.reset();
            vida.reset();
            Ref acumulado = sumarEnSitio(inversionTotal, cociente);
            if (!acumulado) FALLA(93);
            cociente.reset();
            inversionTotal = std::move(acumulado);
        }
    }
    {
        // costesMantenimientoAnual = sum(arrayCostesMantenimientoAnual)
        Ref argumentos = crear::tuplaDe(arrayCostesMantenimientoAnual);
        if (!argumentos) FALLA(96);
        costesMantenimientoAnual = llamar(estado.sum, argumentos);
        if (!costesMantenimientoAnual) FALLA(96);
    }
    t = {inversionTotal.get(), ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
         costesMantenimientoAnual.get(), vidaMasLongeva.get()};

    // tasaA1, tasaB1 = funcionTirAproximacion(..., 0.0, 200.0, 0.1)
    if (!desempaquetar(pasada(t, estado.cero, estado.doscientos, estado.decima), tasaA1, tasaB1))
        FALLA(98);
    hay = hayHorquilla(tasaA1.get(), tasaB1.get());
    if (hay < 0) FALLA(107);
    if (!hay) return Ref::borrow(Py_None).release();

    // tasaA2, tasaB2 = funcionTirAproximacion(..., tasaA1, tasaB1, 0.01)
    switch (estrechar(t, tasaA1.get(), tasaB1.get(), estado.centesima, tasaA2, tasaB2)) {
        case Estrechado::horquilla: break;
        case Estrechado::ninguna: return Ref::borrow(Py_None).release();
        case Estrechado::extremo: return Ref::borrow(tasaB1.get()).release();
        case Estrechado::falloPasada: FALLA(108);
        case Estrechado::falloPrueba: FALLA(120);
    }

    // tasaA3, tasaB3 = funcionTirAproximacion(..., tasaA2, tasaB2, 0.001)
    switch (estrechar(t, tasaA2.get(), tasaB2.get(), estado.milesima, tasaA3, tasaB3)) {
        case Estrechado::horquilla: break;
        case Estrechado::ninguna: return Ref::borrow(Py_None).release();
        case Estrechado::extremo: return Ref::borrow(tasaB2.get()).release();
        case Estrechado::falloPasada:
        case Estrechado::falloPrueba: FALLA(122);
    }

    // vanA3 = formulaVan(..., tasaRetornoInversion=tasaA3, ...), and the same at tasaB3
    vanA3 = van(t, tasaA3.get());
    if (!vanA3) FALLA(131);
    vanB3 = van(t, tasaB3.get());
    if (!vanB3) FALLA(138);

    {
        // tasaTir = tasaA3 - (tasaA3 - tasaB3) * vanA3 / (vanA3 - vanB3)
        numeros::EnDobles enDobles = {0.0, numeros::ninguna};
        if (rutasRapidas &&
            interpolarEnDobles(tasaA3.get(), tasaB3.get(), vanA3.get(), vanB3.get(), enDobles)) {
            tasaTir = numeros::crearReal(enDobles);
            if (!tasaTir) FALLA(145);
            return tasaTir.release();
        }
        Ref d1 = restar(tasaA3, tasaB3);
        if (!d1) FALLA(145);
        Ref m = multiplicar(d1, vanA3);
        if (!m) FALLA(145);
        d1.reset();
        Ref d2 = restar(vanA3, vanB3);
        if (!d2) FALLA(145);
        Ref q = dividir(m, d2);
        if (!q) FALLA(145);
        m.reset();
        d2.reset();
        tasaTir = restar(tasaA3, q);
        if (!tasaTir) FALLA(145);
    }
    return tasaTir.release();

error:
    return donde.fallo(kFirma);
}

}  // namespace

PyMethodDef defTir = {
    "tir",
    entradaConClaves<kFirma>(),
    METH_VARARGS | METH_KEYWORDS,
    "\n"
    "    Devuelve el tir en tanto por uno\n"
    "    Funcion funcionTirAproximacion hace iteracion de calculo del van con los tir que le "
    "pasamos,\n"
    "    y distintos step.\n"
    "    Se llama tres veces, uno para step de 1%, 0.1% y 0.01%\n"
    "    Una vez nos hemos acercado a un error del 0.0% se interpola entre el que da el van + y "
    "el van -\n"
    "    ",
};
