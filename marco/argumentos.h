// The contract of a public function as binding reads it, and argument
// binding: the positional items first, then the keywords (a dictionary, or
// the names of a vector call), with the interpreter's messages for what
// does not bind.
//
// Each public function writes its contract once, in its header: its name,
// and a table with one row per parameter (its position, its name's text and
// its default).  The compiler checks the table whole (`tablaCompleta`); the
// initialisation makes the objects of its texts and defaults into the
// contract's `Enlace`, which binding and the module's own calls read.
#pragma once

#include <cstddef>

#include "marco/interprete.h"
#include "marco/python.h"
#include "marco/ref.h"

/// The default of a parameter: one of the module's constants, reached
/// through its slot of the module-wide state, or a new empty list that the
/// initialisation makes for the function object (recording `lineaLista`
/// when it cannot).
struct Defecto {
    PyObject* const* constante;  // null: a new empty list
    int lineaLista;
};
constexpr Defecto porDefecto(PyObject* const& constante) { return {&constante, 0}; }
constexpr Defecto listaNueva(int linea) { return {nullptr, linea}; }

/// One parameter of a public function: its position in binding order, the
/// text of its name and its default.
struct ParametroFirma {
    int posicion;
    const char* nombre;
    Defecto defecto;
};

/// What the initialisation makes of a contract of `N` parameters: the
/// interned name of its module global, and per parameter the interned name
/// and the default object.  Filled once, then only read.
template <std::size_t N>
struct Enlace {
    PyObject* global;
    PyObject* nombres[N];
    PyObject* defectos[N];
};

/// The module's name as its functions and traceback entries give it.
#define MODULO_CUALIFICADO "pyx.Trama.librerias.interfazVum_v23415.rentabilidadMedidas"

/// The name of a public function, made by the compiler from its one text:
/// the module's name, a point and the function's own name, which is what
/// its traceback entries give; the function's own name is the end of it.
template <std::size_t N>
struct NombrePublico {
    char completo[sizeof MODULO_CUALIFICADO + N] = {};
    constexpr explicit NombrePublico(const char (&propio)[N]) {
        std::size_t k = 0;
        for (; k + 1 < sizeof MODULO_CUALIFICADO; ++k) completo[k] = MODULO_CUALIFICADO[k];
        completo[k++] = '.';
        for (std::size_t j = 0; j < N; ++j) completo[k + j] = propio[j];
    }
    constexpr const char* propio() const { return completo + sizeof MODULO_CUALIFICADO; }
};

/// What binding, the failure exit and the module's own calls need to know of
/// a public function.
struct Firma {
    const char* nombre;                // its own name: method record, messages, global
    const char* nombreTraza;           // function name of its traceback entries
    int lineaDefinicion;               // line recorded for binding failures
    const ParametroFirma* parametros;  // in binding order
    Py_ssize_t cuantos;                // how many
    PyMethodDef* definicion;           // the method record of its function object
    // The contract's Enlace: the objects of the texts and defaults above.
    PyObject** global;
    PyObject** nombres;
    PyObject** defectos;
};

/// The Firma of a contract: its name, its binding line and its table, with
/// its method record and the storage that the initialisation fills, of the
/// table's length.
template <std::size_t L, std::size_t N>
constexpr Firma hacerFirma(const NombrePublico<L>& nombre, int lineaDefinicion,
                           const ParametroFirma (&tabla)[N], PyMethodDef& definicion,
                           Enlace<N>& enlace) {
    Firma firma{};
    firma.nombre = nombre.propio();
    firma.nombreTraza = nombre.completo;
    firma.lineaDefinicion = lineaDefinicion;
    firma.parametros = tabla;
    firma.cuantos = N;
    firma.definicion = &definicion;
    firma.global = &enlace.global;
    firma.nombres = enlace.nombres;
    firma.defectos = enlace.defectos;
    return firma;
}

