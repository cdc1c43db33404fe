// tir: the internal rate of return of a set of measures, as a fraction.
//
//   vidaMasLongeva = max(arrayVidaUtil)
//   inversionTotal = 0
//   for i, v in zip(arrayInversionInicial, arrayVidaUtil):
//       inversionTotal += i * vidaMasLongeva / float(v)
//   costesMantenimientoAnual = sum(arrayCostesMantenimientoAnual)
//       (Python 2.7's sum while `sum` is the host's own builtin)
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

#include "finanzas/tir.h"

#include <algorithm>

#include "finanzas/aproximacion.h"
#include "finanzas/formula_van.h"
#include "marco/crear.h"
#include "marco/entorno.h"
#include "marco/interprete.h"
#include "marco/numeros.h"
#include "marco/protocolo.h"
#include "marco/ref.h"
#include "marco/rutas.h"
#include "marco/traza.h"

namespace {

/// The totals that every pass and every evaluation passes on.
struct Totales {
    PyObject* inversionTotal;
    PyObject* ahorroEconomicoAnual;
    PyObject* tasaIncrementoPrecioEnergia;
    PyObject* costesMantenimientoAnual;
    PyObject* vidaMasLongeva;
};

/// The arguments of formulaVan or funcionTirAproximacion (`C`) with the
/// five totals, which both take under the same names, filled in.
template <class C>
typename C::Argumentos conTotales(const Totales& t) {
    typename C::Argumentos a;
    a[C::kInversionInicial] = t.inversionTotal;
    a[C::kAhorroEconomicoAnual] = t.ahorroEconomicoAnual;
    a[C::kTasaIncrementoPrecioEnergia] = t.tasaIncrementoPrecioEnergia;
    a[C::kCostesMantenimientoAnual] = t.costesMantenimientoAnual;
    a[C::kVidaUtil] = t.vidaMasLongeva;
    return a;
}

/// funcionTirAproximacion(...) as bound now, every argument by keyword: the
/// bracket it returns, not yet unpacked.
Ref pasada(const Totales& t, PyObject* tasaInicial, PyObject* tasaFinal, PyObject* step) {
    using A = Aproximacion;
    A::Argumentos a = conTotales<A>(t);
    a[A::kTasaInicial] = tasaInicial;
    a[A::kTasaFinal] = tasaFinal;
    a[A::kStep] = step;
    return llamarGlobal<A>(a);
}

/// formulaVan(...) as bound now, every argument by keyword.
Ref van(const Totales& t, PyObject* tasa) {
    using F = FormulaVan;
    F::Argumentos a = conTotales<F>(t);
    a[F::kTasaRetornoInversion] = tasa;
    return llamarGlobal<F>(a);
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
    if (std::min(clases) < real || interprete::divisionAvisa()) return false;
    const auto interpolada = [](const double* x) {
        return x[0] - (x[0] - x[1]) * x[2] / (x[2] - x[3]);
    };
    double t = 0.0;
    if (!calcular({PyFloat_AS_DOUBLE(a), PyFloat_AS_DOUBLE(b), PyFloat_AS_DOUBLE(va),
                   PyFloat_AS_DOUBLE(vb)},
                  interpolada, t)) {
        return false;
    }
    salida = {t, mayor(clases)};
    return true;
}

// The totals in doubles.  Where `max`, `zip` and `sum` are the host's own and
// the three sequences are lists of floats and ints of kind `entero`, the
// totals are made without calling them:
//
//   max: the first item of the largest value (the comparisons of such
//        numbers are those of their doubles; all finite);
//   the loop over zip: each product, int by int exactly or else in doubles,
//        divided by the life as a float, added from the int 0;
//   sum: Python 2.7's sum from the int 0, an int while the items are.
//
// The route is taken only with room for the recursion checks of the three
// calls and of max's comparisons, which then pass; nothing else of them can
// be seen.

/// A sum as the totals make it: an int, or a float.
struct EnDoblesOEntero {
    bool esEntero;
    long entero;
    double real;
};

/// The most items of a list that the totals in doubles take.
constexpr Py_ssize_t kMaxMedidas = 32;

/// The values of a list's items as the totals read them.
struct ListaEnDobles {
    Py_ssize_t n = 0;
    numeros::Clase clases[kMaxMedidas] = {};
    long enteros[kMaxMedidas] = {};
    double valores[kMaxMedidas] = {};
};

/// Reads the list `o`, whose items must be finite floats or ints of kind
/// `entero`, at most kMaxMedidas of them; with `mayor`, also the
/// first item of the largest value (a new reference), and false for an
/// empty list.  False when the route does not apply.  Read under the list's
/// lock, so that another thread cannot change it meanwhile.
///
/// max compares an int with an int, and an int with a float, exactly: the
/// lives are compared as doubles only where each int is one that a double
/// holds exactly (Python 2.7's routes take every int for arithmetic, whose
/// conversion is the cast's, but not for that comparison).
bool leerLista(PyObject* o, ListaEnDobles& l, Ref* mayor = nullptr) {
    using namespace numeros;
    if (!PyList_CheckExact(o)) return false;
    // cppcheck-suppress unreadVariable ; held for the block
    const interprete::SeccionCritica cerrada(o);
    l.n = PyList_GET_SIZE(o);
    if (l.n > kMaxMedidas || (mayor && l.n == 0)) return false;
    Py_ssize_t indice = 0;
    for (Py_ssize_t k = 0; k < l.n; ++k) {
        PyObject* x = PyList_GET_ITEM(o, k);
        const Clase c = clase(x);
        if (c != entero && c != real) return false;
        l.clases[k] = c;
        l.enteros[k] = c == entero ? enteroDe(x) : 0;
        if (mayor && c == entero && !interprete::enteroExacto(l.enteros[k])) return false;
        l.valores[k] = valor(x, c);
        if (!Py_IS_FINITE(l.valores[k])) return false;
        if (k > 0 && l.valores[k] > l.valores[indice]) indice = k;
    }
    if (mayor) *mayor = Ref::borrow(PyList_GET_ITEM(o, indice));
    return true;
}

/// Python 2.7's sum of a list read by leerLista, from the int 0: the int,
/// or the float once an item is a float.  False where the int does not fit
/// a C long or its conversion to a double would not be exact.
bool sumaEnDobles(const ListaEnDobles& l, EnDoblesOEntero& salida) {
    long entero = 0;
    Py_ssize_t k = 0;
    for (; k < l.n && l.clases[k] == numeros::entero; ++k) {
        if (__builtin_add_overflow(entero, l.enteros[k], &entero)) return false;
    }
    salida.esEntero = k == l.n;
    salida.entero = entero;
    if (salida.esEntero) return true;
    if (!interprete::enteroComoDoble(entero)) return false;
    const double inicio = static_cast<double>(entero);
    const auto suma = [&l, k](const double* x) {
        double s = x[0];
        for (Py_ssize_t j = k; j < l.n; ++j) s += numeros::tras(l.valores[j]);
        return s;
    };
    return numeros::calcular({inicio}, suma, salida.real);
}

/* The totals computed: 1 when made, 0 when the route does not apply (a
   sequence that is no list or has items of other kinds, a zero life, a
   product or a sum beyond what the route models, a flag raised); -1 on
   failure, with the error set and the line into `linea`. */
int calcularTotales(PyObject* inversiones, PyObject* costes, PyObject* vidas, Ref& vidaMasLongeva,
                    Ref& inversionTotal, Ref& costesTotal, int& linea) {
    using namespace numeros;
    ListaEnDobles i, c, v;
    Ref mayor;
    if (!leerLista(vidas, v, &mayor) || !leerLista(inversiones, i) || !leerLista(costes, c))
        return 0;
    // The largest life, by value; and each term i * V / float(v).
    Py_ssize_t mayorIndice = 0;
    for (Py_ssize_t k = 1; k < v.n; ++k) {
        if (v.valores[k] > v.valores[mayorIndice]) mayorIndice = k;
    }
    const Clase claseVida = v.clases[mayorIndice];
    const long vidaEntera = v.enteros[mayorIndice];
    const Py_ssize_t pares = std::min(i.n, v.n);
    double productos[kMaxMedidas] = {};
    for (Py_ssize_t k = 0; k < pares; ++k) {
        // A zero life divides by zero, which the generic division raises
        // (an infinite product over it would raise no flag).
        if (v.valores[k] == 0.0) return 0;
        if (i.clases[k] == entero && claseVida == entero) {
            if (!productoEntero(i.enteros[k], vidaEntera, productos[k])) return 0;
        }
    }
    const auto inversion = [&](const double* x) {
        double total = 0.0;
        for (Py_ssize_t k = 0; k < pares; ++k) {
            const double p = i.clases[k] == entero && claseVida == entero
                                 ? tras(productos[k])
                                 : tras(i.valores[k]) * x[0];
            total += p / tras(v.valores[k]);
        }
        return total;
    };
    double total = 0.0;
    if (pares > 0 && !calcular({v.valores[mayorIndice]}, inversion, total)) return 0;
    EnDoblesOEntero suma{};
    if (!sumaEnDobles(c, suma)) return 0;
    linea = Tir::kLineaInversion;
    Ref hecha = pares > 0 ? Ref::steal(crear::real(total)) : Ref::borrow(estado.enteroCero);
    if (!hecha) return -1;
    linea = Tir::kLineaSum;
    Ref sumada = Ref::steal(suma.esEntero ? crear::entero(suma.entero) : crear::real(suma.real));
    if (!sumada) return -1;
    vidaMasLongeva = std::move(mayor);
    inversionTotal = std::move(hecha);
    costesTotal = std::move(sumada);
    return 1;
}

/// The levels of recursion checks that the generic totals nest below tir's
/// body (the call of max and its comparisons), with room to spare: with
/// fewer left the generic statements run, and fail where they fail.
constexpr int kProfundidadTotales = 4;

/* The totals in doubles, into the three Refs: 1 when made, 0 when the route
   does not apply (the generic statements then run as if it had not been
   tried), -1 on failure, with the error set and the line into `linea`.
   With room for the recursion checks that the calls of max, zip and sum
   make, those checks pass, and leave nothing to be seen. */
int totalesEnDobles(PyObject* inversiones, PyObject* costes, PyObject* vidas, Ref& vidaMasLongeva,
                    Ref& inversionTotal, Ref& costesTotal, int& linea) {
    if (!estado.totalesNativos || interprete::divisionAvisa() ||
        !hayProfundidad(kProfundidadTotales)) {
        return 0;
    }
    return calcularTotales(inversiones, costes, vidas, vidaMasLongeva, inversionTotal, costesTotal,
                           linea);
}

// The passes in doubles.  Where nothing can tell the difference, the three
// passes, each made once more where it finds no bracket inside a real
// interval, the two final values and the interpolation are made on doubles:
// each pass is funcionTirAproximacion's walk in doubles (pasadaEnDobles), and
// a value already computed at a rate is reused.

/// The levels of recursion checks that the generic passes nest below tir's
/// body (a pass, its arange or formulaVan, that one's range or comparison),
/// with room to spare: with fewer left the generic passes run, and fail
/// where they fail.
constexpr int kProfundidadPasadas = 10;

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
    Ref repetida = pasada(t, a, fin.get(), step);
    fin.reset();
    if (!desempaquetar(std::move(repetida), tasaA, tasaB)) return Estrechado::falloPasada;
    hay = hayHorquilla(tasaA.get(), tasaB.get());
    if (hay < 0) return Estrechado::falloPrueba;
    return hay ? Estrechado::horquilla : Estrechado::extremo;
}

