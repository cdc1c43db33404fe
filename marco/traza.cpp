// Traceback entries of the module's functions.  The functions are native, so
// the interpreter has no frame for them: each entry is a frame made for the
// occasion, with an empty code object that carries the function name, the
// source file name and the line of the failing statement.

#include "marco/traza.h"

#include <mutex>

#include "marco/crear.h"
#include "marco/entorno.h"
#include "marco/ref.h"

namespace {

const char kArchivo[] = "Trama\\librerias\\interfazVum_v23415\\rentabilidadMedidas.py";

/// The code objects made so far, one per function and line, held until the
/// process ends.  The function names are the module's static texts, so
/// they are told apart by address.
struct CodigoGuardado {
    const char* funcion;
    int linea;
    PyObject* codigo;
};
CodigoGuardado guardados[64];
int nGuardados = 0;
/// Guards the two above: threads without the GIL fail at the same time.  It
/// is held only to read or add an entry, never while an object is made (that
/// may run Python code, which may fail into this file again).
std::mutex cerrojoGuardados;

/// The kept code object of a function and line, as a new reference; null
/// when there is none.  Called with the lock held.
PyObject* guardado(const char* funcion, int linea) {
    for (int k = 0; k < nGuardados; ++k) {
        if (guardados[k].funcion == funcion && guardados[k].linea == linea) {
            Py_INCREF(guardados[k].codigo);
            return guardados[k].codigo;
        }
    }
    return nullptr;
}

/// The code object of an entry: a kept one, or a new one (kept while there
/// is room; when another thread kept one for the same entry meanwhile, that
/// one).  Null with the error set when it cannot be made.
Ref codigoDeEntrada(const char* funcion, int linea) {
    {
        const std::lock_guard<std::mutex> cerrado(cerrojoGuardados);
        if (PyObject* c = guardado(funcion, linea)) return Ref::steal(c);
    }
    Ref codigo = Ref::steal(reinterpret_cast<PyObject*>(
        crear::codigo(kArchivo, funcion, linea, entorno.bytesVacios, entorno.tuplaVacia)));
    if (!codigo) return codigo;
    Ref otro;
    {
        const std::lock_guard<std::mutex> cerrado(cerrojoGuardados);
        otro = Ref::steal(guardado(funcion, linea));
        if (!otro && nGuardados < static_cast<int>(sizeof guardados / sizeof guardados[0])) {
            Py_INCREF(codigo.get());
            guardados[nGuardados++] = {funcion, linea, codigo.get()};
        }
    }
    return otro ? std::move(otro) : std::move(codigo);
}

}  // namespace

void anadirTraza(const char* nombreFuncion, int linea) {
    // The pending exception is set aside while the entry is made, and put
    // back for PyTraceBack_Here, which adds the frame to its traceback.
    PyObject *tipo = nullptr, *valor = nullptr, *traza = nullptr;
    PyErr_Fetch(&tipo, &valor, &traza);
    Ref codigo = codigoDeEntrada(nombreFuncion, linea);
    Ref marco;
    if (codigo) {
        marco = Ref::steal(reinterpret_cast<PyObject*>(
            crear::marco(reinterpret_cast<PyCodeObject*>(codigo.get()), entorno.globales, linea)));
    }
    if (!marco) {
        // No entry: the error of making it replaces the pending exception.
        Py_XDECREF(tipo);
        Py_XDECREF(valor);
        Py_XDECREF(traza);
        return;
    }
    PyErr_Restore(tipo, valor, traza);
    PyTraceBack_Here(reinterpret_cast<PyFrameObject*>(marco.get()));
}
