// The call frame of the module's public functions: argument binding, the
// failure exit with its traceback entry, and the object operations that the
// calculations are written in.
#pragma once

#include <cstddef>
#include <utility>

#include "marco/crear.h"
#include "marco/entorno.h"
#include "marco/interprete.h"
#include "marco/ref.h"
#include "marco/rutas.h"

// ---------------------------------------------------------------------------
// The contract of a public function, argument binding and the failure exit
// ---------------------------------------------------------------------------

/// One parameter of a public function: its position in binding order, its
/// name and its default.  Both are objects of the module-wide state, made
/// by the initialisation, so they are reached through their slots.
struct ParametroFirma {
    int posicion;
    PyObject* const* nombre;
    PyObject* const* defecto;
};

/// What binding, the failure exit and the module's own calls need to know of
/// a public function.
struct Firma {
    const char* nombre;                // name in binding messages: "formulaVan"
    const char* nombreTraza;           // function name of its traceback entries
    PyObject* const* global;           // the name of the module global it is bound to
    int lineaDefinicion;               // line recorded for binding failures
    const ParametroFirma* parametros;  // in binding order
    Py_ssize_t cuantos;                // how many
    const PyMethodDef* definicion;     // the method record of its function object
};

/// Whether a table of parameters lists the positions 0, 1, ... in order;
/// each function's contract asserts it, so that the compiler checks it.
template <std::size_t N>
constexpr bool enOrden(const ParametroFirma (&tabla)[N]) {
    for (std::size_t k = 0; k < N; ++k) {
        if (tabla[k].posicion != static_cast<int>(k)) return false;
    }
    return true;
}

/// The arguments of one public function, one slot per parameter, indexed
/// by that function's own parameter enumeration `P` and nothing else.  A
/// slot holds a borrowed reference.
template <typename P, std::size_t N>
class Argumentos {
  public:
    PyObject*& operator[](P p) { return v_[p]; }
    PyObject* operator[](P p) const { return v_[p]; }
    PyObject** datos() { return v_; }
    PyObject* const* datos() const { return v_; }

  private:
    PyObject* v_[N] = {};
};

/// Binds the positional tuple and the keyword dictionary (or null) of a call
/// to the slots: the defaults, then borrowed references to the caller's
/// objects.  On failure the exception is set, the traceback entry of the
/// definition line added, and false returned.
bool enlazar(const Firma& firma, PyObject* args, PyObject* kwds, PyObject** slots);

/// The entry point of the public function of contract `C` as the
/// interpreter calls it: binds the arguments and runs the body.
template <class C>
PyObject* entrada(PyObject* /*self*/, PyObject* args, PyObject* kwds) {
    typename C::Argumentos a;
    if (!enlazar(C::firma, args, kwds, a.datos())) return nullptr;
    return C::cuerpo(a);
}

/// `entrada<C>` in the type that a method record stores.
template <class C>
PyCFunction entradaConClaves() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entrada<C>));
}

/// Adds one traceback entry (function name, source file, line) to the
/// pending exception.  When the entry cannot be made, the error of making it
/// takes the place of the pending exception.
void anadirTraza(const char* nombreFuncion, int linea);

/// The source line of the statement that failed.  A failure point records
/// it with FALLA, which leaves through the function's one failure exit, the
/// label `error`, where `fallo` adds the traceback entry.  The temporaries of
/// the failing statement are released on the way out of their block, before
/// the entry; the function's locals after it, as the function returns.
struct ErrorLocation {
    int linea = 0;
    PyObject* fallo(const Firma& firma) const {
        anadirTraza(firma.nombreTraza, linea);
        return nullptr;
    }
};

#define FALLA(n)           \
    do {                   \
        donde.linea = (n); \
        goto error;        \
    } while (0)

// ---------------------------------------------------------------------------
// Object operations.  Each returns a new reference, or null with the
// interpreter's exception set; a `bool` or `int` result is negative (or
// false) on failure.  None records a source line: the statement that uses
// one does.
// ---------------------------------------------------------------------------

inline Ref sumar(Handle a, Handle b) { return Ref::steal(PyNumber_Add(a, b)); }
inline Ref sumarEnSitio(Handle a, Handle b) { return Ref::steal(PyNumber_InPlaceAdd(a, b)); }
inline Ref restar(Handle a, Handle b) { return Ref::steal(PyNumber_Subtract(a, b)); }
inline Ref multiplicar(Handle a, Handle b) { return Ref::steal(PyNumber_Multiply(a, b)); }
/// Classic division: floors when both operands are integers.
inline Ref dividir(Handle a, Handle b) { return Ref::steal(interprete::dividirClasico(a, b)); }
inline Ref potencia(Handle a, Handle b) { return Ref::steal(PyNumber_Power(a, b, Py_None)); }
inline Ref negar(Handle a) { return Ref::steal(PyNumber_Negative(a)); }
/// What int(x) gives.
inline Ref aEntero(Handle a) { return Ref::steal(interprete::aEnteroPython(a)); }
/// What float(x) gives; an exact float is its own conversion.
inline Ref aReal(Handle a) {
    return PyFloat_CheckExact(a.get()) ? Ref::borrow(a) : Ref::steal(PyNumber_Float(a));
}
inline Ref atributo(Handle o, Handle nombre) { return Ref::steal(PyObject_GetAttr(o, nombre)); }