/// estrechar in doubles: the pass inside (a, b), made once more up to
/// b + step when it finds no bracket although a < b.  A failure is the walk
/// leaving the route.
Estrechado estrecharEnDobles(const ModeloVan& f, const TasaEnDobles& a, const TasaEnDobles& b,
                             double step, TasaEnDobles& tasaA, TasaEnDobles& tasaB) {
    int hay = pasadaEnDobles(f, a, b.valor, step, tasaA, tasaB);
    if (hay != 0) return hay > 0 ? Estrechado::horquilla : Estrechado::falloPasada;
    if (!(a.valor < b.valor)) return Estrechado::ninguna;
    hay = pasadaEnDobles(f, a, b.valor + step, step, tasaA, tasaB);
    if (hay != 0) return hay > 0 ? Estrechado::horquilla : Estrechado::falloPasada;
    return Estrechado::extremo;
}

// The names that the passes look up, and what the double passes stand in
// for: the module's own funcionTirAproximacion and formulaVan among its
// globals, NumPy as imported there, and NumPy's own arange in its module.
bool esBusquedaPropia(PyObject* o) { return esPropia(o, &Aproximacion::definicion); }
bool esValorPropio(PyObject* o) { return esPropia(o, &FormulaVan::definicion); }
// cppcheck-suppress constParameter ; the type of interprete::Vigilada's tests
bool esNumpyImportado(PyObject* o) { return o == estado.numpy; }
// cppcheck-suppress constParameter
bool esArangePropio(PyObject* o) { return o == estado.arange; }
enum { kBusqueda, kValor, kNumpy, kArange, kVigiladas };
interprete::Vigilada vigiladas[kVigiladas];

