// Recognition and creation of the numbers that the double-precision routes
// model.

#include "marco/numeros.h"

#include <cstring>

namespace numeros {

PyTypeObject* tipoFloat64 = nullptr;

bool esFloat64(PyTypeObject* tipo) {
    if (tipoFloat64 || !PyType_IsSubtype(tipo, &PyFloat_Type)) return false;
    if ((tipo->tp_flags & Py_TPFLAGS_HEAPTYPE) || tipo->tp_basicsize != sizeof(PyFloatObject) ||
        std::strcmp(tipo->tp_name, "numpy.float64") != 0) {
        return false;
    }
    Py_INCREF(tipo);  // kept for the life of the process, as NumPy is
    tipoFloat64 = tipo;
    return true;
}

Ref crearNumero(const EnDobles& x) {
    if (x.clase != float64) return Ref::steal(crear::real(x.valor));
    // A float64 is a float in layout: allocated by its type, the value
    // stored where a float keeps it.
    Ref o = Ref::steal(crear::falla() ? nullptr : tipoFloat64->tp_alloc(tipoFloat64, 0));
    if (o) reinterpret_cast<PyFloatObject*>(o.get())->ob_fval = x.valor;
    return o;
}

}  // namespace numeros
