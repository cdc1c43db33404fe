// The call frame of the module's public functions, whole: the contract and
// argument binding, the failure exit with its traceback entries, and the
// object operations that the calculations are written in.
#pragma once

#include "marco/argumentos.h"
#include "marco/protocolo.h"
#include "marco/traza.h"
