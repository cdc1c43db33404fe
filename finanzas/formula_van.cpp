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

/* The years' sum in doubles, for savings and rates that are exact floats or
   float64 (the saving may also be an exact int): each year's two powers
   afresh with the same pow, the saving multiplied by the growth power before
   the division by the discount power, added in year order from the int 0 (0
   plus the first term is that term).  The bases must be finite and positive,
   where the host's float power is the bare pow, and classic divisions must
   not warn.  False when the route does not apply or raised a flag. */
bool ahorrosEnDobles(PyObject* ahorro, PyObject* tasaIncremento, PyObject* tasaRetorno, long anos,
                     numeros::EnDobles& salida) {
    using namespace numeros;
    const Clase ca = clase(ahorro), cg = clase(tasaIncremento), cr = clase(tasaRetorno);
    if (ca == ninguna || cg < real || cr < real || interprete::divisionAvisa()) return false;
    const double a = valor(ahorro, ca);
    const double crecimiento = 1.0 + valor(tasaIncremento, cg);
    const double descuento = 1.0 + valor(tasaRetorno, cr);
    if (!(crecimiento > 0.0 && descuento > 0.0 && Py_IS_FINITE(a) && Py_IS_FINITE(crecimiento) &&
          Py_IS_FINITE(descuento))) {
        return false;
    }
    const auto anosSumados = [anos](const double* x) {
        double s = 0.0;
        for (long i = 1; i <= anos; ++i) {
            const double e = static_cast<double>(i);
            s += x[0] * std::pow(x[1], e) / std::pow(x[2], e);
        }
        return s;
    };
    double suma = 0.0;
    if (!calcular({a, crecimiento, descuento}, anosSumados, suma)) return false;
    // The sum is a float64 when any operand of the terms is one.
    salida = {suma, mayor({ca, cg, cr})};
    return true;
}

/* -inversionInicial + ahorrosFuturos - costesMantenimientoAnual * vidaUtil in
   doubles, when the result is a float or float64 and every operand an exact
   int, float or float64.  Two ints multiply exactly or not at all here; a
   negation of the smallest int, which the host turns into a long, is left to
   the generic route.  False when the route does not apply or raised a
   flag. */
bool valorEnDobles(PyObject* inversion, const numeros::EnDobles& ahorros, PyObject* costes,
                   PyObject* vida, numeros::EnDobles& salida) {
    using namespace numeros;
    const Clase ci = clase(inversion), cs = ahorros.clase, cc = clase(costes), cv = clase(vida);
    if (ci == ninguna || cc == ninguna || cv == ninguna) return false;
    // With no year summed the sum is the int 0: -I + 0 is exact, and an int
    // result is left to the generic route.
    if (cs == entero && ci < real && cc < real && cv < real) return false;
    if (ci == entero && enteroDe(inversion) == LONG_MIN) return false;
    const bool productoEntero = cc == entero && cv == entero;
    double producto = 0.0;
    if (productoEntero && !numeros::productoEntero(enteroDe(costes), enteroDe(vida), producto)) {
        return false;
    }
    const double negacion =
        ci == entero ? static_cast<double>(-enteroDe(inversion)) : -valor(inversion, ci);
    const auto valorNeto = [productoEntero](const double* x) {
        return (x[0] + x[1]) - (productoEntero ? x[4] : x[2] * x[3]);
    };
    double v = 0.0;
    if (!calcular({negacion, ahorros.valor, valor(costes, cc), valor(vida, cv), producto},
                  valorNeto, v)) {
        return false;
    }
    salida = {v, mayor({cs, ci, cc, cv})};
    return true;
}

/* The whole value in doubles, where nothing can tell it from the generic
   route: int(vidaUtil + 1) computed directly, the host's own range (whose
   list of years is then never seen), a bounded number of years, and both
   the years' sum and the value in doubles.  False when any of it must go by
   the generic operations. */
