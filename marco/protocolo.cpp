// The shared object operations whose behaviour a caller can see beyond one
// interpreter call: global lookup, keyword dictionaries, comparisons, the
// call of `sum`, the loop of a `for` statement with its end rule, and
// unpacking into two.

#include "marco/protocolo.h"

#include "marco/crear.h"
#include "marco/estado.h"
#include "marco/numeros.h"

Ref buscarGlobal(PyObject* nombre) {
    Ref global = item(entorno.globales, nombre);
    if (global) return global;
    return buscarBuiltin(nombre);
}

Ref buscarBuiltin(PyObject* nombre) {
    Ref builtin = atributo(entorno.builtins, nombre);
    if (!builtin) {
        // Whatever the builtins lookup raised, the name is just not defined.
        PyErr_Format(PyExc_NameError, "name '%.200s' is not defined",
                     interprete::textoDeNombre(nombre));
    }
    return builtin;
}

Ref llamarConClaves(PyObject* funcion, const Firma& firma, PyObject* const* slots) {
    Ref kw = Ref::steal(crear::dict());
    if (!kw) return kw;
    for (Py_ssize_t k = 0; k < firma.cuantos; ++k) {
        if (slots[k] && PyDict_SetItem(kw.get(), firma.nombres[k], slots[k]) < 0) return Ref();
    }
    return llamar(funcion, entorno.tuplaVacia, kw.get());
}

namespace {

/// Python 2.7's sum of an iterable, without the recursion check.
Ref sumaDe27(PyObject* iterable) {
    Ref iterador = Ref::steal(PyObject_GetIter(iterable));
    if (!iterador) return iterador;
    Ref total = Ref::borrow(estado.enteroCero);
    for (;;) {
        // The end of the walk, or StopIteration (a subclass of it too),
        // gives none with no error pending.
        Ref elemento = Ref::steal(PyIter_Next(iterador.get()));
        if (!elemento) return PyErr_Occurred() ? Ref() : std::move(total);
        Ref suma = sumar(total, elemento);
        if (!suma) return suma;
        total = std::move(suma);
    }
}

}  // namespace

Ref llamarSum(Handle iterable) {
    if (!estado.sumNativo) {
        Ref argumentos = crear::tuplaDe(iterable.get());
        if (!argumentos) return argumentos;
        return llamar(estado.sum, argumentos);
    }
    if (Py_EnterRecursiveCall(interprete::kEnLlamada)) return Ref();
    Ref total = sumaDe27(iterable);
    Py_LeaveRecursiveCall();
    return total;
}

int comparar(Handle a, Handle b, int op) {
    // A float or float64 is decided without a call, as both types' own
    // comparisons decide it: it is never equal to None, and ordered against
    // a float, neither a NaN, by the two doubles.  The comparison's own
    // recursion check is still made.
    if (rutasRapidas && numeros::clase(a) >= numeros::real) {
        int r = -1;
        if (b.get() == Py_None && (op == Py_NE || op == Py_EQ)) {
            r = op == Py_NE;
        } else if (PyFloat_CheckExact(b.get()) && (op == Py_GT || op == Py_LT)) {
            const double x = PyFloat_AS_DOUBLE(a.get()), y = PyFloat_AS_DOUBLE(b.get());
            if (x == x && y == y) r = op == Py_GT ? x > y : x < y;
        }
        if (r >= 0) return comprobarProfundidad(interprete::kEnComparacion) ? r : -1;
    }
    Ref r = Ref::steal(PyObject_RichCompare(a, b, op));
    if (!r) return -1;
    return verdad(r);
}

/* StopIteration match.  The type matches when it is StopIteration itself or,
   when both are exception classes (old-style classes included), a subclass
   of it.  The subclass test may run Python code, so the pending exception is
   set aside for it; an error of the test cannot be raised in its place and
   is reported as unraisable, the answer being no match.  Any other kind of
   type is left to the interpreter's own matching. */
bool esStopIteration(PyObject* tipo) {
    if (tipo == PyExc_StopIteration) return true;
    if (!PyExceptionClass_Check(tipo))
        return PyErr_GivenExceptionMatches(tipo, PyExc_StopIteration);
    PyObject *t = nullptr, *v = nullptr, *tb = nullptr;
    PyErr_Fetch(&t, &v, &tb);
    int r = PyObject_IsSubclass(tipo, PyExc_StopIteration);
    if (r < 0) {
        PyErr_WriteUnraisable(tipo);
        r = 0;
    }
    PyErr_Restore(t, v, tb);
    return r > 0;
}