/// Whether those names are still bound to what the double passes stand in
/// for (NumPy's module still of the module type, whose attributes are its
/// dictionary's entries).
bool globalesPropios() {
    return estado.arange && Py_TYPE(estado.numpy) == &PyModule_Type &&
           vigiladas[kBusqueda].aceptada() && vigiladas[kValor].aceptada() &&
           vigiladas[kNumpy].aceptada() && vigiladas[kArange].aceptada();
}

/* Everything after the totals in doubles: into `salida` the rate, or None
   (`salida.clase` ninguna).  `linea` is the line of a failure to make the
   result.  False when the route does not apply: a name rebound, too little
   room for the recursion checks, classic divisions that may warn, figures
   that formulaVan's double route does not take, a flag raised, or a walk
   that left the route; the generic passes then run as if it had not. */
bool pasadasEnDobles(const Totales& t, numeros::EnDobles& salida, int& linea) {
    using namespace numeros;
    if (!float64Visto() || !globalesPropios() || !hayProfundidad(kProfundidadPasadas) ||
        interprete::divisionAvisa()) {
        return false;
    }
    ModeloVan f;
    if (!f.preparar(conTotales<FormulaVan>(t), ModeloVan::kMaxAnosGuardados)) return false;
    // Filled by fijar for the years summed, the only ones read.
    double crecidos[ModeloVan::kMaxAnosGuardados];
    bool aplica = true;
    const auto pasadas = [&](const double* x) {
        f.fijar(x, crecidos);
        const TasaEnDobles cero = {0.0, real, false, 0.0};
        TasaEnDobles a1{}, b1{}, a2{}, b2{}, a3{}, b3{};
        salida.clase = ninguna;
        const int hay = pasadaEnDobles(f, cero, Tir::kFinPasada1, Tir::kPasoPasada1, a1, b1);
        if (hay <= 0) {
            aplica = hay == 0;
            return 0.0;
        }
        // The second pass, and the third inside its bracket; b1 or b2 itself
        // when the one made last found no bracket even when redone.
        const TasaEnDobles* previa = &b1;
        linea = Tir::kLineaPasada2;
        Estrechado fin = estrecharEnDobles(f, a1, b1, Tir::kPasoPasada2, a2, b2);
        if (fin == Estrechado::horquilla) {
            previa = &b2;
            linea = Tir::kLineaPasada3;
            fin = estrecharEnDobles(f, a2, b2, Tir::kPasoPasada3, a3, b3);
        }
        if (fin == Estrechado::extremo) {
            salida.clase = previa->clase;
            return previa->valor;
        }
        if (fin != Estrechado::horquilla) {
            aplica = fin == Estrechado::ninguna;
            return 0.0;
        }
        const double va = a3.evaluada ? a3.van : f.en(a3.valor), vb = b3.van;
        salida.clase = mayor({a3.clase, b3.clase, f.claseEn(a3.clase), f.claseEn(b3.clase)});
        linea = Tir::kLineaInterpolacion;
        return a3.valor - (a3.valor - b3.valor) * va / (va - vb);
    };
    return calcular(f.entradas(), pasadas, salida.valor) && aplica;
}

}  // namespace

