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

#include "finanzas/formula_van.h"

#include <climits>
#include <cmath>

#include "marco/crear.h"
#include "marco/interprete.h"
#include "marco/numeros.h"
#include "marco/protocolo.h"
#include "marco/ref.h"
#include "marco/rutas.h"
#include "marco/traza.h"

namespace {

/// Beyond this many years the generic route runs, which builds the list of
/// years first as the host's range does (and fails as it fails).
constexpr long kMaxAnosRapidos = 100000;

/* int(vidaUtil + 1) without making either number, for an exact float or
   int whose count is an int: the float sum is vidaUtil + 1.0, truncated
   toward zero by the int conversion; the int sum must not overflow.  False
   when the generic operations must decide (a NaN, an infinity, a long). */
bool cuentaDirecta(PyObject* vidaUtil, long& n) {
    using namespace numeros;
    const Clase c = clase(vidaUtil);
    if (c == real) {
        const double x = PyFloat_AS_DOUBLE(vidaUtil) + 1.0;
        if (!(x > -4.0e18 && x < 4.0e18)) return false;
        n = static_cast<long>(x);
        return true;
    }
    return c == entero && !__builtin_add_overflow(enteroDe(vidaUtil), 1L, &n);
}

}  // namespace

bool ModeloVan::preparar(const FormulaVan::Argumentos& a, long maxAnos) {
    using F = FormulaVan;
    using namespace numeros;
    PyObject* const inversion = a[F::kInversionInicial];
    PyObject* const costes = a[F::kCostesMantenimientoAnual];
    PyObject* const vida = a[F::kVidaUtil];
    // int(vidaUtil + 1) computed directly, and the host's own range, whose
    // list of years is then never seen.
    long n = 0;
    if (!estado.rangeNativo || !cuentaDirecta(vida, n) || n > maxAnos + 1) return false;
    anos_ = n >= 2 ? n - 1 : 0;
    // The value's operands: exact ints, floats or float64.  A negation of
    // the smallest int, which the host turns into a long, is left to the
    // generic route; two ints multiply exactly, into an int that the cast
    // converts as the host does, or not at all here.
    const Clase ci = clase(inversion), cc = clase(costes), cv = clase(vida);
    if (ci == ninguna || cc == ninguna || cv == ninguna) return false;
    if (ci == entero && enteroDe(inversion) == LONG_MIN) return false;
    productoEntero_ = cc == entero && cv == entero;
    producto_ = 0.0;
    if (productoEntero_ && !numeros::productoEntero(enteroDe(costes), enteroDe(vida), producto_)) {
        return false;
    }
    if (anos_ > 0) {
        // The savings: an exact int, float or float64 saving grown from a
        // float or float64 rate, whose base must be finite and positive,
        // where the host's float power is the bare pow; and classic
        // divisions that do not warn.
        PyObject* const ahorro = a[F::kAhorroEconomicoAnual];
        PyObject* const tasaIncremento = a[F::kTasaIncrementoPrecioEnergia];
        const Clase ca = clase(ahorro), cg = clase(tasaIncremento);
        if (ca == ninguna || cg < real || interprete::divisionAvisa()) return false;
        entradas_[0] = valor(ahorro, ca);
        entradas_[1] = 1.0 + valor(tasaIncremento, cg);
        if (!(entradas_[1] > 0.0 && Py_IS_FINITE(entradas_[0]) && Py_IS_FINITE(entradas_[1]))) {
            return false;
        }
        claseFija_ = mayor({ca, cg, ci, cc, cv});
    } else {
        // No year: the sum is the int 0, and an int value is left to the
        // generic route (-I + 0 is exact).
        claseFija_ = mayor({ci, cc, cv});
        if (claseFija_ < real) return false;
    }
    entradas_[2] = ci == entero ? static_cast<double>(-enteroDe(inversion)) : -valor(inversion, ci);
    entradas_[3] = valor(costes, cc);
    entradas_[4] = valor(vida, cv);
    return true;
}

void ModeloVan::fijar(const double* x, double* crecidos) {
    x_ = x;
    crecidos_ = nullptr;
    if (crecidos) {
        for (long i = 1; i <= anos_; ++i)
            crecidos[i - 1] = x[0] * std::pow(x[1], static_cast<double>(i));
        crecidos_ = crecidos;
    }
    negacion_ = x[2];
    restado_ = productoEntero_ ? producto_ : x[3] * x[4];
}