/// Whether a table of parameters is whole: the positions 0, 1, ... in
/// order (a row left out leaves an empty one at the end), each with a name
/// of its own.  Each function's contract asserts it, so that the compiler
/// checks it.
template <std::size_t N>
constexpr bool tablaCompleta(const ParametroFirma (&tabla)[N]) {
    const auto iguales = [](const char* a, const char* b) {
        for (; *a && *a == *b; ++a) ++b;
        return *a == *b;
    };
    for (std::size_t k = 0; k < N; ++k) {
        if (tabla[k].posicion != static_cast<int>(k) || !tabla[k].nombre || !*tabla[k].nombre) {
            return false;
        }
        for (std::size_t j = 0; j < k; ++j) {
            if (iguales(tabla[j].nombre, tabla[k].nombre)) return false;
        }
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
    /// Fills each slot left empty with its parameter's default, as binding
    /// binds a parameter that a call leaves out.
    void completar(const Firma& firma) {
        for (std::size_t k = 0; k < N; ++k) {
            if (!v_[k]) v_[k] = firma.defectos[k];
        }
    }

  private:
    PyObject* v_[N] = {};
};

/// Binds the positional tuple and the keyword dictionary (or null) of a call
/// to the slots: the defaults, then borrowed references to the caller's
/// objects.  On failure the exception is set, the traceback entry of the
/// definition line added, and false returned.
bool enlazar(const Firma& firma, PyObject* args, PyObject* kwds, PyObject** slots);

/// The same for `nargs` positional items at `args` and the keyword
/// dictionary `kwds` (or null).
bool enlazar(const Firma& firma, PyObject* const* args, Py_ssize_t nargs, PyObject* kwds,
             PyObject** slots);

/// Binds a vector call: `nargs` positional items at `args`, followed by the
/// values of the keywords that `kwnames` names (null or empty for none),
/// each an exact string.  It binds as `enlazar` binds the dictionary that
/// the interpreter would have made of those keywords, in their order.
bool enlazarVector(const Firma& firma, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   PyObject** slots);

/// The keywords of a vector call whose names are not all exact strings (a
/// str subclass, or what a C caller put in the tuple of names: another
/// object, a name twice), as the dictionary that the interpreter made of
/// them for the tuple and dictionary convention: each value set under its
/// name in turn.  Into `claves`, which stays empty when every name is an
/// exact string; false, with the error set, when the dictionary cannot be
/// made (a name that cannot be hashed).
bool clavesComoDiccionario(PyObject* kwnames, PyObject* const* valores, Ref& claves);

/// The entry point of the public function of contract `C` for the tuple
/// and dictionary convention: binds the arguments and runs the body.
template <class C>
PyObject* entrada(PyObject* /*self*/, PyObject* args, PyObject* kwds) {
    typename C::Argumentos a;
    if (!enlazar(C::firma, args, kwds, a.datos())) return nullptr;
    return C::cuerpo(a);
}

/// The vector call of the function object of contract `C`
/// (interprete::nuevaFuncion).  It makes the recursion check that the
/// interpreter's generic call of a function of the tuple convention made,
/// after the keywords it must make into a dictionary and before binding, so
/// that every way of calling the function meets the limit where it met it.
template <class C>
PyObject* entradaVector(PyObject* /*funcion*/, PyObject* const* args, size_t nargsf,
                        PyObject* kwnames) {
    const Py_ssize_t nargs = interprete::posicionales(nargsf);
    typename C::Argumentos a;
    Ref claves;
    if (!clavesComoDiccionario(kwnames, args + nargs, claves)) return nullptr;
    if (Py_EnterRecursiveCall(interprete::kEnLlamada)) return nullptr;
    PyObject* r = nullptr;
    if (claves ? enlazar(C::firma, args, nargs, claves.get(), a.datos())
               : enlazarVector(C::firma, args, nargs, kwnames, a.datos())) {
        r = C::cuerpo(a);
    }
    Py_LeaveRecursiveCall();
    return r;
}

/// The method record of the public function of contract `C`: its name,
/// `entrada<C>`, the calling convention of a positional tuple with a keyword
/// dictionary, and its docstring.  On Python 3 its function object also
/// takes the vector call `entradaVector<C>`.
template <class C>
PyMethodDef registroDeMetodo(const char* doc) {
    return {C::firma.nombre,
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entrada<C>)),
            METH_VARARGS | METH_KEYWORDS, doc};
}

/// A method record of the tuple and dictionary convention for the public
/// function of contract `C`, whatever the interpreter's: what the test
/// build binds beside each function, to compare the two conventions.
template <class C>
PyMethodDef registroDeTupla() {
    return {C::firma.nombre,
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entrada<C>)),
            METH_VARARGS | METH_KEYWORDS, nullptr};
}
