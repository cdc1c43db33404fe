// The hooks of the test build; nothing of this file is in the released one.
//
// - `_fallarEn(n)` makes the nth object creation from now on the calling
//   thread fail with MemoryError (0: none) and returns the number that
//   thread made since its previous call; RM_FALLO_INIT=n does the same for
//   the import itself.
// - `_rutasRapidas(flag)` turns the fast routes on or off and returns
//   whether they were on.
// - `_porTupla` holds, under each public function's name, a function object
//   of the same contract that takes its arguments as a positional tuple and
//   a keyword dictionary, on every interpreter: on Python 3, where the
//   public functions take a vector call, the tests compare the two.
// - RM_VERSION_PRUEBA stands in for the running interpreter's version in
//   the import's version check.

#ifdef RM_PRUEBAS

#include "marco/pruebas.h"

#include <cstdlib>

#include "marco/crear.h"
#include "marco/interprete.h"
#include "marco/rutas.h"

std::atomic<bool> rutasRapidas{true};

namespace {

PyObject* fallarEn(PyObject*, PyObject* arg) {
    const long n = interprete::aLong(arg);
    if (n == -1 && PyErr_Occurred()) return nullptr;
    return interprete::nuevoEntero(crear::fallarEn(n));
}
PyMethodDef defFallarEn = {"_fallarEn", fallarEn, METH_O, nullptr};

PyObject* fijarRutas(PyObject*, PyObject* arg) {
    const int activar = PyObject_IsTrue(arg);
    if (activar < 0) return nullptr;
    PyObject* antes = rutasRapidas.exchange(activar != 0) ? Py_True : Py_False;
    Py_INCREF(antes);
    return antes;
}
PyMethodDef defRutas = {"_rutasRapidas", fijarRutas, METH_O, nullptr};

bool enlazarGancho(PyObject* globales, PyMethodDef* def) {
    PyObject* f = PyCFunction_NewEx(def, nullptr, nullptr);
    const bool hecho = f && PyDict_SetItemString(globales, def->ml_name, f) == 0;
    Py_XDECREF(f);
    return hecho;
}

}  // namespace

const char* versionEnEjecucion() {
    if (const char* v = std::getenv("RM_VERSION_PRUEBA")) return v;
    return Py_GetVersion();
}

void empezarInicioDePrueba() {
    if (const char* n = std::getenv("RM_FALLO_INIT")) crear::fallarEn(std::strtol(n, nullptr, 10));
}

bool terminarInicioDePrueba(PyObject* globales, PyMethodDef* porTupla, int n) {
    if (!enlazarGancho(globales, &defFallarEn) || !enlazarGancho(globales, &defRutas)) return false;
    PyObject* tabla = PyDict_New();
    bool hecho = tabla && PyDict_SetItemString(globales, "_porTupla", tabla) == 0;
    for (int k = 0; k < n && hecho; ++k) hecho = enlazarGancho(tabla, &porTupla[k]);
    Py_XDECREF(tabla);
    if (!hecho) return false;
    crear::fallarEn(0);
    return true;
}

#endif
