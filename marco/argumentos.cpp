// Argument binding of the public functions: positional items first, then the
// keyword dictionary, with the interpreter's messages for what does not bind.

#include <cstring>

#include "marco/marco.h"

namespace {

// Raisers of the binding errors, one each, kept off the call path.

[[gnu::cold, gnu::noinline]] void errorPosicionales(const Firma& firma, Py_ssize_t dados) {
    Py_ssize_t maximo = firma.parametros;
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 firma.nombre, "at most", maximo, maximo == 1 ? "" : "s", dados);
}

[[gnu::cold, gnu::noinline]] void errorClaveNoTexto(const Firma& firma) {
    PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", firma.nombre);
}

/// The key as a byte string for a message: itself, or a unicode key in the
/// host's default encoding.  Null, with no error set, for a unicode key that
/// has no form in that encoding.
Ref textoDeClave(PyObject* clave) {
    if (PyString_Check(clave)) return Ref::borrow(clave);
    Ref texto =
        Ref::steal(PyUnicode_AsEncodedString(clave, PyUnicode_GetDefaultEncoding(), nullptr));
    if (!texto) PyErr_Clear();
    return texto;
}

/// A key that cannot be encoded is shown by its repr, so that the call still
/// fails with the TypeError of its kind.
[[gnu::cold, gnu::noinline]] void errorClaveSinTexto(const Firma& firma, PyObject* clave,
                                                     const char* motivo) {
    Ref repr = Ref::steal(PyObject_Repr(clave));
    if (!repr) return;
    PyErr_Format(PyExc_TypeError, "%.200s() got %s keyword argument %.200s", firma.nombre, motivo,
                 PyString_AS_STRING(repr.get()));
}

[[gnu::cold, gnu::noinline]] void errorClaveInesperada(const Firma& firma, PyObject* clave) {
    Ref texto = textoDeClave(clave);
    if (!texto) return errorClaveSinTexto(firma, clave, "an unexpected");
    PyErr_Format(PyExc_TypeError, "%.200s() got an unexpected keyword argument '%.200s'",
                 firma.nombre, PyString_AS_STRING(texto.get()));
}

[[gnu::cold, gnu::noinline]] void errorValoresMultiples(const Firma& firma, PyObject* clave) {
    Ref texto = textoDeClave(clave);
    if (!texto) return errorClaveSinTexto(firma, clave, "multiple values for");
    PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%s'",
                 firma.nombre, PyString_AS_STRING(texto.get()));
}

bool mismoTexto(PyObject* clave, PyObject* nombre) {
    return PyString_GET_SIZE(clave) == PyString_GET_SIZE(nombre) &&
           std::memcmp(PyString_AS_STRING(clave), PyString_AS_STRING(nombre),
                       PyString_GET_SIZE(nombre)) == 0;
}

/// Whether a unicode key equals a parameter name: 1, 0, or -1 when the
/// comparison raised.
int mismoUnicode(PyObject* clave, PyObject* nombre) {
    int r = PyUnicode_Compare(clave, nombre);
    if (r == -1 && PyErr_Occurred()) return -1;
    return r == 0;
}

/// Binds the keywords that the lookups by name left over: each key of the
/// dictionary, in its own order, must name a parameter after the first
/// `posicionales`.  False, with the exception set, at the first that fails.
bool enlazarRestantes(const Firma& firma, PyObject* kwds, PyObject** slots,
                      Py_ssize_t posicionales) {
    const Py_ssize_t n = firma.parametros;
    Py_ssize_t pos = 0;
    PyObject *clave = nullptr, *valor = nullptr;
    while (PyDict_Next(kwds, &pos, &clave, &valor)) {
        Py_ssize_t j = posicionales;
        while (j < n && clave != *firma.nombres[j]) ++j;
        if (j == n) {
            const bool esBytes = PyString_Check(clave);
            if (!esBytes && !PyUnicode_Check(clave)) {
                errorClaveNoTexto(firma);
                return false;
            }
            // Which parameter does it name: a later one binds, one already
            // given by position is a repetition, none at all is unexpected.
            Py_ssize_t encontrado = -1;
            for (Py_ssize_t k = 0; k < n && encontrado < 0; ++k) {
                const Py_ssize_t indice = (k + posicionales) % n;  // later ones first
                PyObject* nombre = *firma.nombres[indice];
                int igual = 0;
                if (clave == nombre) {
                    igual = 1;
                } else if (esBytes) {
                    igual = mismoTexto(clave, nombre);
                } else {
                    igual = mismoUnicode(clave, nombre);
                    if (igual < 0) return false;
                }
                if (igual) encontrado = indice;
            }
            if (encontrado < 0) {
                errorClaveInesperada(firma, clave);
                return false;
            }
            if (encontrado < posicionales) {
                errorValoresMultiples(firma, clave);
                return false;
            }
            j = encontrado;
        }
        slots[j] = valor;
    }
    return true;
}

}  // namespace

bool enlazar(const Firma& firma, PyObject* args, PyObject* kwds, PyObject** slots) {
    const Py_ssize_t n = firma.parametros;
    const Py_ssize_t posicionales = PyTuple_GET_SIZE(args);
    if (posicionales > n) {
        errorPosicionales(firma, posicionales);
        anadirTraza(firma.nombreTraza, firma.lineaDefinicion);
        return false;
    }
    for (Py_ssize_t k = 0; k < posicionales; ++k) slots[k] = PyTuple_GET_ITEM(args, k);
    if (!kwds) return true;

    // Later parameters by name while keywords remain; the whole dictionary
    // is walked only when some keyword is left over after that.
    Py_ssize_t restantes = PyDict_Size(kwds);
    for (Py_ssize_t k = posicionales; k < n && restantes > 0; ++k) {
        PyObject* valor = PyDict_GetItem(kwds, *firma.nombres[k]);
        if (valor) {
            slots[k] = valor;
            --restantes;
        }
    }
    if (restantes > 0 && !enlazarRestantes(firma, kwds, slots, posicionales)) {
        anadirTraza(firma.nombreTraza, firma.lineaDefinicion);
        return false;
    }
    return true;
}
