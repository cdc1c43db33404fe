// What the frame's operations read of the module-wide state: the module's
// globals, the host's builtins, and the empty tuple and byte string that
// fill calls by keyword and the code objects of traceback entries.  The
// module's initialisation sets them once; afterwards they are only read.
#pragma once

#include "marco/python.h"

struct Entorno {
    PyObject* globales;     // the module's attribute dictionary
    PyObject* builtins;     // the host's builtins module
    PyObject* tuplaVacia;   // a tuple of no items
    PyObject* bytesVacios;  // a byte string of length 0
};

extern Entorno entorno;
