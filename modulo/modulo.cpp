// Initialisation of rentabilidadMedidas: the version check, ModuleState, the
// import of NumPy and the module's attributes.  Called once per process by
// the interpreter's import machinery; a failure is told to the importer by
// the exception it leaves set.

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "finanzas/aproximacion.h"
#include "finanzas/formula_van.h"
#include "finanzas/tir.h"
#include "marco/crear.h"
#include "marco/entorno.h"
#include "marco/estado.h"
#include "marco/marco.h"
#include "marco/pruebas.h"

namespace {

/// The module; null again after a failed initialisation.
PyObject* modulo = nullptr;

const char kNombreInit[] = "init " MODULO_CUALIFICADO;

/// The lines that the initialisation records for its own steps: 1 for all
/// but the import of NumPy.
constexpr int kLineaInicio = 1;
constexpr int kLineaNumpy = 7;

const char kDoc[] =
    "\n"
    "Created on 16 de oct. de 2017\n"
    "\n"
    "@author: equipo de rentabilidadMedidas\n";

/// The public functions, bound in this order under their names.
const Firma* const kPublicas[] = {&FormulaVan::firma, &Aproximacion::firma, &Tir::firma};

/// Their vector calls, in the same order (interprete::nuevaFuncion).
const interprete::vectorcallfunc kVectoriales[] = {
    &entradaVector<FormulaVan>, &entradaVector<Aproximacion>, &entradaVector<Tir>};

/// The public functions as the tuple and dictionary convention takes them,
/// in the order of kPublicas, for the test build's `_porTupla`.
PyMethodDef porTupla[] = {registroDeTupla<FormulaVan>(), registroDeTupla<Aproximacion>(),
                          registroDeTupla<Tir>()};

/// The names of ModuleState; the table ends at the first entry with no
/// slot.  The contracts' names are interned after them.
const struct {
    PyObject** slot;
    const char* texto;
} kNombres[] = {
    {&estado.nombre.numpy, "numpy"},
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

/// The interned names made so far, so that a text that several contracts
/// share (ahorroEconomicoAnual, vidaUtil, ...) is made and hashed once and
/// its slots share the object, with a reference each.  The interpreter's own
/// interning would give the same object back, but only after making a new
/// string and looking it up in its table; and in the test build each making
/// is a creation that the allocation-failure sweep fails in turn, so one per
/// distinct text keeps the initialisation's failure points to the names
/// themselves.
class Internados {
  public:
    /// Fills `slot` with the interned, hashed string of `texto`; false with
    /// the error set when it cannot be made.
    bool internar(PyObject** slot, const char* texto) {
        for (int k = 0; k < n_; ++k) {
            if (std::strcmp(hechos_[k].texto, texto) == 0) {
                Py_INCREF(hechos_[k].objeto);
                *slot = hechos_[k].objeto;
                return true;
            }
        }
        *slot = crear::internado(texto);
        if (!*slot || PyObject_Hash(*slot) == -1) return false;
        if (n_ < kCapacidad) hechos_[n_++] = {texto, *slot};
        return true;
    }

  private:
    static constexpr int kCapacidad = 64;
    struct Hecho {
        const char* texto;
        PyObject* objeto;
    };
    Hecho hechos_[kCapacidad] = {};
    int n_ = 0;
};

/// The major.minor that a version string begins with: its leading digits,
/// then a point and the digits after it, if it has them; at most `n` - 1
/// characters.
void versionCorta(const char* version, char* salida, std::size_t n) {
    std::size_t k = 0;
    const auto cifras = [&] {
        while (k + 1 < n && version[k] >= '0' && version[k] <= '9') {
            salida[k] = version[k];
            ++k;
        }
    };
    cifras();
    if (k > 0 && k + 1 < n && version[k] == '.') {
        salida[k] = version[k];
        ++k;
        cifras();
    }
    salida[k] = '\0';
}

/// Warns when the running interpreter's major.minor is not the one the
/// module was built for.  False when the warning was turned into an error.
bool comprobarVersion() {
    char compilada[16];
    char enEjecucion[16];
    std::snprintf(compilada, sizeof compilada, "%d.%d", PY_MAJOR_VERSION, PY_MINOR_VERSION);
    versionCorta(versionEnEjecucion(), enEjecucion, sizeof enEjecucion);
    if (std::strcmp(compilada, enEjecucion) == 0) return true;
    char mensaje[200];
    std::snprintf(mensaje, sizeof mensaje,
                  "compiletime version %s of module '%.100s' does not match runtime version %s",
                  compilada, MODULO_CUALIFICADO, enEjecucion);
    return PyErr_WarnEx(nullptr, mensaje, interprete::nivelDeAvisoDelImport()) == 0;
}

/// The name strings, interned and hashed: ModuleState's, then each public
/// function's own and its parameters'.  Then the numeric constants.
bool crearConstantes() {
    Internados internados;
    for (const auto* e = kNombres; e->slot; ++e) {
        if (!internados.internar(e->slot, e->texto)) return false;
    }
    for (const Firma* f : kPublicas) {
        if (!internados.internar(f->global, f->nombre)) return false;
        for (Py_ssize_t k = 0; k < f->cuantos; ++k) {
            if (!internados.internar(&f->nombres[k], f->parametros[k].nombre)) return false;
        }
    }
    struct {
        PyObject** slot;
        double valor;
    } const reales[] = {
        {&estado.cero, 0.0},
        {&estado.uno, 1.0},
        {&estado.ceroAhorro, 0.0},
        {&estado.decima, Tir::kPasoPasada1},  // also the default of step
        {&estado.centesima, Tir::kPasoPasada2},
        {&estado.doscientos, Tir::kFinPasada1},
        {&estado.milesima, Tir::kPasoPasada3},
    };
    for (const auto& r : reales) {
        if (!(*r.slot = crear::real(r.valor))) return false;
    }
    return (estado.enteroCero = crear::entero(0)) && (estado.enteroUno = crear::entero(1));
}

/// `import numpy`: the builtin __import__ as bound now, called as the
/// import statement calls it for a plain name.
Ref importarNumpy() {
    Ref importar = atributo(entorno.builtins, estado.nombre.import);
    if (!importar) return importar;
    Ref desde = Ref::steal(crear::lista());
    if (!desde) return desde;
    Ref locales = Ref::steal(crear::dict());
    if (!locales) return locales;
    Ref nivel = Ref::steal(crear::entero(interprete::kNivelImportacion));
    if (!nivel) return nivel;
    return Ref::steal(PyObject_CallFunctionObjArgs(importar.get(), estado.nombre.numpy,
                                                   entorno.globales, locales.get(), desde.get(),
                                                   nivel.get(), nullptr));
}

/// Keeps NumPy's own arange, found in the dictionary of the module as
/// imported, when it is a builtin function of that name; nothing otherwise.
void guardarArange(PyObject* numpy) {
    if (!PyModule_Check(numpy)) return;
    Ref arange = item(PyModule_GetDict(numpy), estado.nombre.arange);
    if (!arange || !PyCFunction_Check(arange.get()) ||
        std::strcmp(reinterpret_cast<PyCFunctionObject*>(arange.get())->m_ml->ml_name, "arange") !=
            0) {
        return;
    }
    estado.arange = arange.release();
}

/// The docstrings of the public functions, in the order of kPublicas: each
/// record's own, as the first initialisation found it, and the signed text
/// that the record points into where the interpreter reads a text signature
/// (crear::documentoFirmado); a later initialisation signs the record's own
/// again.
struct Documento {
    const char* propio;
    PyObject* firmado;
};
Documento documentos[sizeof kPublicas / sizeof kPublicas[0]];

/// Binds a function object for `def`, of the vector call `vectorial`, under
/// `nombre` in the module.
bool enlazarFuncion(PyMethodDef* def, interprete::vectorcallfunc vectorial, PyObject* nombre) {
    Ref f = Ref::steal(crear::funcion(def, estado.nombre.moduloCualificado, vectorial));
    return f && PyDict_SetItem(entorno.globales, nombre, f.get()) == 0;
}

}  // namespace

RM_ENTRADA_DE_INICIO {
    ErrorLocation donde;
    empezarInicioDePrueba();
    if (!comprobarVersion()) FALLA(kLineaInicio);

    if (!(entorno.tuplaVacia = crear::tupla(0))) FALLA(kLineaInicio);
    if (!(entorno.bytesVacios = crear::bytesVacios())) FALLA(kLineaInicio);
    {
        PyObject* m = interprete::crearModulo(kDoc);
        if (!m) FALLA(kLineaInicio);
        modulo = interprete::referenciaPropia(m);
    }

    entorno.globales = PyModule_GetDict(modulo);
    Py_INCREF(entorno.globales);
    {
        PyObject* b = PyImport_AddModule(interprete::kBuiltins);
        if (!b) FALLA(kLineaInicio);
        Py_INCREF(b);
        entorno.builtins = b;
    }
    if (PyObject_SetAttrString(modulo, "__builtins__", entorno.builtins) < 0) {
        FALLA(kLineaInicio);
    }

    if (!crearConstantes()) FALLA(kLineaInicio);

    if (!(estado.range = buscarBuiltin(estado.nombre.range).release())) {
        FALLA(FormulaVan::kLineaAnos);
    }
    if (!(estado.max = buscarBuiltin(estado.nombre.max).release())) FALLA(Tir::kLineaMax);
    if (!(estado.zip = buscarBuiltin(estado.nombre.zip).release())) FALLA(Tir::kLineaZip);
    if (!(estado.sum = buscarBuiltin(estado.nombre.sum).release())) FALLA(Tir::kLineaSum);
    estado.sumNativo = interprete::esBuiltinDelHost(estado.sum, "sum", entorno.builtins);
    estado.rangeNativo = interprete::esRangeDelHost(estado.range, entorno.builtins);
    estado.totalesNativos = estado.sumNativo &&
                            interprete::esBuiltinDelHost(estado.max, "max", entorno.builtins) &&
                            interprete::esZipDelHost(estado.zip, entorno.builtins);

    if (!(estado.parNone = crear::tuplaDe(Py_None, Py_None).release())) {
        FALLA(Aproximacion::kLineaSinCambio);
    }

    {
        Ref numpy = importarNumpy();
        if (!numpy) FALLA(kLineaNumpy);
        if (PyDict_SetItem(entorno.globales, estado.nombre.numpy, numpy.get()) < 0) {
            FALLA(kLineaNumpy);
        }
        guardarArange(numpy.get());
        estado.numpy = numpy.release();
    }

    // Each function's defaults, a new list for each parameter that takes
    // one (a constant is ModuleState's own object), its signed docstring,
    // then its function object.
    for (std::size_t j = 0; j < sizeof kPublicas / sizeof kPublicas[0]; ++j) {
        const Firma* f = kPublicas[j];
        for (Py_ssize_t k = 0; k < f->cuantos; ++k) {
            const Defecto& d = f->parametros[k].defecto;
            if (d.constante) {
                f->defectos[k] = *d.constante;
            } else if (!(f->defectos[k] = crear::lista())) {
                FALLA(d.lineaLista);
            }
        }
        Documento& d = documentos[j];
        if (!d.propio) d.propio = f->definicion->ml_doc;
        if (!crear::documentoFirmado(f->definicion, d.propio, f->nombre, f->nombres, f->defectos,
                                     f->cuantos, &d.firmado)) {
            FALLA(f->lineaDefinicion);
        }
        if (!enlazarFuncion(f->definicion, kVectoriales[j], *f->global)) FALLA(f->lineaDefinicion);
    }

    {
        Ref test = Ref::steal(crear::dict());
        if (!test || PyDict_SetItem(entorno.globales, estado.nombre.test, test.get()) < 0) {
            FALLA(kLineaInicio);
        }
    }
    if (!terminarInicioDePrueba(entorno.globales, porTupla, sizeof porTupla / sizeof porTupla[0])) {
        FALLA(kLineaInicio);
    }
    Tir::vigilarNombres();
    return interprete::inicioHecho(modulo);

error:
    if (!modulo) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, kNombreInit);
        return interprete::inicioFallido();
    }
    if (entorno.globales) anadirTraza(kNombreInit, donde.linea);
    Py_CLEAR(modulo);
    return interprete::inicioFallido();
}
