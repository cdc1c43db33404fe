// The module-wide state: the frame's part (marco/entorno.h) and the
// module's own objects (marco/estado.h), both filled by the initialisation.

#include "marco/entorno.h"
#include "marco/estado.h"

Entorno entorno;
ModuleState estado;