double ModeloVan::en(double tasa) const {
    // Read once into locals: the calls of pow could otherwise make the
    // compiler read the members again in every year.
    const long n = anos_;
    const double descuento = 1.0 + tasa;
    double s = 0.0;
    if (const double* const crecidos = crecidos_) {
        for (long i = 1; i <= n; ++i)
            s += crecidos[i - 1] / std::pow(descuento, static_cast<double>(i));
    } else {
        const double ahorro = x_[0], crecimiento = x_[1];
        for (long i = 1; i <= n; ++i) {
            const double e = static_cast<double>(i);
            s += ahorro * std::pow(crecimiento, e) / std::pow(descuento, e);
        }
    }
    return (negacion_ + s) - restado_;
}

numeros::Clase ModeloVan::claseEn(numeros::Clase tasa) const {
    return anos_ > 0 ? numeros::mayor({claseFija_, tasa}) : claseFija_;
}

namespace {

/* The whole value in doubles, where nothing can tell it from the generic
   route: the model at the call's own rate, a bounded number of years.  The
   rate takes part only when a year is summed: it must then be a float or
   float64 whose base 1 + rate is finite and positive.  False when any of it
   must go by the generic operations, or a flag was raised. */
bool vanEnDobles(const FormulaVan::Argumentos& a, numeros::EnDobles& salida) {
    using namespace numeros;
    ModeloVan modelo;
    if (!modelo.preparar(a, kMaxAnosRapidos)) return false;
    Clase ct = ninguna;
    double tasa = 0.0;
    if (modelo.anos() > 0) {
        PyObject* const tasaRetorno = a[FormulaVan::kTasaRetornoInversion];
        ct = clase(tasaRetorno);
        if (ct < real) return false;
        tasa = valor(tasaRetorno, ct);
        const double descuento = 1.0 + tasa;
        if (!(descuento > 0.0 && Py_IS_FINITE(descuento))) return false;
    }
    const double(&e)[5] = modelo.entradas();
    const auto valorNeto = [&modelo](const double* x) {
        modelo.fijar(x);
        return modelo.en(x[5]);
    };
    double v = 0.0;
    if (!calcular({e[0], e[1], e[2], e[3], e[4], tasa}, valorNeto, v)) return false;
    salida = {v, modelo.claseEn(ct)};
    return true;
}

/* The value of a call that sums no year, for an investment, costs and life
   that are ints of kind `entero`, in C longs: the generic route makes the
   empty list of years and then -inversionInicial + 0 -
   costesMantenimientoAnual * vidaUtil of ints, each exact, so where no step
   overflows a C long (where the host would make a long on 2.7) the same
   int.  False where the generic operations must decide. */
bool vanEntero(const FormulaVan::Argumentos& a, long& salida) {
    using namespace numeros;
    long n = 0;
    if (!estado.rangeNativo || !cuentaDirecta(a[FormulaVan::kVidaUtil], n) || n >= 2) return false;
    PyObject* const inversion = a[FormulaVan::kInversionInicial];
    PyObject* const costes = a[FormulaVan::kCostesMantenimientoAnual];
    PyObject* const vida = a[FormulaVan::kVidaUtil];
    if (clase(inversion) != entero || clase(costes) != entero || clase(vida) != entero)
        return false;
    const long i = enteroDe(inversion);
    long producto = 0;
    return i != LONG_MIN && !__builtin_mul_overflow(enteroDe(costes), enteroDe(vida), &producto) &&
           !__builtin_sub_overflow(-i, producto, &salida);
}

}  // namespace

