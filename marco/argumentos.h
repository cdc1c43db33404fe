// The contract of a public function as binding reads it, and argument
// binding: the positional items first, then the keyword dictionary, with the
// interpreter's messages for what does not bind.
#pragma once

#include <cstddef>

#include "marco/python.h"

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
