// formulaVan: the net present value of a set of measures.
//
//   VAN = -inversionInicial
//         + sum over the years i = 1 .. int(vidaUtil + 1) - 1 of
//           ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia)**i
//                                / (1 + tasaRetornoInversion)**i
//         - costesMantenimientoAnual * vidaUtil
//
// Every operation is the interpreter's generic one, in this order, so ints,
// longs, floats and NumPy values each follow their own rules (two ints divide
// with floor division).

#include "finanzas/funciones.h"
#include "marco/marco.h"

namespace {

const Firma kFirma = {
    "formulaVan",
    MODULO_CUALIFICADO ".formulaVan",
    10,
    6,
    {&estado.nombre.inversionInicial, &estado.nombre.ahorroEconomicoAnual,
     &estado.nombre.tasaIncrementoPrecioEnergia, &estado.nombre.costesMantenimientoAnual,
     &estado.nombre.tasaRetornoInversion, &estado.nombre.vidaUtil},
};

PyObject* formulaVan(PyObject*, PyObject* args, PyObject* kwds) {
    PyObject* p[6] = {estado.cero, estado.cero, estado.cero, estado.cero, estado.cero, estado.cero};
    if (!enlazar(kFirma, args, kwds, p)) return nullptr;
    PyObject* const inversionInicial = p[0];
    PyObject* const ahorroEconomicoAnual = p[1];
    PyObject* const tasaIncrementoPrecioEnergia = p[2];
    PyObject* const costesMantenimientoAnual = p[3];
    PyObject* const tasaRetornoInversion = p[4];
    PyObject* const vidaUtil = p[5];

    ErrorLocation donde;
    Ref ahorrosFuturos = Ref::borrow(estado.enteroCero);
    Ref i;
    Ref valor_actual_neto;

    {
        // for i in range(1, int(vidaUtil + 1)):
        Recorrido anos;
        {
            Ref suma = sumar(vidaUtil, estado.enteroUno);
            if (!suma) FALLA(31);
            Ref cuenta = aEntero(suma);
            if (!cuenta) FALLA(31);
            suma.reset();
            Ref argumentos = crear::tuplaDe(estado.enteroUno, cuenta.get());
            if (!argumentos) FALLA(31);
            Ref lista = llamar(estado.range, argumentos);
            if (!lista) FALLA(31);
            argumentos.reset();
            if (!anos.empezar(std::move(lista))) FALLA(31);
        }
        for (;;) {
            Ref ano;
            const Recorrido::Paso paso = anos.siguiente(ano);
            if (paso == Recorrido::fallo) FALLA(31);
            if (paso == Recorrido::fin) break;
            i = std::move(ano);

            // ahorrosFuturos += ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia)**i
            //                   / (1 + tasaRetornoInversion)**i
            Ref crecimiento = sumar(estado.enteroUno, tasaIncrementoPrecioEnergia);
            if (!crecimiento) FALLA(32);
            Ref potenciaCrecimiento = potencia(crecimiento, i);
            if (!potenciaCrecimiento) FALLA(32);
            crecimiento.reset();
            Ref ahorroCrecido = multiplicar(ahorroEconomicoAnual, potenciaCrecimiento);
            if (!ahorroCrecido) FALLA(32);
            potenciaCrecimiento.reset();
            Ref descuento = sumar(estado.enteroUno, tasaRetornoInversion);
            if (!descuento) FALLA(32);
            Ref potenciaDescuento = potencia(descuento, i);
            if (!potenciaDescuento) FALLA(32);
            descuento.reset();
            Ref termino = dividir(ahorroCrecido, potenciaDescuento);
            if (!termino) FALLA(32);
            ahorroCrecido.reset();
            potenciaDescuento.reset();
            Ref acumulado = sumarEnSitio(ahorrosFuturos, termino);
            if (!acumulado) FALLA(32);
            termino.reset();
            ahorrosFuturos = std::move(acumulado);
        }
    }

    {
        // valor_actual_neto = -inversionInicial + ahorrosFuturos
        //                     - costesMantenimientoAnual * vidaUtil
        Ref negacion = negar(inversionInicial);
        if (!negacion) FALLA(34);
        Ref suma = sumar(negacion, ahorrosFuturos);
        if (!suma) FALLA(34);
        negacion.reset();
        Ref costes = multiplicar(costesMantenimientoAnual, vidaUtil);
        if (!costes) FALLA(34);
        Ref diferencia = restar(suma, costes);
        if (!diferencia) FALLA(34);
        suma.reset();
        costes.reset();
        valor_actual_neto = std::move(diferencia);
    }
    return valor_actual_neto.release();

error:
    return donde.fallo(kFirma);
}

}  // namespace

PyMethodDef defFormulaVan = {
    "formulaVan", conPalabrasClave<formulaVan>(), METH_VARARGS | METH_KEYWORDS,
    "\n"
    "    Metodo: formulaVan\n"
    "\n"
    "    ARGUMENTOS:\n"
    "        inversionInicial: inversi\xc3\xb3n total. Suma de las inversiones de cada medida\n"
    "        ahorroEconomicoAnual: ahorro economico anual que supone el conjuntoMM\n"
    "        tasaIncrementoPrecioEnergia: tasa del incremento de cada combustible\n"
    "        tasaRetornoInversion: tasa de retorno de la inversi\xc3\xb3n\n"
    "        costesMantenimientoAnual: gastos totales de mantenimiento que supone el nuevo "
    "conjunto de medidas\n"
    "        vidaUtil: vida util estimada\n"
    "    Escribimos esta en lugar de poner la de Vum para no calcular todas las veces la vida "
    "m\xc3\xa1s longeva, etc...\n"
    "    ",
};
