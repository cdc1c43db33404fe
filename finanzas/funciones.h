// The method records of the three public functions, which the module's
// initialisation turns into function objects one by one.
#pragma once

#include "marco/python.h"

extern PyMethodDef defFormulaVan;
extern PyMethodDef defFuncionTirAproximacion;
extern PyMethodDef defTir;

/// A keywords entry point in the type the method record stores.
template <PyObject* (*F)(PyObject*, PyObject*, PyObject*)>
inline PyCFunction conPalabrasClave() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}
