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

PyObject* observar(PyObject*, PyObject* args) {
    PyObject* f;
    PyObject* posicionales = nullptr;
    PyObject* claves = nullptr;
    if (!PyArg_ParseTuple(args, "O|O!O:observar", &f, &PyTuple_Type, &posicionales, &claves)) {
        return nullptr;
    }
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
    PyObject* r = llamada(f, posicionales, claves);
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
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

#if PY_MAJOR_VERSION >= 3

namespace {
PyModuleDef definicion = {
    PyModuleDef_HEAD_INIT, "nulo", "Test-only helpers in C++.", -1, metodos, nullptr, nullptr, nullptr, nullptr,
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
