// The call frame of the module's public functions: argument binding, the
// failure exit with its traceback entry, and the object operations that the
// calculations are written in.
#pragma once

#include <utility>

#include "marco/crear.h"
#include "marco/ref.h"
#include "modulo/estado.h"

// ---------------------------------------------------------------------------
// Argument binding and the failure exit
// ---------------------------------------------------------------------------

/// The body of a public function, run on its bound parameters.
using Cuerpo = PyObject* (*)(PyObject* const* parametros);

/// What binding, the failure exit and the module's own calls need to know of
/// a public function.
struct Firma {
    const char* nombre;            // name in binding messages: "formulaVan"
    const char* nombreTraza;       // function name of its traceback entries
    int lineaDefinicion;           // line recorded for binding failures
    Py_ssize_t parametros;         // number of parameters, all optional
    PyObject* const* nombres[8];   // the parameter names, in binding order
    PyObject* const* defectos[8];  // their defaults, ModuleState objects
    Cuerpo cuerpo;
    const PyMethodDef* definicion;  // the method record of its function object
};

/// Binds the positional tuple and the keyword dictionary (or null) of a call
/// to the slots, which hold the defaults on entry and borrowed references to
/// the caller's objects on return.  On failure the exception is set, the
/// traceback entry of the definition line added, and false returned.
bool enlazar(const Firma& firma, PyObject* args, PyObject* kwds, PyObject** slots);

/// The entry point of a public function as the interpreter calls it: binds
/// the arguments over the defaults and runs the body.
template <const Firma& F>
PyObject* entrada(PyObject* /*self*/, PyObject* args, PyObject* kwds) {
    PyObject* p[8];
    for (Py_ssize_t k = 0; k < F.parametros; ++k) p[k] = *F.defectos[k];
    if (!enlazar(F, args, kwds, p)) return nullptr;
    return F.cuerpo(p);
}

/// `entrada<F>` in the type that a method record stores.
template <const Firma& F>
PyCFunction entradaConClaves() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entrada<F>));
}

/// Calls `funcion`, the object now bound to the name of the module's own
/// function `firma`, with `argumentos` for its parameters, every one by
/// keyword.  While it is still the module's own function object its body
/// runs straight away, inside the generic call's recursion check: it would
/// see the same keywords and fail the same way.
Ref llamarPorClave(PyObject* funcion, const Firma& firma, PyObject* const* argumentos);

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
/// Classic division: floors when both operands are ints or longs.
inline Ref dividir(Handle a, Handle b) { return Ref::steal(PyNumber_Divide(a, b)); }
inline Ref potencia(Handle a, Handle b) { return Ref::steal(PyNumber_Power(a, b, Py_None)); }
inline Ref negar(Handle a) { return Ref::steal(PyNumber_Negative(a)); }
/// What int(x) gives.
inline Ref aEntero(Handle a) { return Ref::steal(PyNumber_Int(a)); }
/// What float(x) gives; an exact float is its own conversion.
inline Ref aReal(Handle a) {
    return PyFloat_CheckExact(a.get()) ? Ref::borrow(a) : Ref::steal(PyNumber_Float(a));
}
inline Ref atributo(Handle o, Handle nombre) { return Ref::steal(PyObject_GetAttr(o, nombre)); }

/// The builtin `nombre`, looked up now; NameError when the builtins lack it.
Ref buscarBuiltin(PyObject* nombre);

/// The module global `nombre`, looked up now: the module's dictionary first,
/// then the builtins; NameError when neither has it.
Ref buscarGlobal(PyObject* nombre);

/// The interpreter's generic call, with its recursion check and its errors.
inline Ref llamar(Handle f, Handle args, PyObject* kwds = nullptr) {
    return Ref::steal(PyObject_Call(f, args, kwds));
}

/// What the recursion-limit error appends to its message for a call and for
/// a rich comparison, the two recursion-checked operations a route may leave
/// out.
constexpr char kEnLlamada[] = " while calling a Python object";
constexpr char kEnComparacion[] = " in cmp";

/// The recursion check of an operation that a route leaves out: false, with
/// the interpreter's recursion-limit error set, where the thread's depth
/// would make that operation fail before it ran.
inline bool comprobarProfundidad(const char* donde) {
    if (Py_EnterRecursiveCall(donde)) return false;
    Py_LeaveRecursiveCall();
    return true;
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
