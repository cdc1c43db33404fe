// The version of libm's `pow` that the module links against.
//
// glibc 2.29 gave `pow` a new default symbol version, GLIBC_2.29, and kept
// the one of x86-64's first release, GLIBC_2.2.5, for the programs linked
// before it.  A library linked on a newer glibc asks for the new version, so
// it loads only on glibc 2.29 and later; that one symbol is what held the
// wheels at manylinux_2_31 where everything else they need is older than
// glibc 2.17.  The module asks for the old version instead: it is in every
// glibc of x86-64, the default up to 2.28 and kept beside the new one from
// 2.29 on.
//
// Both versions are thin wrappers around one computation, glibc's own
// __ieee754_pow (chosen at load time for the processor, the same for
// both); they differ only in how they report an error, where the result is
// not finite or is zero from finite operands.  There the computation has
// raised a floating-point flag, on which a route leaves the decision to
// the host's generic operations (numeros::calcular).  So the routes give
// the same bits as the host's own float powers, as the cross-build and the
// routes' tests check on the wheels that are shipped.
//
// Elsewhere (another C library, another architecture, x32) the module asks
// for whatever its C library's `pow` is.
#pragma once

#include <cmath>

#if defined(__GLIBC__) && defined(__x86_64__) && !defined(__ILP32__)
__asm__(".symver pow,pow@GLIBC_2.2.5");
#endif
