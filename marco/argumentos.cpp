// Argument binding of the public functions: positional items first, then the
// keyword dictionary, with the interpreter's messages for what does not bind.

#include "marco/argumentos.h"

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
            // Which parameter does it name: a later one binds, one already
            // given by position is a repetition, none at all is unexpected.
            Py_ssize_t encontrado = -1;
            for (Py_ssize_t k = 0; k < n && encontrado < 0; ++k) {
                const Py_ssize_t indice = (k + posicionales) % n;  // later ones first
                PyObject* nombre = firma.nombres[indice];
                const int igual = clave == nombre ? 1 : interprete::mismoTexto(clave, nombre);
                if (igual < 0) return false;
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
    const Py_ssize_t n = firma.cuantos;
    for (Py_ssize_t k = 0; k < n; ++k) slots[k] = firma.defectos[k];
    const Py_ssize_t posicionales = PyTuple_GET_SIZE(args);
    if (posicionales > n) {
        errorPosicionales(firma, posicionales);
        anadirTraza(firma.nombreTraza, firma.lineaDefinicion);
        return false;
    }
    for (Py_ssize_t k = 0; k < posicionales; ++k) slots[k] = PyTuple_GET_ITEM(args, k);
    if (!kwds) return true;

    // Later parameters by name while keywords remain; the whole dictionary
    // is walked only when some keyword is left over after that.  The values
    // are read borrowed, with no lock, on every build: the keyword
    // dictionary is the call's own, which the interpreter makes anew for
    // each call with keywords (** of a shared dictionary included), and the
    // caller holds it, and with it each value, until the call returns.  A C
    // caller that passes a dictionary which other threads change breaks
    // what the interpreter's own functions assume too.
    Py_ssize_t restantes = PyDict_Size(kwds);
    for (Py_ssize_t k = posicionales; k < n && restantes > 0; ++k) {
        PyObject* valor = interprete::itemPrestado(kwds, firma.nombres[k]);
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