bool vanEnDobles(const FormulaVan::Argumentos& a, numeros::EnDobles& salida) {
    using F = FormulaVan;
    long n = 0;
    if (!estado.rangeNativo || !cuentaDirecta(a[F::kVidaUtil], n) || n > kMaxAnosRapidos + 1) {
        return false;
    }
    numeros::EnDobles ahorros = {0.0, numeros::entero};  // no year: the int 0
    if (n >= 2 && !ahorrosEnDobles(a[F::kAhorroEconomicoAnual], a[F::kTasaIncrementoPrecioEnergia],
                                   a[F::kTasaRetornoInversion], n - 1, ahorros)) {
        return false;
    }
    return valorEnDobles(a[F::kInversionInicial], ahorros, a[F::kCostesMantenimientoAnual],
                         a[F::kVidaUtil], salida);
}

}  // namespace

bool VanEnTasas::preparar(const FormulaVan::Argumentos& a) {
    using F = FormulaVan;
    using namespace numeros;
    PyObject* const ahorro = a[F::kAhorroEconomicoAnual];
    PyObject* const tasaIncremento = a[F::kTasaIncrementoPrecioEnergia];
    PyObject* const inversion = a[F::kInversionInicial];
    PyObject* const costes = a[F::kCostesMantenimientoAnual];
    PyObject* const vida = a[F::kVidaUtil];
    long n = 0;
    if (!estado.rangeNativo || !cuentaDirecta(vida, n) || n > kMaxAnos + 1 ||
        interprete::divisionAvisa()) {
        return false;
    }
    anos_ = n >= 2 ? n - 1 : 0;
    // The same conditions as vanEnDobles's at a float rate: savings summed
    // from finite, positive bases; then the value's operands.
    const Clase ca = clase(ahorro), cg = clase(tasaIncremento);
    const Clase ci = clase(inversion), cc = clase(costes), cv = clase(vida);
    if (ci == ninguna || cc == ninguna || cv == ninguna) return false;
    if (ci == entero && enteroDe(inversion) == LONG_MIN) return false;
    if (anos_ > 0) {
        if (ca == ninguna || cg < real) return false;
        entradas_[0] = valor(ahorro, ca);
        entradas_[1] = 1.0 + valor(tasaIncremento, cg);
        if (!(entradas_[1] > 0.0 && Py_IS_FINITE(entradas_[0]) && Py_IS_FINITE(entradas_[1]))) {
            return false;
        }
        claseFija_ = mayor({ca, cg, ci, cc, cv});
    } else {
        // No year: the sum is the int 0, and an int value is not modelled.
        claseFija_ = mayor({ci, cc, cv});
        if (claseFija_ < real) return false;
    }
    productoEntero_ = cc == entero && cv == entero;
    producto_ = 0.0;
    if (productoEntero_ && !numeros::productoEntero(enteroDe(costes), enteroDe(vida), producto_)) {
        return false;
    }
    entradas_[2] = ci == entero ? static_cast<double>(-enteroDe(inversion)) : -valor(inversion, ci);
    entradas_[3] = valor(costes, cc);
    entradas_[4] = valor(vida, cv);
    return true;
}

void VanEnTasas::crecer(const double* x) {
    for (long i = 1; i <= anos_; ++i)
        crecidos_[i - 1] = x[0] * std::pow(x[1], static_cast<double>(i));
    negacion_ = x[2];
    restado_ = productoEntero_ ? producto_ : x[3] * x[4];
}

double VanEnTasas::en(double tasa) const {
    const double descuento = 1.0 + tasa;
    double s = 0.0;
    for (long i = 1; i <= anos_; ++i)
        s += crecidos_[i - 1] / std::pow(descuento, static_cast<double>(i));
    return (negacion_ + s) - restado_;
}

numeros::Clase VanEnTasas::claseEn(numeros::Clase tasa) const {
    return anos_ > 0 ? numeros::mayor({claseFija_, tasa}) : claseFija_;
}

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
            valor_actual_neto = numeros::crearReal(enDobles);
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
