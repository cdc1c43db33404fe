// ModuleState: the module-wide objects that the calculations read, made once
// by the module's initialisation and held, one reference each, until the
// process ends.  After initialisation they are only read.  The names of the
// public functions and of their parameters are their contracts' own
// (`Enlace`, marco/argumentos.h).
#pragma once

#include "marco/python.h"

/// The names the module uses besides its contracts', as the interpreter's
/// own interned strings (the type of its attribute names: a byte string on
/// 2.7, a unicode string on 3): module attributes, builtins, the attribute
/// `arange` and the module of every function object.  Each is hashed once
/// when created, so lookups with it never hash again.
struct Nombres {
    // Module attributes.
    PyObject* numpy;
    PyObject* test;
    // Builtins.
    PyObject* range;
    PyObject* max;
    PyObject* zip;
    PyObject* sum;
    PyObject* import;
    // Attribute of numpy.
    PyObject* arange;
    // The module of every function object.
    PyObject* moduloCualificado;
};

/// The module's own objects.  Its dictionary, the builtins module and the
/// empty tuple and byte string are the frame's (`entorno`, marco/entorno.h).
struct ModuleState {
    Nombres nombre;
    // Numeric constants, in the order of their creation.  The two float
    // zeros are distinct objects of equal value.
    PyObject* cero;        // 0.0: most defaults; the right operand of the sign tests
    PyObject* uno;         // 1.0: default of tasaFinal
    PyObject* ceroAhorro;  // 0.0: default of ahorroEconomicoAnual of tir
    PyObject* decima;      // 0.1: default of step; step of the first pass
    PyObject* centesima;   // 0.01: step of the second pass
    PyObject* doscientos;  // 200.0: end of the first pass
    PyObject* milesima;    // 0.001: step of the third pass
    PyObject* enteroCero;  // 0: the accumulators' start
    PyObject* enteroUno;   // 1: first year; the 1 of every yearly factor
    // The builtins as bound when the module was imported.
    PyObject* range;
    PyObject* max;
    PyObject* zip;
    PyObject* sum;
    bool sumNativo;       // `sum` is the host's own builtin: Python 2.7's sum
                          // takes its place (see llamarSum)
    bool rangeNativo;     // `range` is the host's own builtin: its list of years
                          // can be left unbuilt where nothing can tell
    bool totalesNativos;  // `max` and `zip` are the host's own too: tir's
                          // totals can be made without their calls
    PyObject* parNone;    // (None, None): no sign change found
    // NumPy as imported, and its own arange (null when numpy.arange was not
    // a builtin function then): the double route of tir walks arange's
    // rates only while the global `numpy` and its `arange` are these.
    PyObject* numpy;
    PyObject* arange;
};

extern ModuleState estado;
