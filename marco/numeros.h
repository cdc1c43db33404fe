// Double-precision routes beside the generic number operations.
//
// A route may compute in C doubles only what the generic operations would
// compute to the same bits, type and warnings: exact Python floats, exact
// ints that every operation converts to a double alike, and NumPy's float64
// scalars, whose arithmetic is IEEE double arithmetic and whose powers are
// the same libm `pow`.  A route falls back to the generic operations
// whenever an operand is of another type or a floating-point exception flag
// is raised (the generic operations then raise, warn or give what they
// give), so it never decides an error or a warning itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cfenv>
#include <initializer_list>

#include "marco/crear.h"
#include "marco/interprete.h"
#include "marco/libm.h"

namespace numeros {

/// The kinds of number that the routes model, ordered so that the kind of a
/// result of mixed operands is the larger of theirs (int with float gives a
/// float; anything with float64 gives a float64).
enum Clase { ninguna = 0, entero = 1, real = 2, float64 = 3 };

/// NumPy's float64 type, once seen; NumPy is not linked, it is recognised by
/// its static type's name and layout (a float subtype storing its value
/// where a float does).  The first thread that sees it stores it, once;
/// threads without the GIL read it at the same time, so it is atomic.
extern std::atomic<PyTypeObject*> tipoFloat64;
inline PyTypeObject* float64Visto() { return tipoFloat64.load(std::memory_order_acquire); }
bool esFloat64(PyTypeObject* tipo);

/// The value of an exact int that fits a C long.
inline long enteroDe(PyObject* o) { return interprete::valorEntero(o); }

/// The kind of `o`; an int is of kind `entero` only where the routes' cast
/// converts it as the host's operations do (interprete::enteroComoDoble).
inline Clase clase(PyObject* o) {
    PyTypeObject* t = Py_TYPE(o);
    if (t == &PyFloat_Type) return real;
    if (interprete::esEnteroPequeno(o))
        return interprete::enteroComoDoble(enteroDe(o)) ? entero : ninguna;
    if (t == float64Visto() || esFloat64(t)) return float64;
    return ninguna;
}

/// The value as the generic operations convert it to a double.
inline double valor(PyObject* o, Clase c) {
    return c == entero ? static_cast<double>(enteroDe(o)) : PyFloat_AS_DOUBLE(o);
}

/// The product of two ints of kind `entero` as a double, as the host
/// converts the int it makes of them.  False when the product overflows a C
/// long or its conversion is not the cast's.
inline bool productoEntero(long a, long b, double& x) {
    long p = 0;
    if (__builtin_mul_overflow(a, b, &p) || !interprete::enteroComoDoble(p)) return false;
    x = static_cast<double>(p);
    return true;
}

/// The kind of the result of operands of these kinds.
inline Clase mayor(std::initializer_list<Clase> clases) { return std::max(clases); }

/// A number computed in doubles: its value and the kind of number that the
/// generic operations would have made of it.
struct EnDobles {
    double valor;
    Clase clase;
};

/// A new float or NumPy float64, as `x.clase` says, of the value of `x`.
Ref crearNumero(const EnDobles& x);

/* The floating-point exception flags that a route watches: overflow,
   underflow, invalid operation and division by zero.  On x86-64 the doubles
   of the interpreter, of NumPy and of libm's pow are computed in SSE, whose
   flags live in MXCSR; reading and writing it directly is much cheaper than
   feclearexcept and fetestexcept, which also go through the x87 state. */
#if defined(__SSE2__)
constexpr unsigned kBanderas = 0x01 | 0x04 | 0x08 | 0x10;  // IE, ZE, OE, UE
inline void limpiarBanderas() { __builtin_ia32_ldmxcsr(__builtin_ia32_stmxcsr() & ~kBanderas); }
inline bool hayBanderas() { return (__builtin_ia32_stmxcsr() & kBanderas) != 0; }
#else
constexpr int kBanderas = FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID | FE_DIVBYZERO;
inline void limpiarBanderas() { std::feclearexcept(kBanderas); }
inline bool hayBanderas() { return std::fetestexcept(kBanderas) != 0; }
#endif

/// `x`, read as if changed at this point: arithmetic on it cannot be moved
/// before the flags are cleared.  (The compiler does not track the
/// floating-point environment, so it could otherwise compute early.)
inline double tras(double x) {
    asm volatile("" : "+m"(x));
    return x;
}

/// Runs a route's arithmetic, `calculo`, on the doubles `entradas` into
/// `salida`, so that it can be told whether it raised anything: the flags
/// and errno are cleared, the inputs read only after that, and the result
/// stored to a volatile before the flags are read.  False when a flag or
/// errno was raised; the generic operations must then decide.  Both are the
/// calling thread's own (MXCSR, like the x87 status word, is part of each
/// thread's register state, which the kernel saves and restores at every
/// switch; errno is thread-local), so routes running at the same time on
/// other threads, with the GIL off, neither see nor clear them.
template <std::size_t N, typename F>
bool calcular(const double (&entradas)[N], F calculo, double& salida) {
    limpiarBanderas();
    errno = 0;
    double x[N];
    for (std::size_t k = 0; k < N; ++k) x[k] = tras(entradas[k]);
    const volatile double r = calculo(static_cast<const double*>(x));
    if (errno != 0 || hayBanderas()) return false;
    salida = r;
    return true;
}

}  // namespace numeros
