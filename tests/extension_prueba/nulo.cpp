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
// - llamarVector(f, args, nombres, valores) (Python 3) makes the vector call
//   PyObject_Vectorcall(f, args + valores, len(args), nombres): the tuple of
//   keyword names as given, so that names a Python call cannot pass (other
//   objects than strings, a name twice) reach `f`; and llamarConDict(f,
//   args, kwds), the call PyObject_Call(f, args, kwds) with the dictionary
//   as given.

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

/// The call of `f`'s call slot and what came back, for observar; with
/// `libres` recursion levels left to it (see llamarOcupando), taken just for
/// the call and given back as soon as it returns.
PyObject* llamarYObservar(PyObject* f, PyObject* posicionales, PyObject* claves, int libres = -1);

/// See below.
bool llamarOcupando(ternaryfunc llamada, PyObject* f, PyObject* posicionales, PyObject* claves,
                    int libres, PyObject** r);

PyObject* observar(PyObject*, PyObject* args) {
    PyObject* f;
    PyObject* posicionales = nullptr;
    PyObject* claves = nullptr;
    if (!PyArg_ParseTuple(args, "O|O!O:observar", &f, &PyTuple_Type, &posicionales, &claves)) {
        return nullptr;
    }
    return llamarYObservar(f, posicionales, claves);
}

/// More levels than any interpreter's limit: a count that gets there is
/// a fault, and fails rather than loops.
constexpr int kNivelesMaximos = 1000000;

#if PY_VERSION_HEX >= 0x030E0000
// From 3.14 a recursion check fails where the C stack comes within the
// interpreter's margin of its end, whatever the count of checks: a level is
// a frame of bajar(), of kBytesPorNivel of stack.
constexpr int kBytesPorNivel = 256;

/// Goes down `n` levels, each with a check, or until one fails; then, at the
/// bottom, runs `abajo(datos)` (when given) with the checks of those levels
/// still held.  The count of levels gone down.
[[gnu::noinline]] int bajar(int n, PyObject* (*abajo)(void*), void* datos, PyObject** resultado) {
    volatile char relleno[kBytesPorNivel];
    relleno[0] = 0;
    if (n == 0) {
        if (abajo) *resultado = abajo(datos);
        return 0;
    }
    if (Py_EnterRecursiveCall(" (nulo)")) {
        PyErr_Clear();
        return 0;
    }
    const int debajo = bajar(n - 1, abajo, datos, resultado);
    Py_LeaveRecursiveCall();
    return debajo + 1 + relleno[0];
}

#endif

PyObject* conNivelesLibres(PyObject*, PyObject* args) {
    int libres;
    PyObject* f;
    PyObject* posicionales = nullptr;
    PyObject* claves = nullptr;
    if (!PyArg_ParseTuple(args, "iO|O!O:conNivelesLibres", &libres, &f, &PyTuple_Type,
                          &posicionales, &claves)) {
        return nullptr;
    }
    if (libres < 0) {
        PyErr_Format(PyExc_ValueError, "conNivelesLibres(): %d levels asked", libres);
        return nullptr;
    }
    return llamarYObservar(f, posicionales, claves, libres);
}

