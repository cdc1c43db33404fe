// The method records of the three public functions, which the module's
// initialisation turns into function objects one by one.
#pragma once

#include "marco/python.h"

extern PyMethodDef defFormulaVan;
extern PyMethodDef defFuncionTirAproximacion;
extern PyMethodDef defTir;

#include "marco/ref.h"

/// Calls `funcion`, the object bound to formulaVan, with the six arguments
/// of formulaVan in binding order, every one by keyword.
Ref llamarFormulaVan(PyObject* funcion, PyObject* const argumentos[6]);
/// The same for funcionTirAproximacion and its eight arguments.
Ref llamarFuncionTirAproximacion(PyObject* funcion, PyObject* const argumentos[8]);

/// A keywords entry point in the type the method record stores.
template <PyObject* (*F)(PyObject*, PyObject*, PyObject*)>
inline PyCFunction conPalabrasClave() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}