PyObject* Tir::cuerpo(const Argumentos& a) {
    PyObject* const arrayInversionInicial = a[kArrayInversionInicial];
    PyObject* const ahorroEconomicoAnual = a[kAhorroEconomicoAnual];
    PyObject* const tasaIncrementoPrecioEnergia = a[kTasaIncrementoPrecioEnergia];
    PyObject* const arrayCostesMantenimientoAnual = a[kArrayCostesMantenimientoAnual];
    PyObject* const arrayVidaUtil = a[kArrayVidaUtil];

    ErrorLocation donde;
    Ref vidaMasLongeva, inversionTotal, i, v, costesMantenimientoAnual;
    Ref tasaA1, tasaB1, tasaA2, tasaB2, tasaA3, tasaB3, vanA3, vanB3, tasaTir;
    Totales t = {};
    int hay = 0;

    if (rutasRapidas) {
        // Where nothing can tell, the three totals without the calls of max,
        // zip and sum, to the same objects, values and types.
        int linea = 0;
        hay = totalesEnDobles(arrayInversionInicial, arrayCostesMantenimientoAnual, arrayVidaUtil,
                              vidaMasLongeva, inversionTotal, costesMantenimientoAnual, linea);
        if (hay < 0) FALLA(linea);
    }
    if (!hay) {
        // The totals by the generic statements.
        {
            // vidaMasLongeva = max(arrayVidaUtil)
            Ref argumentos = crear::tuplaDe(arrayVidaUtil);
            if (!argumentos) FALLA(kLineaMax);
            vidaMasLongeva = llamar(estado.max, argumentos);
            if (!vidaMasLongeva) FALLA(kLineaMax);
        }
        {
            inversionTotal = Ref::borrow(estado.enteroCero);
            // for i, v in zip(arrayInversionInicial, arrayVidaUtil):
            Recorrido pares;
            {
                Ref argumentos = crear::tuplaDe(arrayInversionInicial, arrayVidaUtil);
                if (!argumentos) FALLA(kLineaZip);
                Ref z = comoLista(llamar(estado.zip, argumentos));
                if (!z) FALLA(kLineaZip);
                argumentos.reset();
                if (!pares.empezar(std::move(z))) FALLA(kLineaZip);
            }
            for (;;) {
                Ref par;
                const Recorrido::Paso paso = pares.siguiente(par);
                if (paso == Recorrido::fallo) FALLA(kLineaZip);
                if (paso == Recorrido::fin) break;
                if (!desempaquetar(std::move(par), i, v)) FALLA(kLineaZip);

                // inversionTotal += i * vidaMasLongeva / float(v)
                Ref producto = multiplicar(i, vidaMasLongeva);
                if (!producto) FALLA(kLineaInversion);
                Ref vida = aReal(v);
                if (!vida) FALLA(kLineaInversion);
                Ref cociente = dividir(producto, vida);
                if (!cociente) FALLA(kLineaInversion);
                producto.reset();
                vida.reset();
                Ref acumulado = sumarEnSitio(inversionTotal, cociente);
                if (!acumulado) FALLA(kLineaInversion);
                cociente.reset();
                inversionTotal = std::move(acumulado);
            }
        }
        {
            // costesMantenimientoAnual = sum(arrayCostesMantenimientoAnual)
            costesMantenimientoAnual = llamarSum(arrayCostesMantenimientoAnual);
            if (!costesMantenimientoAnual) FALLA(kLineaSum);
        }
    }
    t = {inversionTotal.get(), ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
         costesMantenimientoAnual.get(), vidaMasLongeva.get()};

    {
        // Where nothing can tell, the passes and the interpolation in doubles,
        // to the same bits and types as the operations below.
        numeros::EnDobles enDobles = {0.0, numeros::ninguna};
        int linea = 0;
        if (rutasRapidas && pasadasEnDobles(t, enDobles, linea)) {
            if (enDobles.clase == numeros::ninguna) return Ref::borrow(Py_None).release();
            tasaTir = numeros::crearNumero(enDobles);
            if (!tasaTir) FALLA(linea);
            return tasaTir.release();
        }
    }

    // tasaA1, tasaB1 = funcionTirAproximacion(..., 0.0, 200.0, 0.1)
    if (!desempaquetar(pasada(t, estado.cero, estado.doscientos, estado.decima), tasaA1, tasaB1))
        FALLA(kLineaPasada1);
    hay = hayHorquilla(tasaA1.get(), tasaB1.get());
    if (hay < 0) FALLA(kLineaHorquilla1);
    if (!hay) return Ref::borrow(Py_None).release();

    // tasaA2, tasaB2 = funcionTirAproximacion(..., tasaA1, tasaB1, 0.01)
    switch (estrechar(t, tasaA1.get(), tasaB1.get(), estado.centesima, tasaA2, tasaB2)) {
        case Estrechado::horquilla: break;
        case Estrechado::ninguna: return Ref::borrow(Py_None).release();
        case Estrechado::extremo: return Ref::borrow(tasaB1.get()).release();
        case Estrechado::falloPasada: FALLA(kLineaPasada2);
        case Estrechado::falloPrueba: FALLA(kLineaHorquilla2);
    }

    // tasaA3, tasaB3 = funcionTirAproximacion(..., tasaA2, tasaB2, 0.001)
    switch (estrechar(t, tasaA2.get(), tasaB2.get(), estado.milesima, tasaA3, tasaB3)) {
        case Estrechado::horquilla: break;
        case Estrechado::ninguna: return Ref::borrow(Py_None).release();
        case Estrechado::extremo: return Ref::borrow(tasaB2.get()).release();
        case Estrechado::falloPasada:
        case Estrechado::falloPrueba: FALLA(kLineaPasada3);
    }

    // vanA3 = formulaVan(..., tasaRetornoInversion=tasaA3, ...), and the same at tasaB3
    vanA3 = van(t, tasaA3.get());
    if (!vanA3) FALLA(kLineaVanA);
    vanB3 = van(t, tasaB3.get());
    if (!vanB3) FALLA(kLineaVanB);

    {
        // tasaTir = tasaA3 - (tasaA3 - tasaB3) * vanA3 / (vanA3 - vanB3)
        numeros::EnDobles enDobles = {0.0, numeros::ninguna};
        if (rutasRapidas &&
            interpolarEnDobles(tasaA3.get(), tasaB3.get(), vanA3.get(), vanB3.get(), enDobles)) {
            tasaTir = numeros::crearNumero(enDobles);
            if (!tasaTir) FALLA(kLineaInterpolacion);
            return tasaTir.release();
        }
        Ref d1 = restar(tasaA3, tasaB3);
        if (!d1) FALLA(kLineaInterpolacion);
        Ref m = multiplicar(d1, vanA3);
        if (!m) FALLA(kLineaInterpolacion);
        d1.reset();
        Ref d2 = restar(vanA3, vanB3);
        if (!d2) FALLA(kLineaInterpolacion);
        Ref q = dividir(m, d2);
        if (!q) FALLA(kLineaInterpolacion);
        m.reset();
        d2.reset();
        tasaTir = restar(tasaA3, q);
        if (!tasaTir) FALLA(kLineaInterpolacion);
    }
    return tasaTir.release();

error:
    return donde.fallo(firma);
}

void Tir::vigilarNombres() {
    if (!estado.arange || !PyModule_Check(estado.numpy)) return;  // no double passes
    PyObject* const g = entorno.globales;
    vigiladas[kBusqueda].poner(g, *Aproximacion::firma.global, esBusquedaPropia);
    vigiladas[kValor].poner(g, *FormulaVan::firma.global, esValorPropio);
    vigiladas[kNumpy].poner(g, estado.nombre.numpy, esNumpyImportado);
    vigiladas[kArange].poner(PyModule_GetDict(estado.numpy), estado.nombre.arange, esArangePropio);
    interprete::Vigilada::vigilar(vigiladas, kVigiladas);
}

PyMethodDef Tir::definicion = registroDeMetodo<Tir>(
    "\n"
    "    Devuelve el tir en tanto por uno\n"
    "    Funcion funcionTirAproximacion hace iteracion de calculo del van con los tir que le "
    "pasamos,\n"
    "    y distintos step.\n"
    "    Se llama tres veces, uno para step de 1%, 0.1% y 0.01%\n"
    "    Una vez nos hemos acercado a un error del 0.0% se interpola entre el que da el van + y "
    "el van -\n"
    "    ");