/// Into `r`, the call `llamada(f, posicionales, claves)` with exactly
/// `libres` levels left to pass their checks (all of them when `libres` is
/// negative).  The levels left are counted from here, and taken from here,
/// so that the two agree.  False, with a ValueError set, when fewer are left.
bool llamarOcupando(ternaryfunc llamada, PyObject* f, PyObject* posicionales, PyObject* claves,
                    int libres, PyObject** r) {
    if (libres < 0) {
        *r = llamada(f, posicionales, claves);
        return true;
    }
#if PY_VERSION_HEX >= 0x030E0000
    const int hay = bajar(kNivelesMaximos, nullptr, nullptr, nullptr);
#else
    int hay = 0;
    while (hay < kNivelesMaximos && Py_EnterRecursiveCall(" (nulo)") == 0) ++hay;
    PyErr_Clear();
    for (int k = 0; k < hay; ++k) Py_LeaveRecursiveCall();
#endif
    if (hay >= kNivelesMaximos || libres > hay) {
        PyErr_Format(PyExc_ValueError, "conNivelesLibres(): %d levels asked, %d left", libres, hay);
        return false;
    }
    const int ocupar = hay - libres;
#if PY_VERSION_HEX >= 0x030E0000
    struct Llamada {
        ternaryfunc llamada;
        PyObject *f, *posicionales, *claves;
    } datos = {llamada, f, posicionales, claves};
    bajar(
        ocupar,
        [](void* d) {
            auto* l = static_cast<Llamada*>(d);
            return l->llamada(l->f, l->posicionales, l->claves);
        },
        &datos, r);
#else
    for (int k = 0; k < ocupar; ++k) Py_EnterRecursiveCall(" (nulo)");
    *r = llamada(f, posicionales, claves);
    for (int k = 0; k < ocupar; ++k) Py_LeaveRecursiveCall();
#endif
    return true;
}

PyObject* llamarYObservar(PyObject* f, PyObject* posicionales, PyObject* claves, int libres) {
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
    PyObject* r = nullptr;
    const bool hecha = llamarOcupando(llamada, f, posicionales, claves, libres, &r);
    Py_XDECREF(vacia);
    if (!hecha) return nullptr;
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

#if PY_MAJOR_VERSION >= 3
PyObject* llamarVector(PyObject*, PyObject* args) {
    PyObject *f, *posicionales, *nombres, *valores;
    if (!PyArg_ParseTuple(args, "OO!O!O!:llamarVector", &f, &PyTuple_Type, &posicionales,
                          &PyTuple_Type, &nombres, &PyTuple_Type, &valores)) {
        return nullptr;
    }
    const Py_ssize_t n = PyTuple_GET_SIZE(posicionales), k = PyTuple_GET_SIZE(valores);
    if (PyTuple_GET_SIZE(nombres) != k) {
        PyErr_SetString(PyExc_ValueError, "llamarVector() needs one value per name");
        return nullptr;
    }
    PyObject* pila[64];
    if (n + k > 64) {
        PyErr_SetString(PyExc_ValueError, "llamarVector() takes at most 64 arguments");
        return nullptr;
    }
    for (Py_ssize_t j = 0; j < n; ++j) pila[j] = PyTuple_GET_ITEM(posicionales, j);
    for (Py_ssize_t j = 0; j < k; ++j) pila[n + j] = PyTuple_GET_ITEM(valores, j);
    return PyObject_Vectorcall(f, pila, static_cast<size_t>(n), k ? nombres : nullptr);
}
#endif

PyObject* llamarConDict(PyObject*, PyObject* args) {
    PyObject *f, *posicionales, *claves;
    if (!PyArg_ParseTuple(args, "OO!O!:llamarConDict", &f, &PyTuple_Type, &posicionales,
                          &PyDict_Type, &claves)) {
        return nullptr;
    }
    return PyObject_Call(f, posicionales, claves);
}

PyMethodDef metodos[] = {
    {"devolverNulo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(devolverNulo)),
     METH_VARARGS | METH_KEYWORDS, "Returns NULL without setting an exception."},
    {"observar", observar, METH_VARARGS,
     "observar(f, args=(), kwds=None): calls f's call slot directly and tells what came back."},
    {"conNivelesLibres", conNivelesLibres, METH_VARARGS,
     "conNivelesLibres(k, f, args=(), kwds=None): observar with exactly k recursion checks left to "
     "pass."},
#if PY_MAJOR_VERSION >= 3
    {"llamarVector", llamarVector, METH_VARARGS,
     "llamarVector(f, args, nombres, valores): PyObject_Vectorcall with these keyword names."},
#endif
    {"llamarConDict", llamarConDict, METH_VARARGS,
     "llamarConDict(f, args, kwds): PyObject_Call with this dictionary."},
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