namespace {

/// The end rule of a walk whose next element did not come: true for the end
/// (no exception, or a StopIteration, which is cleared), false for a failure.
bool finDeRecorrido() {
    PyObject* tipo = PyErr_Occurred();
    if (!tipo) return true;
    if (!esStopIteration(tipo)) return false;
    PyErr_Clear();
    return true;
}

[[gnu::cold, gnu::noinline]] void errorDemasiados(Py_ssize_t esperados) {
    PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zd)", esperados);
}

/// The interpreter's own message for too few values.
[[gnu::cold, gnu::noinline]] void errorPocos(Py_ssize_t esperados, Py_ssize_t hallados) {
    interprete::errorPocosValores(esperados, hallados);
}

}  // namespace

bool Recorrido::empezar(Ref iterable) {
    if (PyList_CheckExact(iterable.get()) || PyTuple_CheckExact(iterable.get())) {
        fuente_ = std::move(iterable);
        indice_ = 0;
        return true;
    }
    fuente_ = Ref::steal(PyObject_GetIter(iterable.get()));
    return static_cast<bool>(fuente_);
}

Recorrido::Paso Recorrido::siguiente(Ref& salida) {
    PyObject* f = fuente_.get();
    if (indice_ >= 0) {
        if (PyList_CheckExact(f)) {
            if (indice_ >= PyList_GET_SIZE(f)) return fin;
            salida = Ref::steal(interprete::itemDeLista(f, indice_++));
            if (!salida) return fin;
        } else {
            if (indice_ >= PyTuple_GET_SIZE(f)) return fin;
            salida = Ref::borrow(PyTuple_GET_ITEM(f, indice_++));
        }
        return elemento;
    }
    salida = Ref::steal(Py_TYPE(f)->tp_iternext(f));
    if (salida) return elemento;
    return finDeRecorrido() ? fin : fallo;
}

bool desempaquetar(Ref objeto, Ref& a, Ref& b) {
    const Py_ssize_t n = 2;
    if (!objeto) return false;
    PyObject* o = objeto.get();
    if (PyTuple_CheckExact(o) || PyList_CheckExact(o)) {
        // By length: no element is read before the count is known to fit.
        Py_ssize_t largo = 0;
        Ref primero, segundo;
        {
            // A list's length and items are read together under its lock, so
            // that another thread cannot change it in between.
            // cppcheck-suppress unreadVariable ; held for the block
            const interprete::SeccionCritica cerrada(PyList_CheckExact(o) ? o : nullptr);
            largo = Py_SIZE(o);  // a tuple's or a list's length alike
            if (largo == n) {
                PyObject** items =
                    PyTuple_CheckExact(o) ? &PyTuple_GET_ITEM(o, 0) : &PyList_GET_ITEM(o, 0);
                primero = Ref::borrow(items[0]);
                segundo = Ref::borrow(items[1]);
            }
        }
        if (largo > n) {
            errorDemasiados(n);
            return false;
        }
        if (largo < n) {
            errorPocos(n, largo);
            return false;
        }
        a = std::move(primero);
        b = std::move(segundo);
        return true;
    }
    Ref it = Ref::steal(PyObject_GetIter(o));
    if (!it) {
        interprete::errorDesempaquetar(o);
        return false;
    }
    objeto.reset();
    iternextfunc siguiente = Py_TYPE(it.get())->tp_iternext;
    Ref valores[n];
    for (Py_ssize_t k = 0; k < n; ++k) {
        valores[k] = Ref::steal(siguiente(it.get()));
        if (!valores[k]) {
            if (PyErr_Occurred()) {
                if (!esStopIteration(PyErr_Occurred())) return false;
                PyErr_Clear();
            }
            errorPocos(n, k);
            return false;
        }
    }
    Ref sobrante = Ref::steal(siguiente(it.get()));
    if (sobrante) {
        sobrante.reset();
        errorDemasiados(n);
        return false;
    }
    if (!finDeRecorrido()) return false;
    it.reset();
    a = std::move(valores[0]);
    b = std::move(valores[1]);
    return true;
}
