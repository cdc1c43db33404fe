// Argument binding of the public functions: positional items first, then the
// keywords, with the interpreter's messages for what does not bind.

#include "marco/argumentos.h"

#include <utility>

#include "marco/crear.h"
#include "marco/interprete.h"
#include "marco/ref.h"
#include "marco/traza.h"

namespace {

// Raisers of the binding errors, one each, kept off the call path.

[[gnu::cold, gnu::noinline]] void errorPosicionales(const Firma& firma, Py_ssize_t dados) {
    const Py_ssize_t maximo = firma.cuantos;
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 firma.nombre, "at most", maximo, maximo == 1 ? "" : "s", dados);
}

[[gnu::cold, gnu::noinline]] void errorClaveNoTexto(const Firma& firma) {
    PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", firma.nombre);
}

/// The key's text for a message, as a byte string; null, with no error set,
/// for a key that has none (a unicode key with no form in the host's
/// default encoding).
Ref textoDeClave(PyObject* clave) { return Ref::steal(interprete::bytesDeClave(clave)); }

/// A key that has no text is shown by its repr, so that the call still
/// fails with the TypeError of its kind.
[[gnu::cold, gnu::noinline]] void errorClaveSinTexto(const Firma& firma, PyObject* clave,
                                                     const char* motivo) {
    Ref repr = Ref::steal(interprete::reprEnBytes(clave));
    if (!repr) return;
    PyErr_Format(PyExc_TypeError, "%.200s() got %s keyword argument %.200s", firma.nombre, motivo,
                 interprete::datosBytes(repr.get()));
}

[[gnu::cold, gnu::noinline]] void errorClaveInesperada(const Firma& firma, PyObject* clave) {
    Ref texto = textoDeClave(clave);
    if (!texto) return errorClaveSinTexto(firma, clave, "an unexpected");
    PyErr_Format(PyExc_TypeError, "%.200s() got an unexpected keyword argument '%.200s'",
                 firma.nombre, interprete::datosBytes(texto.get()));
}

[[gnu::cold, gnu::noinline]] void errorValoresMultiples(const Firma& firma, PyObject* clave) {
    Ref texto = textoDeClave(clave);
    if (!texto) return errorClaveSinTexto(firma, clave, "multiple values for");
    PyErr_Format(PyExc_TypeError, "%.200s() got multiple values for keyword argument '%.200s'",
                 firma.nombre, interprete::datosBytes(texto.get()));
}

/// The parameter that a string keyword that is not the very name object of
/// a later parameter names: a later one binds; one already given by
/// position is a repetition, none at all is unexpected (-1, with the error
/// set, for those, and for a comparison that fails).
Py_ssize_t parametroDeTexto(const Firma& firma, PyObject* clave, Py_ssize_t posicionales) {
    const Py_ssize_t n = firma.cuantos;
    Py_ssize_t encontrado = -1;
    for (Py_ssize_t k = 0; k < n && encontrado < 0; ++k) {
        const Py_ssize_t indice = (k + posicionales) % n;  // later ones first
        PyObject* nombre = firma.nombres[indice];
        const int igual = clave == nombre ? 1 : interprete::mismoTexto(clave, nombre);
        if (igual < 0) return -1;
        if (igual) encontrado = indice;
    }
    if (encontrado < 0) {
        errorClaveInesperada(firma, clave);
        return -1;
    }
    if (encontrado < posicionales) {
        errorValoresMultiples(firma, clave);
        return -1;
    }
    return encontrado;
}

/// Binds the keywords that the lookups by name left over: each key of the
/// dictionary, in its own order, must name a parameter after the first
/// `posicionales`.  False, with the exception set, at the first that fails.
bool enlazarRestantes(const Firma& firma, PyObject* kwds, PyObject** slots,
                      Py_ssize_t posicionales) {
    const Py_ssize_t n = firma.cuantos;
    Py_ssize_t pos = 0;
    PyObject *clave = nullptr, *valor = nullptr;
    while (PyDict_Next(kwds, &pos, &clave, &valor)) {
        Py_ssize_t j = posicionales;
        while (j < n && clave != firma.nombres[j]) ++j;
        if (j == n) {
            if (!interprete::esTextoNativo(clave) && !interprete::esOtroTexto(clave)) {
                errorClaveNoTexto(firma);
                return false;
            }
            j = parametroDeTexto(firma, clave, posicionales);
            if (j < 0) return false;
        }
        slots[j] = valor;
    }
    return true;
}

