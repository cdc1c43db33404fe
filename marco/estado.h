// ModuleState: the module-wide objects that the calculations read, made once
// by the module's initialisation and held, one reference each, until the
// process ends.  After initialisation they are only read.
#pragma once

#include "marco/python.h"

/// The interned byte strings of the names the module uses: parameter and
/// keyword names, module attributes, builtins and the attribute `arange`.
/// Each is hashed once when created, so lookups with it never hash again.
struct Nombres {
    // Parameters (keyword binding, and keywords of the module's own calls).
    PyObject* inversionInicial;
    PyObject* ahorroEconomicoAnual;
    PyObject* tasaIncrementoPrecioEnergia;
    PyObject* costesMantenimientoAnual;
    PyObject* tasaRetornoInversion;
    PyObject* vidaUtil;
    PyObject* tasaInicial;
    PyObject* tasaFinal;
    PyObject* step;
    PyObject* arrayInversionInicial;
    PyObject* arrayCostesMantenimientoAnual;
    PyObject* arrayVidaUtil;
    // Module attributes.
    PyObject* numpy;
    PyObject* formulaVan;
    PyObject* funcionTirAproximacion;
    PyObject* tir;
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
    bool rangeNativo;   // `range` is the host's own builtin: its list of years
                        // can be left unbuilt where nothing can tell
    PyObject* parNone;  // (None, None): no sign change found
    // NumPy as imported, and its own arange (null when numpy.arange was not
    // a builtin function then): the double route of tir walks arange's
    // rates only while the global `numpy` and its `arange` are these.
    PyObject* numpy;
    PyObject* arange;
    // Defaults of the sequence parameters of tir, one list each.
    PyObject* listaInversion;
    PyObject* listaCostes;
    PyObject* listaVida;
};

extern ModuleState estado;

/// The module's name as its functions and traceback entries give it.
#define MODULO_CUALIFICADO "pyx.Trama.librerias.interfazVum_v23415.rentabilidadMedidas"
