// The counter of the test build (RM_PRUEBAS) that makes a chosen object
// creation fail; the released build has none.  It is the calling thread's
// own: a failure chosen on one thread falls on that thread's creations,
// whatever other threads make at the same time (with or without the GIL).

#ifdef RM_PRUEBAS

#include "marco/crear.h"

namespace crear {

namespace {
thread_local long cuentaAtras = 0;
thread_local long creadas = 0;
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
