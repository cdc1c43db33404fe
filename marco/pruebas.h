// The hooks of the test build (RM_PRUEBAS), all in marco/pruebas.cpp: the
// version string the import's check reads, the creation chosen to fail
// during the import, and the module attributes `_fallarEn` and
// `_rutasRapidas`.  In the released build each is what the module does
// without them.
#pragma once

#include "marco/python.h"

#ifdef RM_PRUEBAS
/// The running interpreter's version, or the one RM_VERSION_PRUEBA gives.
const char* versionEnEjecucion();
/// Chooses the creation that fails during the import (RM_FALLO_INIT=n).
void empezarInicioDePrueba();
/// Binds `_fallarEn`, `_rutasRapidas` and `_porTupla` (a dictionary of a
/// function object for each of the `n` records `porTupla`, under its name)
/// in the module's dictionary, and stops the failures chosen for the
/// import; false with the error set.
bool terminarInicioDePrueba(PyObject* globales, PyMethodDef* porTupla, int n);
#else
inline const char* versionEnEjecucion() { return Py_GetVersion(); }
inline void empezarInicioDePrueba() {}
inline bool terminarInicioDePrueba(PyObject*, PyMethodDef*, int) { return true; }
#endif
