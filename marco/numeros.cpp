// Recognition and creation of the numbers that the double-precision routes
// model.

#include "marco/numeros.h"

#include <cstring>

namespace numeros {

std::atomic<PyTypeObject*> tipoFloat64{nullptr};

bool esFloat64(PyTypeObject* tipo) {
    if (float64Visto() || !PyType_IsSubtype(tipo, &PyFloat_Type)) return false;
    if ((tipo->tp_flags & Py_TPFLAGS_HEAPTYPE) || tipo->tp_basicsize != sizeof(PyFloatObject) ||
        std::strcmp(tipo->tp_name, "numpy.float64") != 0) {
        return false;
    }
    // Kept for the life of the process, as NumPy is.  Of threads that see it
    // at the same time one stores it; the others give their reference back.
    Py_INCREF(tipo);
    PyTypeObject* antes = nullptr;
    if (!tipoFloat64.compare_exchange_strong(antes, tipo, std::memory_order_acq_rel)) {
        Py_DECREF(tipo);
        return antes == tipo;
    }
    return true;
}

Ref crearNumero(const EnDobles& x) {
    if (x.clase != float64) return Ref::steal(crear::real(x.valor));
    // A float64 is a float in layout: allocated by its type, the value
    // stored where a float keeps it.
    PyTypeObject* const tipo = float64Visto();
    Ref o = Ref::steal(crear::falla() ? nullptr : tipo->tp_alloc(tipo, 0));
    if (o) reinterpret_cast<PyFloatObject*>(o.get())->ob_fval = x.valor;
    return o;
}

}  // namespace numeros
