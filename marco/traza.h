// The failure exit of the module's functions and their traceback entries.
#pragma once

#include "marco/argumentos.h"
#include "marco/python.h"

/// Adds one traceback entry (function name, source file, line) to the
/// pending exception.  When the entry cannot be made, the error of making it
/// takes the place of the pending exception.
void anadirTraza(const char* nombreFuncion, int linea);

/// The source line of the statement that failed.  A failure point records
/// it with FALLA, which leaves through the function's one failure exit, the
/// label `error`, where `fallo` adds the traceback entry.  The temporaries of
/// the failing statement are released on the way out of their block, before
/// the entry; the function's locals after it, as the function returns.
struct ErrorLocation {
    int linea = 0;
    PyObject* fallo(const Firma& firma) const {
        anadirTraza(firma.nombreTraza, linea);
        return nullptr;
    }
};

#define FALLA(n)           \
    do {                   \
        donde.linea = (n); \
        goto error;        \
    } while (0)
