// The switch of the fast routes: the double-precision arithmetic beside the
// generic number operations and the direct calls between the module's own
// functions.  Always on in the released build; the test build can turn it
// off, to compare each route with the generic operations it stands in for.
#pragma once

#ifdef RM_PRUEBAS
#include <atomic>
/// Atomic: a thread may switch it while others run without the GIL.
extern std::atomic<bool> rutasRapidas;
#else
constexpr bool rutasRapidas = true;
#endif