/// The defaults, then the positional items; false, with the error set and
/// the traceback entry added, when there are too many of them.
bool enlazarPosicionales(const Firma& firma, PyObject* const* args, Py_ssize_t nargs,
                         PyObject** slots) {
    const Py_ssize_t n = firma.cuantos;
    for (Py_ssize_t k = 0; k < n; ++k) slots[k] = firma.defectos[k];
    if (nargs > n) {
        errorPosicionales(firma, nargs);
        anadirTraza(firma.nombreTraza, firma.lineaDefinicion);
        return false;
    }
    for (Py_ssize_t k = 0; k < nargs; ++k) slots[k] = args[k];
    return true;
}

}  // namespace

bool enlazar(const Firma& firma, PyObject* args, PyObject* kwds, PyObject** slots) {
    return enlazar(firma, reinterpret_cast<PyTupleObject*>(args)->ob_item, PyTuple_GET_SIZE(args),
                   kwds, slots);
}

bool enlazar(const Firma& firma, PyObject* const* args, Py_ssize_t nargs, PyObject* kwds,
             PyObject** slots) {
    if (!enlazarPosicionales(firma, args, nargs, slots)) return false;
    if (!kwds) return true;

    // Later parameters by name while keywords remain; the whole dictionary
    // is walked only when some keyword is left over after that.  The values
    // are read borrowed, with no lock, on every build: the keyword
    // dictionary is the call's own, which the interpreter makes anew for
    // each call with keywords (** of a shared dictionary included), and the
    // caller holds it, and with it each value, until the call returns.  A C
    // caller that passes a dictionary which other threads change breaks
    // what the interpreter's own functions assume too.
    const Py_ssize_t n = firma.cuantos;
    Py_ssize_t restantes = PyDict_Size(kwds);
    for (Py_ssize_t k = nargs; k < n && restantes > 0; ++k) {
        PyObject* valor = interprete::itemPrestado(kwds, firma.nombres[k]);
        if (valor) {
            slots[k] = valor;
            --restantes;
        }
    }
    if (restantes > 0 && !enlazarRestantes(firma, kwds, slots, nargs)) {
        anadirTraza(firma.nombreTraza, firma.lineaDefinicion);
        return false;
    }
    return true;
}

/* A vector call's keywords, each name an exact string, bind as the
   dictionary that the interpreter would have made of them binds: that
   dictionary holds each name once, at its first place, with the value of
   its last, and binding it gives each name that names a later parameter its
   value, or fails at the first name, in the dictionary's order, that names
   none.  An exact string's lookup runs no code of its own and equals a name
   by its text alone, so one walk of the names in their order, each matched
   by identity and then by text, binds the same values (a name given twice
   takes its last value) and fails at the same name with the same error. */
bool enlazarVector(const Firma& firma, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   PyObject** slots) {
    if (!enlazarPosicionales(firma, args, nargs, slots)) return false;
    if (!kwnames) return true;
    const Py_ssize_t n = firma.cuantos;
    const Py_ssize_t claves = PyTuple_GET_SIZE(kwnames);
    PyObject* const* valores = args + nargs;
    for (Py_ssize_t i = 0; i < claves; ++i) {
        PyObject* clave = PyTuple_GET_ITEM(kwnames, i);
        Py_ssize_t j = nargs;
        while (j < n && clave != firma.nombres[j]) ++j;
        if (j == n) {
            j = parametroDeTexto(firma, clave, nargs);
            if (j < 0) {
                anadirTraza(firma.nombreTraza, firma.lineaDefinicion);
                return false;
            }
        }
        slots[j] = valores[i];
    }
    return true;
}

bool clavesComoDiccionario(PyObject* kwnames, PyObject* const* valores, Ref& claves) {
    if (!kwnames) return true;
    const Py_ssize_t n = PyTuple_GET_SIZE(kwnames);
    Py_ssize_t k = 0;
    while (k < n && interprete::esNombreExacto(PyTuple_GET_ITEM(kwnames, k))) ++k;
    if (k == n) return true;
    Ref d = Ref::steal(crear::dict());
    if (!d) return false;
    for (k = 0; k < n; ++k) {
        if (PyDict_SetItem(d.get(), PyTuple_GET_ITEM(kwnames, k), valores[k]) < 0) return false;
    }
    claves = std::move(d);
    return true;
}
