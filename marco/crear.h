// The module's own calls that create objects.
//
// Every tuple, dictionary, list, string, number, code object, frame and
// function object that the module makes itself goes through these, so that
// the test build (RM_PRUEBAS) can make the Nth of them fail with MemoryError
// and check that every path out of an allocation failure is clean.  In the
// released build each is the interpreter call it names.
#pragma once

#include "marco/interprete.h"
#include "marco/ref.h"

namespace crear {

#ifdef RM_PRUEBAS
/// Counts one creation; true, with MemoryError set, when it is the one
/// chosen to fail.
bool falla();
/// Chooses the creation that fails, counted from now (0: none), and returns
/// the number of creations since the previous choice.
long fallarEn(long n);
#else
constexpr bool falla() { return false; }
#endif

inline PyObject* tupla(Py_ssize_t n) { return falla() ? nullptr : PyTuple_New(n); }
inline PyObject* dict() { return falla() ? nullptr : PyDict_New(); }
inline PyObject* lista() { return falla() ? nullptr : PyList_New(0); }
inline PyObject* bytesVacios() { return falla() ? nullptr : interprete::bytesVacios(); }
inline PyObject* internado(const char* s) { return falla() ? nullptr : interprete::internado(s); }
inline PyObject* real(double v) { return falla() ? nullptr : PyFloat_FromDouble(v); }
inline PyObject* entero(long v) { return falla() ? nullptr : interprete::nuevoEntero(v); }
/// A function object; `vectorial`, if not null, its vector call on Python 3.
inline PyObject* funcion(PyMethodDef* def, PyObject* modulo,
                         interprete::vectorcallfunc vectorial = nullptr) {
    return falla() ? nullptr : interprete::nuevaFuncion(def, modulo, vectorial);
}
/// The code object of a traceback entry (the empties fill it where the
/// interpreter asks for them).
inline PyCodeObject* codigo(const char* archivo, const char* funcion, int linea, PyObject* vacios,
                            PyObject* tuplaVacia) {
    return falla() ? nullptr
                   : interprete::codigoDeEntrada(archivo, funcion, linea, vacios, tuplaVacia);
}
/// A frame of that code, at the entry's line, with the module's globals.
inline PyFrameObject* marco(PyCodeObject* code, PyObject* globales, int linea) {
    return falla() ? nullptr : interprete::marcoDeEntrada(code, globales, linea);
}

/// The docstring of a public function's method record, signed with its text
/// signature where the interpreter reads one (interprete::firmarDocumento).
inline bool documentoFirmado(PyMethodDef* def, const char* propio, const char* nombre,
                             PyObject* const* nombres, PyObject* const* defectos, Py_ssize_t n,
                             PyObject** guarda) {
    return interprete::firmarDocumento(def, propio, nombre, nombres, defectos, n, guarda, &falla);
}

/// A new tuple of the given items, each with a new reference.
template <typename... T>
inline Ref tuplaDe(T... items) {
    PyObject* const elementos[] = {static_cast<PyObject*>(items)...};
    Ref t = Ref::steal(tupla(sizeof...(items)));
    if (!t) return t;
    for (Py_ssize_t k = 0; k < static_cast<Py_ssize_t>(sizeof...(items)); ++k) {
        // The items are bound parameters, module constants or owned values,
        // never null; the analyzer takes the null test of an earlier
        // Ref::borrow (Py_XINCREF) of the same pointer as a sign they may be.
        // NOLINTNEXTLINE(clang-analyzer-core.NullDereference)
        Py_INCREF(elementos[k]);
        PyTuple_SET_ITEM(t.get(), k, elementos[k]);
    }
    return t;
}

}  // namespace crear
