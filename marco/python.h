// The interpreter's headers, in the order the extension interface asks for:
// Python.h before any standard header.  The build passes their folder as a
// system include folder, so their own C++17 warnings are not reported.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <frameobject.h>