PyObject* FormulaVan::cuerpo(const Argumentos& a) {
    PyObject* const inversionInicial = a[kInversionInicial];
    PyObject* const ahorroEconomicoAnual = a[kAhorroEconomicoAnual];
    PyObject* const tasaIncrementoPrecioEnergia = a[kTasaIncrementoPrecioEnergia];
    PyObject* const costesMantenimientoAnual = a[kCostesMantenimientoAnual];
    PyObject* const tasaRetornoInversion = a[kTasaRetornoInversion];
    PyObject* const vidaUtil = a[kVidaUtil];

    ErrorLocation donde;
    Ref ahorrosFuturos = Ref::borrow(estado.enteroCero);
    Ref i;
    Ref valor_actual_neto;

    {
        // Where the operands allow, the value is computed in doubles, to the
        // same bits and type as the operations below would give it.
        numeros::EnDobles enDobles = {0.0, numeros::ninguna};
        if (rutasRapidas && vanEnDobles(a, enDobles)) {
            // range is not called, but the recursion check of its call is
            // made: at the limit this fails as that call would.
            if (!comprobarProfundidadDeRange()) FALLA(kLineaAnos);
            valor_actual_neto = numeros::crearNumero(enDobles);
            if (!valor_actual_neto) FALLA(kLineaValor);
            return valor_actual_neto.release();
        }
        // No year, and ints: the int computed in C longs, to the same value.
        long entero = 0;
        if (rutasRapidas && vanEntero(a, entero)) {
            if (!comprobarProfundidadDeRange()) FALLA(kLineaAnos);
            valor_actual_neto = Ref::steal(crear::entero(entero));
            if (!valor_actual_neto) FALLA(kLineaValor);
            return valor_actual_neto.release();
        }
    }

    {
        // for i in range(1, int(vidaUtil + 1)):
        Recorrido anos;
        {
            Ref suma = sumar(vidaUtil, estado.enteroUno);
            if (!suma) FALLA(kLineaAnos);
            Ref cuenta = aEntero(suma);
            if (!cuenta) FALLA(kLineaAnos);
            suma.reset();
            Ref argumentos = crear::tuplaDe(estado.enteroUno, cuenta.get());
            if (!argumentos) FALLA(kLineaAnos);
            Ref lista = comoLista(llamar(estado.range, argumentos));
            if (!lista) FALLA(kLineaAnos);
            argumentos.reset();
            if (!anos.empezar(std::move(lista))) FALLA(kLineaAnos);
        }
        for (;;) {
            Ref ano;
            const Recorrido::Paso paso = anos.siguiente(ano);
            if (paso == Recorrido::fallo) FALLA(kLineaAnos);
            if (paso == Recorrido::fin) break;
            i = std::move(ano);

            // ahorrosFuturos += ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia)**i
            //                   / (1 + tasaRetornoInversion)**i
            Ref crecimiento = sumar(estado.enteroUno, tasaIncrementoPrecioEnergia);
            if (!crecimiento) FALLA(kLineaTermino);
            Ref potenciaCrecimiento = potencia(crecimiento, i);
            if (!potenciaCrecimiento) FALLA(kLineaTermino);
            crecimiento.reset();
            Ref ahorroCrecido = multiplicar(ahorroEconomicoAnual, potenciaCrecimiento);
            if (!ahorroCrecido) FALLA(kLineaTermino);
            potenciaCrecimiento.reset();
            Ref descuento = sumar(estado.enteroUno, tasaRetornoInversion);
            if (!descuento) FALLA(kLineaTermino);
            Ref potenciaDescuento = potencia(descuento, i);
            if (!potenciaDescuento) FALLA(kLineaTermino);
            descuento.reset();
            Ref termino = dividir(ahorroCrecido, potenciaDescuento);
            if (!termino) FALLA(kLineaTermino);
            ahorroCrecido.reset();
            potenciaDescuento.reset();
            Ref acumulado = sumarEnSitio(ahorrosFuturos, termino);
            if (!acumulado) FALLA(kLineaTermino);
            termino.reset();
            ahorrosFuturos = std::move(acumulado);
        }
    }

    {
        // valor_actual_neto = -inversionInicial + ahorrosFuturos
        //                     - costesMantenimientoAnual * vidaUtil
        Ref negacion = negar(inversionInicial);
        if (!negacion) FALLA(kLineaValor);
        Ref suma = sumar(negacion, ahorrosFuturos);
        if (!suma) FALLA(kLineaValor);
        negacion.reset();
        Ref costes = multiplicar(costesMantenimientoAnual, vidaUtil);
        if (!costes) FALLA(kLineaValor);
        Ref diferencia = restar(suma, costes);
        if (!diferencia) FALLA(kLineaValor);
        suma.reset();
        costes.reset();
        valor_actual_neto = std::move(diferencia);
    }
    return valor_actual_neto.release();

error:
    return donde.fallo(firma);
}

PyMethodDef FormulaVan::definicion = registroDeMetodo<FormulaVan>(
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
    "    ");