/// The result of range or zip (consumed; null passes through) as the list
/// that they return on Python 2, made before its loop.
inline Ref comoLista(Ref o) {
    if (!o) return o;
    return Ref::steal(interprete::comoLista(o.release()));
}

/// The builtin `nombre`, looked up now; NameError when the builtins lack it.
Ref buscarBuiltin(PyObject* nombre);

/// The module global `nombre`, looked up now: the module's dictionary first,
/// then the builtins; NameError when neither has it.
Ref buscarGlobal(PyObject* nombre);

/// The interpreter's generic call, with its recursion check and its errors.
inline Ref llamar(Handle f, Handle args, PyObject* kwds = nullptr) {
    return Ref::steal(PyObject_Call(f, args, kwds));
}

/// The recursion check of an operation that a route leaves out: false, with
/// the interpreter's recursion-limit error set, where the thread's depth
/// would make that operation fail before it ran.
inline bool comprobarProfundidad(const char* donde = interprete::kEnLlamada) {
    if (Py_EnterRecursiveCall(donde)) return false;
    Py_LeaveRecursiveCall();
    return true;
}

/// Whether `k` nested recursion checks made from here would all pass: for a
/// route that leaves out calls whose checks nest up to that depth.
inline bool hayProfundidad(int k) { return interprete::profundidadLibre() >= k; }

/// The recursion check that the call of the host's `range` makes, for a
/// route that leaves that call out.
inline bool comprobarProfundidadDeRange() {
    return comprobarProfundidad(interprete::kProfundidadDeRange);
}

/// The truth test: 1, 0, or -1 on failure.  True, False and None are
/// answered without a call.
inline int verdad(Handle o) {
    if (o.get() == Py_True) return 1;
    if (o.get() == Py_False || o.get() == Py_None) return 0;
    return PyObject_IsTrue(o);
}

/// Rich comparison followed by the truth test of its result: 1, 0 or -1.
int comparar(Handle a, Handle b, int op);

/// Whether the pending exception of type `tipo` is a StopIteration.  Never
/// fails: an error of the subclass test is reported as unraisable.
bool esStopIteration(PyObject* tipo);

/// The loop of a `for` statement.  An exact list or tuple is walked by
/// index, its length read afresh at each step; anything else through its
/// iterator.
class Recorrido {
  public:
    enum Paso { elemento, fin, fallo };

    /// Starts the walk over `iterable`, which the loop takes over; false on
    /// failure.
    bool empezar(Ref iterable);
    /// The next element into `salida`; at the end of the walk StopIteration
    /// (or a subclass of it) is cleared, any other exception is the failure.
    Paso siguiente(Ref& salida);

  private:
    Ref fuente_;
    Py_ssize_t indice_ = -1;  // -1: fuente_ is an iterator
};

/// Unpacks `objeto` (consumed, and null passes through as a failure) into
/// exactly two new references, with the interpreter's ValueErrors for a wrong
/// count.  The targets are set only on success, first `a` then `b`.
bool desempaquetar(Ref objeto, Ref& a, Ref& b);

// ---------------------------------------------------------------------------
// Calls from one of the module's functions to another
// ---------------------------------------------------------------------------

/// Whether `f` is the function object of the method record `definicion`.
inline bool esPropia(PyObject* f, const PyMethodDef* definicion) {
    return PyCFunction_Check(f) && reinterpret_cast<PyCFunctionObject*>(f)->m_ml == definicion;
}

/// The generic call of `funcion` with the arguments `slots` of `firma`'s
/// function, every one by keyword: a new dictionary, in parameter order.
Ref llamarConClaves(PyObject* funcion, const Firma& firma, PyObject* const* slots);

/// Calls `funcion`, the object now bound to the name of the module's own
/// function of contract `C`, with `a`, every argument by keyword.  While it
/// is still the module's own function object its body runs straight away,
/// inside the generic call's recursion check: it would see the same
/// keywords and fail the same way.
template <class C>
Ref llamarPorClave(PyObject* funcion, const typename C::Argumentos& a) {
    if (rutasRapidas && esPropia(funcion, &C::definicion)) {
        if (Py_EnterRecursiveCall(interprete::kEnLlamada)) return Ref();
        Ref r = Ref::steal(C::cuerpo(a));
        Py_LeaveRecursiveCall();
        return r;
    }
    return llamarConClaves(funcion, C::firma, a.datos());
}

/// The module global of `C`'s name, looked up now, called with `a`.
template <class C>
Ref llamarGlobal(const typename C::Argumentos& a) {
    Ref funcion = buscarGlobal(*C::firma.global);
    if (!funcion) return funcion;
    return llamarPorClave<C>(funcion.get(), a);
}
