// Initialisation of rentabilidadMedidas: the version check, ModuleState, the
// import of NumPy and the module's attributes.  Called once per process by
// the interpreter's import machinery; a failure is told to the importer by
// the exception it leaves set.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "finanzas/funciones.h"
#include "marco/marco.h"
#include "marco/numeros.h"

ModuleState estado;

namespace {

const char kNombreInit[] = "init " MODULO_CUALIFICADO;

const char kDoc[] =
    "\n"
    "Created on 16 de oct. de 2017\n"
    "\n"
    "@author: equipo de rentabilidadMedidas\n";

PyMethodDef sinMetodos[] = {{nullptr, nullptr, 0, nullptr}};

/// The name strings of ModuleState, in the order of their creation; the
/// table ends at the first entry with no slot.
const struct {
    PyObject** slot;
    const char* texto;
} kNombres[] = {
    {&estado.nombre.inversionInicial, "inversionInicial"},
    {&estado.nombre.ahorroEconomicoAnual, "ahorroEconomicoAnual"},
    {&estado.nombre.tasaIncrementoPrecioEnergia, "tasaIncrementoPrecioEnergia"},
    {&estado.nombre.costesMantenimientoAnual, "costesMantenimientoAnual"},
    {&estado.nombre.tasaRetornoInversion, "tasaRetornoInversion"},
    {&estado.nombre.vidaUtil, "vidaUtil"},
    {&estado.nombre.tasaInicial, "tasaInicial"},
    {&estado.nombre.tasaFinal, "tasaFinal"},
    {&estado.nombre.step, "step"},
    {&estado.nombre.arrayInversionInicial, "arrayInversionInicial"},
    {&estado.nombre.arrayCostesMantenimientoAnual, "arrayCostesMantenimientoAnual"},
    {&estado.nombre.arrayVidaUtil, "arrayVidaUtil"},
    {&estado.nombre.numpy, "numpy"},
    {&estado.nombre.formulaVan, "formulaVan"},
    {&estado.nombre.funcionTirAproximacion, "funcionTirAproximacion"},
    {&estado.nombre.tir, "tir"},
    {&estado.nombre.test, "__test__"},
    {&estado.nombre.range, "range"},
    {&estado.nombre.max, "max"},
    {&estado.nombre.zip, "zip"},
    {&estado.nombre.sum, "sum"},
    {&estado.nombre.import, "__import__"},
    {&estado.nombre.arange, "arange"},
    {&estado.nombre.moduloCualificado, MODULO_CUALIFICADO},
    {nullptr, nullptr},
};

/// The version string the check compares: the running interpreter's, or in
/// the test build the one that RM_VERSION_PRUEBA gives.
const char* versionEnEjecucion() {
#ifdef RM_PRUEBAS
    if (const char* v = std::getenv("RM_VERSION_PRUEBA")) return v;
#endif
    return Py_GetVersion();
}

/// Warns when the running interpreter is not the 2.7 the module was built
/// for; only the first and third characters of the versions take part.
/// False when the warning was turned into an error.
bool comprobarVersion() {
    char compilada[4];
    char enEjecucion[4];
    // Each buffer keeps what fits in it: of a version, its first three
    // characters, all that the check reads.
    std::snprintf(compilada, sizeof compilada, "%d.%d", PY_MAJOR_VERSION, PY_MINOR_VERSION);
    std::snprintf(enEjecucion, sizeof enEjecucion, "%s", versionEnEjecucion());
    if (compilada[0] == enEjecucion[0] && compilada[2] == enEjecucion[2]) return true;
    char mensaje[200];
    std::snprintf(mensaje, sizeof mensaje,
                  "compiletime version %s of module '%.100s' does not match runtime version %s",
                  compilada, MODULO_CUALIFICADO, enEjecucion);
    return PyErr_WarnEx(nullptr, mensaje, 1) == 0;
}

/// The name strings, interned and hashed; then the numeric constants.
bool crearConstantes() {
    for (const auto* e = kNombres; e->slot; ++e) {
        *e->slot = crear::internado(e->texto);
        if (!*e->slot || PyObject_Hash(*e->slot) == -1) return false;
    }
    struct {
        PyObject** slot;
        double valor;
    } const reales[] = {
        {&estado.cero, 0.0},       {&estado.uno, 1.0},        {&estado.ceroAhorro, 0.0},
        {&estado.decima, 0.1},     {&estado.centesima, 0.01}, {&estado.doscientos, 200.0},
        {&estado.milesima, 0.001},
    };
    for (const auto& r : reales) {
        if (!(*r.slot = crear::real(r.valor))) return false;
    }
    return (estado.enteroCero = crear::entero(0)) && (estado.enteroUno = crear::entero(1));
}

/// Whether `range` is the host's own builtin, not a replacement bound in the
/// builtins before the module was imported.
bool esRangeNativo(PyObject* range) {
    if (!PyCFunction_Check(range)) return false;
    auto* f = reinterpret_cast<PyCFunctionObject*>(range);
    return f->m_self == nullptr && std::strcmp(f->m_ml->ml_name, "range") == 0 && f->m_module &&
           PyString_Check(f->m_module) &&
           std::strcmp(PyString_AS_STRING(f->m_module), "__builtin__") == 0;
}

/// `import numpy`: the builtin __import__ as bound now, called as the
/// import statement calls it for a plain name.
Ref importarNumpy() {
    Ref importar = atributo(estado.builtins, estado.nombre.import);
    if (!importar) return importar;
    Ref desde = Ref::steal(crear::lista());
    if (!desde) return desde;
    Ref locales = Ref::steal(crear::dict());
    if (!locales) return locales;
    Ref nivel = Ref::steal(crear::entero(-1));
    if (!nivel) return nivel;
    return Ref::steal(PyObject_CallFunctionObjArgs(importar.get(), estado.nombre.numpy, estado.dict,
                                                   locales.get(), desde.get(), nivel.get(),
                                                   nullptr));
}

/// Binds a function object for `def` under `nombre` in the module.
bool enlazarFuncion(PyMethodDef* def, PyObject* nombre) {
    Ref f = Ref::steal(crear::funcion(def, estado.nombre.moduloCualificado));
    return f && PyDict_SetItem(estado.dict, nombre, f.get()) == 0;
}

#ifdef RM_PRUEBAS
/// Test build only: `_fallarEn(n)` makes the nth object creation from now
/// fail (0: none) and returns the number made since the previous call.
PyObject* fallarEn(PyObject*, PyObject* arg) {
    const long n = PyInt_AsLong(arg);
    if (n == -1 && PyErr_Occurred()) return nullptr;
    return PyInt_FromLong(crear::fallarEn(n));
}
PyMethodDef defFallarEn = {"_fallarEn", fallarEn, METH_O, nullptr};

/// Test build only: `_rutasRapidas(flag)` turns the double-precision routes
/// and the direct calls on or off, and returns whether they were on.
PyObject* fijarRutas(PyObject*, PyObject* arg) {
    const int activar = PyObject_IsTrue(arg);
    if (activar < 0) return nullptr;
    PyObject* antes = rutasRapidas ? Py_True : Py_False;
    rutasRapidas = activar;
    Py_INCREF(antes);
    return antes;
}
PyMethodDef defRutas = {"_rutasRapidas", fijarRutas, METH_O, nullptr};
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) void initrentabilidadMedidas(void) {
    ErrorLocation donde;
#ifdef RM_PRUEBAS
    if (const char* n = std::getenv("RM_FALLO_INIT")) crear::fallarEn(std::strtol(n, nullptr, 10));
#endif
    if (!comprobarVersion()) FALLA(1);

    if (!(estado.tuplaVacia = crear::tupla(0))) FALLA(1);
    if (!(estado.bytesVacios = crear::bytesVacios())) FALLA(1);
    {
        PyObject* m =
            Py_InitModule4("rentabilidadMedidas", sinMetodos, kDoc, nullptr, PYTHON_API_VERSION);
        if (!m) FALLA(1);
        Py_INCREF(m);
        estado.modulo = m;
    }

    estado.dict = PyModule_GetDict(estado.modulo);
    Py_INCREF(estado.dict);
    {
        PyObject* b = PyImport_AddModule("__builtin__");
        if (!b) FALLA(1);
        Py_INCREF(b);
        estado.builtins = b;
    }
    if (PyObject_SetAttrString(estado.modulo, "__builtins__", estado.builtins) < 0) FALLA(1);

    if (!crearConstantes()) FALLA(1);

    if (!(estado.range = buscarBuiltin(estado.nombre.range).release())) FALLA(31);
    if (!(estado.max = buscarBuiltin(estado.nombre.max).release())) FALLA(90);
    if (!(estado.zip = buscarBuiltin(estado.nombre.zip).release())) FALLA(92);
    if (!(estado.sum = buscarBuiltin(estado.nombre.sum).release())) FALLA(96);
    estado.rangeNativo = esRangeNativo(estado.range);

    if (!(estado.parNone = crear::tuplaDe(Py_None, Py_None).release())) FALLA(67);

    {
        Ref numpy = importarNumpy();
        if (!numpy) FALLA(7);
        if (PyDict_SetItem(estado.dict, estado.nombre.numpy, numpy.get()) < 0) FALLA(7);
    }

    if (!enlazarFuncion(&defFormulaVan, estado.nombre.formulaVan)) FALLA(10);
    if (!enlazarFuncion(&defFuncionTirAproximacion, estado.nombre.funcionTirAproximacion))
        FALLA(38);

    if (!(estado.listaInversion = crear::lista())) FALLA(77);
    if (!(estado.listaCostes = crear::lista())) FALLA(80);
    if (!(estado.listaVida = crear::lista())) FALLA(81);
    if (!enlazarFuncion(&defTir, estado.nombre.tir)) FALLA(77);

    {
        Ref test = Ref::steal(crear::dict());
        if (!test || PyDict_SetItem(estado.dict, estado.nombre.test, test.get()) < 0) FALLA(1);
    }
#ifdef RM_PRUEBAS
    {
        Ref f = Ref::steal(PyCFunction_NewEx(&defFallarEn, nullptr, nullptr));
        if (!f || PyDict_SetItemString(estado.dict, "_fallarEn", f.get()) < 0) FALLA(1);
        Ref g = Ref::steal(PyCFunction_NewEx(&defRutas, nullptr, nullptr));
        if (!g || PyDict_SetItemString(estado.dict, "_rutasRapidas", g.get()) < 0) FALLA(1);
    }
    crear::fallarEn(0);
#endif
    return;

error:
    if (!estado.modulo) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, kNombreInit);
        return;
    }
    if (estado.dict) anadirTraza(kNombreInit, donde.linea);
    Py_CLEAR(estado.modulo);
}

#ifdef RM_PRUEBAS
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
