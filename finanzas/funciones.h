// The method records of the three public functions, which the module's
// initialisation turns into function objects one by one, and the calls from
// one of them to another.
#pragma once

#include "marco/ref.h"

extern PyMethodDef defFormulaVan;
extern PyMethodDef defFuncionTirAproximacion;
extern PyMethodDef defTir;

/// Calls `funcion`, the object bound to formulaVan, with the six arguments
/// of formulaVan in binding order, every one by keyword.
Ref llamarFormulaVan(PyObject* funcion, PyObject* const argumentos[6]);
/// The same for funcionTirAproximacion and its eight arguments.
Ref llamarFuncionTirAproximacion(PyObject* funcion, PyObject* const argumentos[8]);
