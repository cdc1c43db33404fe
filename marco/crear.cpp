// The counter of the test build (RM_PRUEBAS) that makes a chosen object
// creation fail; the released build has none.

#ifdef RM_PRUEBAS

#include "marco/crear.h"

namespace crear {

namespace {
long cuentaAtras = 0;
long creadas = 0;
}  // namespace

bool falla() {
    ++creadas;
    if (cuentaAtras > 0 && --cuentaAtras == 0) {
        PyErr_NoMemory();
        return true;
    }
    return false;
}

long fallarEn(long n) {
    const long hechas = creadas;
    creadas = 0;
    cuentaAtras = n;
    return hechas;
}

}  // namespace crear

#endif
