// The object operations that the calculations are written in: the generic
// number operations, global and builtin lookup, calls, the recursion checks
// of the operations a route leaves out, the truth test and comparisons, the
// loop of a `for` statement, unpacking into two, and the calls from one of
// the module's functions to another.
#pragma once

#include <utility>

#include "marco/argumentos.h"
#include "marco/entorno.h"
#include "marco/interprete.h"
#include "marco/ref.h"
#include "marco/rutas.h"

// Each operation returns a new reference, or null with the interpreter's
// exception set; a `bool` or `int` result is negative (or false) on
// failure.  None records a source line: the statement that uses one does.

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

/// The item of the dictionary `d` under the interned name `clave`, as a
/// reference of its own (another thread may rebind the entry meanwhile);
/// null, with no error set, when there is none.
inline Ref item(PyObject* d, PyObject* clave) {
    return Ref::steal(interprete::itemDeDict(d, clave));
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

/// sum(iterable) with the builtin `sum` bound at import.  Where that is the
/// host's own builtin, Python 2.7's sum: `+` (the generic addition) from the
/// int 0, item by item from the left, inside the recursion check of the
/// builtin's call; from 3.12 the host's own adds floats with compensation,
/// whose last bit may differ.  Any other object bound there is called.
Ref llamarSum(Handle iterable);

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
inline bool hayProfundidad(int k) { return interprete::hayNivelesLibres(k); }

/// The recursion check that the call of the host's `range` makes with
/// counts that fit a C long, if any, for a route that leaves that call out.
inline bool comprobarProfundidadDeRange() {
    return !interprete::kRangeComprueba || comprobarProfundidad(interprete::kProfundidadDeRange);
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
/// function, every one by keyword: a new dictionary, in parameter order,
/// without the empty slots.
Ref llamarConClaves(PyObject* funcion, const Firma& firma, PyObject* const* slots);

/// Calls `funcion`, the object now bound to the name of the module's own
/// function of contract `C`, with `a`, every argument by keyword; a slot
/// left empty is not passed, as a keyword that the calling statement does
/// not write.  While `funcion` is still the module's own function object its
/// body runs straight away, inside the generic call's recursion check, with
/// the defaults in the empty slots: it would see the same keywords and fail
/// the same way.
template <class C>
Ref llamarPorClave(PyObject* funcion, const typename C::Argumentos& a) {
    if (rutasRapidas && esPropia(funcion, &C::definicion)) {
        typename C::Argumentos completos = a;
        completos.completar(C::firma);
        if (Py_EnterRecursiveCall(interprete::kEnLlamada)) return Ref();
        Ref r = Ref::steal(C::cuerpo(completos));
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
