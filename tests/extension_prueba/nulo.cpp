// nulo: a test-only extension for what Python code cannot do by itself.
//
// - devolverNulo(*args, **kwds) returns NULL without setting an exception, as
//   a faulty extension function would; put in the module's globals in place
//   of a callee, it shows how the module's calls treat such a result.
// - observar(f, args=(), kwds=None) calls the call slot of `f` directly,
//   without the checks of the generic call, and tells exactly what came back,
//   so that a result returned with an exception still set, or a NULL
//   returned without one, cannot go unnoticed:
//     ("resultado", r)                          a result, no exception set
//     ("excepcion", type, value, traceback)     NULL with an exception set
//     ("resultado con excepcion", r, type, value)
//     ("nulo sin excepcion",)
//   The exception is taken off the thread (normalised) in every case.
// - conNivelesLibres(k, f, args=(), kwds=None) makes the same call with
//   exactly k nested recursion checks left to pass, as a call made that deep
//   in C would have: where the interpreter counts C-level checks against a
//   limit of their own (from 3.12), Python frames cannot take a call there.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

PyObject* devolverNulo(PyObject*, PyObject*, PyObject*) { return nullptr; }

/// The exception set now, normalised and taken off the thread: three new
/// references, None where the interpreter has nothing.
void tomarExcepcion(PyObject** tipo, PyObject** valor, PyObject** traza) {
    PyErr_Fetch(tipo, valor, traza);
    PyErr_NormalizeException(tipo, valor, traza);
    PyObject** partes[] = {tipo, valor, traza};
    for (PyObject** p : partes) {
        if (!*p) {
            Py_INCREF(Py_None);
            *p = Py_None;
        }
    }
}

/// The call of `f`'s call slot and what came back, for observar; `ocupar`
/// recursion levels are taken just for the call, and given back as soon as
/// it returns.
PyObject* llamarYObservar(PyObject* f, PyObject* posicionales, PyObject* claves, int ocupar = 0);

PyObject* observar(PyObject*, PyObject* args) {
    PyObject* f;
    PyObject* posicionales = nullptr;
    PyObject* claves = nullptr;
    if (!PyArg_ParseTuple(args, "O|O!O:observar", &f, &PyTuple_Type, &posicionales, &claves)) {
        return nullptr;
    }
    return llamarYObservar(f, posicionales, claves);
}

/// How many nested recursion checks made from here pass: they are made
/// until one fails, and left again.
int nivelesLibres() {
    int n = 0;
    while (Py_EnterRecursiveCall(" (nulo)") == 0) ++n;
    PyErr_Clear();
    for (int k = 0; k < n; ++k) Py_LeaveRecursiveCall();
    return n;
}

PyObject* conNivelesLibres(PyObject*, PyObject* args) {
    int libres;
    PyObject* f;
    PyObject* posicionales = nullptr;
    PyObject* claves = nullptr;
    if (!PyArg_ParseTuple(args, "iO|O!O:conNivelesLibres", &libres, &f, &PyTuple_Type,
                          &posicionales, &claves)) {
        return nullptr;
    }
    const int hay = nivelesLibres();
    if (libres < 0 || libres > hay) {
        PyErr_Format(PyExc_ValueError, "conNivelesLibres(): %d levels asked, %d left", libres, hay);
        return nullptr;
    }
    return llamarYObservar(f, posicionales, claves, hay - libres);
}

PyObject* llamarYObservar(PyObject* f, PyObject* posicionales, PyObject* claves, int ocupar) {
    if (claves == Py_None) claves = nullptr;
    if (claves && !PyDict_Check(claves)) {
        PyErr_SetString(PyExc_TypeError, "observar() keywords must be a dict or None");
        return nullptr;
    }
    ternaryfunc llamada = Py_TYPE(f)->tp_call;
    if (!llamada) {
        PyErr_SetString(PyExc_TypeError, "observar() needs a callable");
        return nullptr;
    }
    PyObject* vacia = nullptr;
    if (!posicionales) {
        vacia = PyTuple_New(0);
        if (!vacia) return nullptr;
        posicionales = vacia;
    }
    for (int k = 0; k < ocupar; ++k) Py_EnterRecursiveCall(" (nulo)");
    PyObject* r = llamada(f, posicionales, claves);
    for (int k = 0; k < ocupar; ++k) Py_LeaveRecursiveCall();
    Py_XDECREF(vacia);
    const bool pendiente = PyErr_Occurred() != nullptr;
    PyObject *tipo, *valor, *traza;
    if (r && !pendiente) return Py_BuildValue("(sN)", "resultado", r);
    if (!r && !pendiente) return Py_BuildValue("(s)", "nulo sin excepcion");
    tomarExcepcion(&tipo, &valor, &traza);
    if (r) {
        Py_DECREF(traza);
        return Py_BuildValue("(sNNN)", "resultado con excepcion", r, tipo, valor);
    }
    return Py_BuildValue("(sNNN)", "excepcion", tipo, valor, traza);
}

PyMethodDef metodos[] = {
    {"devolverNulo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(devolverNulo)),
     METH_VARARGS | METH_KEYWORDS, "Returns NULL without setting an exception."},
    {"observar", observar, METH_VARARGS,
     "observar(f, args=(), kwds=None): calls f's call slot directly and tells what came back."},
    {"conNivelesLibres", conNivelesLibres, METH_VARARGS,
     "conNivelesLibres(k, f, args=(), kwds=None): observar with exactly k recursion checks left to "
     "pass."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

#if PY_MAJOR_VERSION >= 3

namespace {
PyModuleDef definicion = {
    PyModuleDef_HEAD_INIT,
    "nulo",
    "Test-only helpers in C++.",
    -1,
    metodos,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
}  // namespace

// It keeps no state: on the free-threaded build it declares that it runs
// without the GIL, so that importing it leaves the GIL off for the tests
// after it.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_nulo(void) {
    PyObject* m = PyModule_Create(&definicion);
#ifdef Py_GIL_DISABLED
    if (m && PyUnstable_Module_SetGIL(m, Py_MOD_GIL_NOT_USED) < 0) Py_CLEAR(m);
#endif
    return m;
}

#else

extern "C" __attribute__((visibility("default"))) void initnulo(void) {
    Py_InitModule4("nulo", metodos, "Test-only helpers in C++.", nullptr, PYTHON_API_VERSION);
}

#endif
