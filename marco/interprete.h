// The one place where the interpreters the module builds for differ: the
// calling convention of the public functions, int and string objects,
// classic division, the int conversions, the builtins
// module, the import level, the recursion messages, the traceback entry's
// code object and frame, the module's init entry, the text signature of the
// functions' docstrings, and the reading of dictionaries and lists that
// other threads may change at the same time (the free-threaded build).
// Everything else reads the same on every interpreter.
#pragma once

#include <atomic>
#include <cstring>

#include "marco/python.h"

namespace interprete {

/// Whether a double holds the int `v` exactly (at most 2**53 either way):
/// where a conversion to a double cannot round, and comparing as doubles is
/// the host's exact comparison of ints and floats.
inline bool enteroExacto(long v) {
    constexpr long kExactos = 1L << 53;
    return v >= -kExactos && v <= kExactos;
}

// --- objects that another thread may change -------------------------------
//
// With the global interpreter lock, nothing changes a dictionary or a list
// between two of the module's own C statements, so a borrowed item stays
// alive while it is used.  On the free-threaded build (3.13 configured
// --disable-gil) other threads run at the same time: an entry of the
// module's globals, of the builtins or of NumPy's module may be rebound, and
// its old value freed, between the lookup and its use, so the item is taken
// as a strong reference by the lookup itself, and a list is read under its
// own lock.

/// The item of `d` under `clave`, borrowed; null, with no error set, when
/// there is none or the lookup fails (a key of a str subclass whose __eq__
/// raises).  Silent on every interpreter, as PyDict_GetItem was until 3.13,
/// which reports such a failure on standard error as an unraisable one.
inline PyObject* itemPrestado(PyObject* d, PyObject* clave) {
#if PY_MAJOR_VERSION >= 3
    PyObject* valor = PyDict_GetItemWithError(d, clave);
    if (!valor) PyErr_Clear();
    return valor;
#else
    return PyDict_GetItem(d, clave);
#endif
}

#ifdef Py_GIL_DISABLED

/// The item of `d` under the interned name `clave`, as a new reference;
/// null, with no error set, when there is none.
inline PyObject* itemDeDict(PyObject* d, PyObject* clave) {
    PyObject* valor = nullptr;
    if (PyDict_GetItemRef(d, clave, &valor) < 0) PyErr_Clear();
    return valor;
}
/// The item `k` of a list as a new reference; null, with no error set, past
/// its end (the list may have shrunk since its length was read).
inline PyObject* itemDeLista(PyObject* lista, Py_ssize_t k) {
    PyObject* valor = PyList_GetItemRef(lista, k);
    if (!valor) PyErr_Clear();
    return valor;
}
/// Holds the lock of a list (the per-object lock of the free-threaded build),
/// unless null, while its length and items are read together.  Nothing that
/// may run Python code is done while it is held.
class SeccionCritica {
  public:
    explicit SeccionCritica(PyObject* o) : cerrada_(o != nullptr) {
        if (cerrada_) PyCriticalSection_Begin(&s_, o);
    }
    ~SeccionCritica() {
        if (cerrada_) PyCriticalSection_End(&s_);
    }
    SeccionCritica(const SeccionCritica&) = delete;
    SeccionCritica& operator=(const SeccionCritica&) = delete;
    SeccionCritica(SeccionCritica&&) = delete;
    SeccionCritica& operator=(SeccionCritica&&) = delete;

  private:
    bool cerrada_;
    PyCriticalSection s_ = {};
};
/// The module declares that it runs without the GIL, so that importing it
/// leaves the GIL off.
inline bool declararSinGil(PyObject* modulo) {
    return PyUnstable_Module_SetGIL(modulo, Py_MOD_GIL_NOT_USED) == 0;
}

/* An entry of a dictionary, `d[clave]`, and whether it is bound to an object
   that `acepta` accepts (a test in C that runs no Python code).  Looking the
   entry up takes a reference to its value, and on this build a reference
   count that every thread changes is a cache line that every thread pulls
   to its core: so the answer is kept up to date as each change is made, by
   a watcher of the dictionary (PyDict_AddWatcher), and reading it takes no
   lookup.  The watcher runs under the dictionary's lock, before each change
   is stored, so its answers follow the changes in their order; a change
   that it cannot judge (a key that is not an exact str, a clear, a bulk
   copy) answers no, which sends the caller to the generic operations.
   Without a watcher (all taken) each reading looks the entry up. */
class Vigilada {
  public:
    /// Starts watching the entries `n`; after the dictionaries, names and
    /// tests are set.  False, with no error set, when there is no watcher
    /// to be had: each reading then looks its entry up.
    static bool vigilar(Vigilada* entradas, int n) {
        static int id = -1;
        if (id < 0) id = PyDict_AddWatcher(&alCambiar);
        if (id < 0) {
            PyErr_Clear();
            return false;
        }
        vigiladas_ = entradas;
        cuantas_ = n;
        for (int k = 0; k < n; ++k) {
            if (PyDict_Watch(id, entradas[k].d) < 0) {
                PyErr_Clear();
                vigiladas_ = nullptr;
                cuantas_ = 0;
                return false;
            }
        }
        // The first answers, each with its dictionary's lock held, so that no
        // change comes between the watcher's answer and its store.  The lookup
        // is a walk that takes no lock (a lookup may take this one again).
        for (int k = 0; k < n; ++k) {
            Vigilada& e = entradas[k];
            PyCriticalSection cerrada;
            PyCriticalSection_Begin(&cerrada, e.d);
            Py_ssize_t pos = 0;
            PyObject *clave = nullptr, *valor = nullptr, *hallado = nullptr;
            while (!hallado && PyDict_Next(e.d, &pos, &clave, &valor)) {
                if (clave == e.clave ||
                    (PyUnicode_CheckExact(clave) && PyUnicode_Compare(clave, e.clave) == 0)) {
                    hallado = valor;
                }
            }
            e.responder(hallado && e.acepta(hallado));
            PyCriticalSection_End(&cerrada);
        }
        return true;
    }
    /// Whether the entry is now bound to an object that `acepta` accepts.
    bool aceptada() const {
        if (!d) return false;
        if (vigiladas_) return respuesta_.load(std::memory_order_acquire);
        PyObject* valor = itemDeDict(d, clave);
        const bool si = valor && acepta(valor);
        Py_XDECREF(valor);
        return si;
    }

    /// The entry and its test, before vigilar.
    void poner(PyObject* dict, PyObject* nombre, bool (*prueba)(PyObject*)) {
        d = dict;
        clave = nombre;
        acepta = prueba;
    }

  private:
    PyObject* d = nullptr;
    PyObject* clave = nullptr;
    bool (*acepta)(PyObject*) = nullptr;
    /// Stores the answer.  Every answer of one dictionary is given under its
    /// lock (the first ones by vigilar, the others by the watcher), so a
    /// plain store keeps them in the order of the changes.
    void responder(bool si) { respuesta_.store(si, std::memory_order_release); }
    // cppcheck-suppress constParameter ; the interpreter's watcher signature
    static int alCambiar(PyDict_WatchEvent evento, PyObject* d, PyObject* clave, PyObject* valor) {
        for (int k = 0; k < cuantas_; ++k) {
            Vigilada& e = vigiladas_[k];
            if (e.d != d) continue;
            const bool deUnaEntrada = evento == PyDict_EVENT_ADDED ||
                                      evento == PyDict_EVENT_MODIFIED ||
                                      evento == PyDict_EVENT_DELETED;
            if (!deUnaEntrada || !PyUnicode_CheckExact(clave)) {
                e.responder(false);
            } else if (clave == e.clave || PyUnicode_Compare(clave, e.clave) == 0) {
                e.responder(valor && e.acepta(valor));
            }
        }
        return 0;
    }

    std::atomic<bool> respuesta_{false};
    static inline Vigilada* vigiladas_ = nullptr;
    static inline int cuantas_ = 0;
};

#else  // the interpreter lock is held by every call

inline PyObject* itemDeDict(PyObject* d, PyObject* clave) {
    PyObject* valor = itemPrestado(d, clave);
    Py_XINCREF(valor);
    return valor;
}
inline PyObject* itemDeLista(PyObject* lista, Py_ssize_t k) {
    if (k >= PyList_GET_SIZE(lista)) return nullptr;
    PyObject* valor = PyList_GET_ITEM(lista, k);
    Py_INCREF(valor);
    return valor;
}
class SeccionCritica {
  public:
    explicit SeccionCritica(PyObject*) {}
};
inline bool declararSinGil(PyObject*) { return true; }

/// Each reading looks the entry up: with the interpreter lock nothing else
/// changes a reference count meanwhile.
class Vigilada {
  public:
    static bool vigilar(Vigilada*, int) { return false; }
    bool aceptada() const {
        if (!d) return false;
        PyObject* valor = itemPrestado(d, clave);
        return valor && acepta(valor);
    }
    void poner(PyObject* dict, PyObject* nombre, bool (*prueba)(PyObject*)) {
        d = dict;
        clave = nombre;
        acepta = prueba;
    }

  private:
    PyObject* d = nullptr;
    PyObject* clave = nullptr;
    bool (*acepta)(PyObject*) = nullptr;
};

#endif

#if PY_MAJOR_VERSION >= 3

#if PY_VERSION_HEX < 0x030B0000
#error \
    "rentabilidadMedidas builds for CPython 2.7 and 3.11 to 3.15: before 3.11 PyThreadState has no recursion_remaining, which the recursion checks read"
#elif PY_VERSION_HEX >= 0x03100000
#error \
    "rentabilidadMedidas builds for CPython 2.7 and 3.11 to 3.15: after 3.15 no check of the C stack that the recursion checks read is known"
#endif

// --- the calling convention: a vector call ------------------------------

/* The function object of a public function's method record, whose entry
   takes a positional tuple and a keyword dictionary (METH_VARARGS |
   METH_KEYWORDS), with `vectorial` as its vector call: every call that the
   interpreter or a C caller makes through the generic call (the call of
   Python code, PyObject_Vectorcall, PyObject_Call) then passes the
   arguments as a vector, their count and the tuple of keyword names, with
   no tuple nor dictionary made for it.  The record keeps the tuple
   convention so that the interpreter's specialised call of a builtin, which
   would call a vector entry with no recursion check, does not take it: the
   generic call reaches `vectorial`, which makes the one check the generic
   call of a function of the tuple convention made; and a C caller that
   calls the object's call slot itself still reaches the tuple entry, which
   made none.  Set before the object is seen by anyone.

   What a vector call changes, whichever record takes it: the interpreter
   makes the names of a ** dictionary itself before the call, so a key that
   is no string fails there with its own message; a str subclass's names
   are made into a dictionary again, which hashes them once more; and a
   caller that takes the vector call where the object has one
   (functools.partial) makes one recursion check fewer than its tuple call
   made. */
using vectorcallfunc = ::vectorcallfunc;
inline PyObject* nuevaFuncion(PyMethodDef* def, PyObject* modulo, vectorcallfunc vectorial) {
    PyObject* f = PyCFunction_NewEx(def, nullptr, modulo);
    if (f && vectorial) reinterpret_cast<PyCFunctionObject*>(f)->vectorcall = vectorial;
    return f;
}
/// The count of positional arguments of a vector call.
inline Py_ssize_t posicionales(size_t nargsf) { return PyVectorcall_NARGS(nargsf); }
/// Whether a keyword name of a vector call is an exact string, which binds
/// without a dictionary (the interpreter's own names always are).
inline bool esNombreExacto(PyObject* o) { return PyUnicode_CheckExact(o); }

// --- ints: an exact int whose value fits a C long ------------------------

/// Whether the exact int `o` is of one digit, and its value then, read in
/// place: the ints that the calculations meet mostly are, and converting one
/// with the interpreter's call costs more than the rest of its test.
inline bool deUnDigito(PyObject* o, long& v) {
#if PY_VERSION_HEX >= 0x030C0000
    auto* l = reinterpret_cast<PyLongObject*>(o);
    if (!PyUnstable_Long_IsCompact(l)) return false;
    v = static_cast<long>(PyUnstable_Long_CompactValue(l));
    return true;
#else
    const Py_ssize_t digitos = Py_SIZE(o);
    if (digitos < -1 || digitos > 1) return false;
    v = static_cast<long>(digitos) *
        static_cast<long>(reinterpret_cast<PyLongObject*>(o)->ob_digit[0]);
    return true;
#endif
}
inline bool esEnteroPequeno(PyObject* o) {
    if (!PyLong_CheckExact(o)) return false;
    long v = 0;
    if (deUnDigito(o, v)) return true;
    int desborde = 0;
    v = PyLong_AsLongAndOverflow(o, &desborde);
    return !desborde && !(v == -1 && PyErr_Occurred());
}
/// The value of an int that esEnteroPequeno accepted.
inline long valorEntero(PyObject* o) {
    long v = 0;
    return deUnDigito(o, v) ? v : PyLong_AsLong(o);
}
inline PyObject* nuevoEntero(long v) { return PyLong_FromLong(v); }
/// A C long from any int-like object; -1 with the error set on failure.
inline long aLong(PyObject* o) { return PyLong_AsLong(o); }

// --- strings: names are str; keywords must be str -------------------------

inline PyObject* internado(const char* s) { return PyUnicode_InternFromString(s); }
inline PyObject* bytesVacios() { return PyBytes_FromStringAndSize("", 0); }
/// The UTF-8 text of one of the module's own names.
inline const char* textoDeNombre(PyObject* nombre) { return PyUnicode_AsUTF8(nombre); }
/// Whether a keyword is a string of the kind the names are; and of another
/// kind that may still name a parameter (none on this interpreter).
inline bool esTextoNativo(PyObject* o) { return PyUnicode_Check(o); }
inline bool esOtroTexto(PyObject*) { return false; }
/// Whether a keyword string has the text of a name: 1, 0 or -1 on error.
inline int mismoTexto(PyObject* clave, PyObject* nombre) {
    if (PyUnicode_GET_LENGTH(clave) != PyUnicode_GET_LENGTH(nombre)) return 0;
    const int r = PyUnicode_Compare(clave, nombre);
    if (r == -1 && PyErr_Occurred()) return -1;
    return r == 0;
}
/// A keyword's text in UTF-8 for a message, as a new bytes object; null
/// with no error set when it has none (a lone surrogate).
inline PyObject* bytesDeClave(PyObject* clave) {
    PyObject* b = PyUnicode_AsUTF8String(clave);
    if (!b) PyErr_Clear();
    return b;
}
inline const char* datosBytes(PyObject* b) { return PyBytes_AS_STRING(b); }
/// The UTF-8 text of an object's repr, for a message; null on failure.
inline PyObject* reprEnBytes(PyObject* o) {
    PyObject* r = PyObject_Repr(o);
    if (!r) return nullptr;
    PyObject* b = PyUnicode_AsUTF8String(r);
    Py_DECREF(r);
    return b;
}

// --- numbers ---------------------------------------------------------------

/// Whether `o` divides as an integer: a Python int or bool, or a NumPy
/// integer scalar (recognised by its base type's name, NumPy not linked).
/// NumPy's integer type is a static type: a class of Python code may take
/// the name "numpy.integer" too, but it is a heap type, and no integer.
inline bool esEnteroParaDividir(PyObject* o) {
    if (PyLong_Check(o)) return true;
    if (PyFloat_CheckExact(o)) return false;  // the commonest divisor, and no integer
    PyObject* mro = Py_TYPE(o)->tp_mro;
    if (!mro || !PyTuple_Check(mro)) return false;
    for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(mro); ++k) {
        auto* t = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, k));
        if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE) && std::strcmp(t->tp_name, "numpy.integer") == 0) {
            return true;
        }
    }
    return false;
}
/// Classic division as on Python 2: floor division of two integers, true
/// division otherwise.
inline PyObject* dividirClasico(PyObject* a, PyObject* b) {
    if (esEnteroParaDividir(a) && esEnteroParaDividir(b)) return PyNumber_FloorDivide(a, b);
    return PyNumber_TrueDivide(a, b);
}
/// The interpreter's ValueError for unpacking `hallados` values into
/// `esperados` targets.
inline void errorPocosValores(Py_ssize_t esperados, Py_ssize_t hallados) {
    PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %zd, got %zd)", esperados,
                 hallados);
}
/// The interpreter's TypeError for unpacking `o`, which gave no iterator:
/// an object that is neither iterable nor a sequence is named as
/// "non-iterable", as the interpreter's own unpacking words it; any other
/// failure of the iterator stands.
inline void errorDesempaquetar(PyObject* o) {
    if (PyErr_ExceptionMatches(PyExc_TypeError) && !Py_TYPE(o)->tp_iter && !PySequence_Check(o)) {
        PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object",
                     Py_TYPE(o)->tp_name);
    }
}
/// Whether the double routes may take an int of value `v`: whether their
/// plain cast converts it to a double as every operation of the host does,
/// whatever the rounding mode.  The interpreter's float arithmetic converts
/// an int correctly rounded, half to even, under every mode; NumPy's scalar
/// arithmetic converts one with a plain cast, which follows the mode.  The
/// two agree with the cast only on the ints a double holds exactly.
inline bool enteroComoDoble(long v) { return enteroExacto(v); }
/// Whether classic divisions warn (never: the -Q options are gone).
inline bool divisionAvisa() { return false; }
/// What int(x) gives.
inline PyObject* aEnteroPython(PyObject* a) { return PyNumber_Long(a); }
/// The years and the pairs as the list that Python 2's range and zip return.
inline PyObject* comoLista(PyObject* o) {
    PyObject* lista = PySequence_List(o);
    Py_DECREF(o);
    return lista;
}

// --- builtins, import, recursion messages ---------------------------------

constexpr char kBuiltins[] = "builtins";
constexpr long kNivelImportacion = 0;
constexpr char kEnComparacion[] = " in comparison";
#if PY_VERSION_HEX >= 0x030C0000
/// Whether calling `range` with counts that fit a C long makes a recursion
/// check, and its text: none (its vectorcall has none, and such a length is
/// worked out in C longs).
constexpr bool kRangeComprueba = false;
constexpr const char* kProfundidadDeRange = "";
#else
/// The recursion check that calling `range` makes: its vectorcall has none,
/// but the length of the range is worked out with rich comparisons.
constexpr bool kRangeComprueba = true;
constexpr const char* kProfundidadDeRange = kEnComparacion;
#endif
#if PY_VERSION_HEX >= 0x030E0000
// Exported on 3.14 and 3.15, declared in the public headers on 3.14 only.
extern "C" int _Py_ReachedRecursionLimitWithMargin(PyThreadState* tstate, int margin_count);
#endif
/// Whether `k` nested recursion checks made from here would all pass.  From
/// 3.12 the checks count against the C limit, which sys.setrecursionlimit
/// does not move (Python frames have a limit of their own): on 3.12 a check
/// fails when no level is left, on 3.13 once the count has gone below zero.
/// From 3.14 no level is counted: a check fails where the C stack has come
/// within the interpreter's margin of its end, so k levels are stack to
/// spare for k nested calls of the module's generic operations.  Each margin
/// is 2048 words (4096 in a debug build), and the deepest of those calls
/// take less than a tenth of one a level (measured by
/// tests/test_rutas.py's calls at the C limit), so one margin per sixteen
/// levels answers the same as the counts did.
inline bool hayNivelesLibres(int k) {
#if PY_VERSION_HEX >= 0x030E0000
    return !_Py_ReachedRecursionLimitWithMargin(PyThreadState_Get(), (k + 15) / 16);
#elif PY_VERSION_HEX >= 0x030D0000
    return PyThreadState_Get()->c_recursion_remaining + 1 >= k;
#elif PY_VERSION_HEX >= 0x030C0000
    return PyThreadState_Get()->c_recursion_remaining >= k;
#else
    return PyThreadState_Get()->recursion_remaining >= k;
#endif
}

/// Whether `f` is the builtin function `nombre` of the host's builtins.
inline bool esBuiltinDelHost(PyObject* f, const char* nombre, const PyObject* builtins) {
    if (!PyCFunction_Check(f)) return false;
    auto* c = reinterpret_cast<PyCFunctionObject*>(f);
    return c->m_self == builtins && std::strcmp(c->m_ml->ml_name, nombre) == 0;
}
/// Whether `range` is the host's own.
inline bool esRangeDelHost(const PyObject* range, const PyObject*) {
    return range == reinterpret_cast<const PyObject*>(&PyRange_Type);
}
/// Whether `zip` is the host's own: a type whose call makes the generic
/// call's recursion check (it has no vector call of its own).
inline bool esZipDelHost(const PyObject* zip, const PyObject*) {
    return zip == reinterpret_cast<const PyObject*>(&PyZip_Type);
}

// --- traceback entries -----------------------------------------------------

/// The code object of an entry: the function name, the file and the line.
inline PyCodeObject* codigoDeEntrada(const char* archivo, const char* funcion, int linea, PyObject*,
                                     PyObject*) {
    return PyCode_NewEmpty(archivo, funcion, linea);
}
inline PyFrameObject* marcoDeEntrada(PyCodeObject* codigo, PyObject* globales, int) {
    return PyFrame_New(PyThreadState_Get(), codigo, globales, nullptr);
}

// --- the module and its init entry ----------------------------------------

inline PyObject* crearModulo(const char* doc) {
    static PyMethodDef sinMetodos[] = {{nullptr, nullptr, 0, nullptr}};
    static PyModuleDef definicion = {
        PyModuleDef_HEAD_INIT,
        "rentabilidadMedidas",
        doc,
        -1,
        sinMetodos,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    PyObject* m = PyModule_Create(&definicion);
    if (m && !declararSinGil(m)) Py_CLEAR(m);
    return m;
}
/// The module's own reference to the new module: the creation's own.
inline PyObject* referenciaPropia(PyObject* m) { return m; }
// PyMODINIT_FUNC declares the entry extern "C" itself in C++.
#define RM_ENTRADA_DE_INICIO PyMODINIT_FUNC PyInit_rentabilidadMedidas(void)
/// What the init entry returns: the module, or null after a failure.
inline PyObject* inicioHecho(PyObject* modulo) {
    Py_INCREF(modulo);
    return modulo;
}
inline PyObject* inicioFallido() { return nullptr; }

// --- docstrings: the text signature ---------------------------------------

/// Signs the docstring of a public function's method record: puts its text
/// signature ahead of `propio`, the record's own docstring, as Python 3's
/// own builtins carry theirs ("formulaVan(inversionInicial=0.0, ...)",
/// "\n--\n\n", then the docstring).  The function object's __doc__ takes
/// the signature off again, so that it reads as `propio` alone, and gives it
/// as __text_signature__, from which help() and inspect.signature() show the
/// parameters: the `n` names and defaults in binding order (each default
/// written as its repr).  The signed text
/// is kept in `*guarda`, replacing the one of an earlier initialisation,
/// while the record points into it.  `falla` is the test build's count of
/// creations.  False with the error set on failure, the record unchanged.
inline bool firmarDocumento(PyMethodDef* def, const char* propio, const char* nombre,
                            PyObject* const* nombres, PyObject* const* defectos, Py_ssize_t n,
                            PyObject** guarda, bool (*falla)()) {
    if (falla()) return false;
    PyObject* texto = PyUnicode_FromFormat("%s(", nombre);
    for (Py_ssize_t k = 0; k < n && texto; ++k) {
        PyUnicode_AppendAndDel(
            &texto, PyUnicode_FromFormat(k ? ", %U=%R" : "%U=%R", nombres[k], defectos[k]));
    }
    if (texto) PyUnicode_AppendAndDel(&texto, PyUnicode_FromFormat(")\n--\n\n%s", propio));
    const char* utf8 = texto ? PyUnicode_AsUTF8(texto) : nullptr;
    if (!utf8) {
        Py_XDECREF(texto);
        return false;
    }
    def->ml_doc = utf8;
    Py_XSETREF(*guarda, texto);
    return true;
}

/// The stack level of a warning issued from the module's initialisation
/// that names the importing statement: the frames of the import system
/// that run the initialisation are passed over.
inline int nivelDeAvisoDelImport() {
    int nivel = 1;
    for (PyFrameObject* f = PyEval_GetFrame(); f; nivel++) {
        PyCodeObject* codigo = PyFrame_GetCode(f);
        const char* archivo = PyUnicode_AsUTF8(codigo->co_filename);
        Py_DECREF(codigo);
        if (!archivo) {
            PyErr_Clear();
            break;
        }
        if (std::strncmp(archivo, "<frozen importlib.", 18) != 0) break;
        PyFrameObject* anterior = PyFrame_GetBack(f);
        Py_XDECREF(anterior);  // the frame stays alive: its caller holds it
        f = anterior;
    }
    return nivel;
}

#else  // Python 2.7

// --- the calling convention: a positional tuple and a keyword dictionary --

/// A vector call as Python 3 makes it; 2.7 makes none.
using vectorcallfunc = PyObject* (*)(PyObject*, PyObject* const*, size_t, PyObject*);
inline PyObject* nuevaFuncion(PyMethodDef* def, PyObject* modulo, vectorcallfunc) {
    return PyCFunction_NewEx(def, nullptr, modulo);
}
inline Py_ssize_t posicionales(size_t nargsf) { return static_cast<Py_ssize_t>(nargsf); }
inline bool esNombreExacto(PyObject* o) { return PyString_CheckExact(o); }

// --- ints: an exact int (a machine integer; longs are another type) ------

inline bool esEnteroPequeno(PyObject* o) { return PyInt_CheckExact(o); }
inline long valorEntero(PyObject* o) { return PyInt_AS_LONG(o); }
inline PyObject* nuevoEntero(long v) { return PyInt_FromLong(v); }
inline long aLong(PyObject* o) { return PyInt_AsLong(o); }

// --- strings: names are byte strings; unicode keywords name them too ------

inline PyObject* internado(const char* s) { return PyString_InternFromString(s); }
inline PyObject* bytesVacios() { return PyString_FromStringAndSize("", 0); }
inline const char* textoDeNombre(PyObject* nombre) { return PyString_AS_STRING(nombre); }
inline bool esTextoNativo(PyObject* o) { return PyString_Check(o); }
inline bool esOtroTexto(PyObject* o) { return PyUnicode_Check(o); }
inline int mismoTexto(PyObject* clave, PyObject* nombre) {
    if (PyString_Check(clave)) {
        return PyString_GET_SIZE(clave) == PyString_GET_SIZE(nombre) &&
               std::memcmp(PyString_AS_STRING(clave), PyString_AS_STRING(nombre),
                           PyString_GET_SIZE(nombre)) == 0;
    }
    const int r = PyUnicode_Compare(clave, nombre);
    if (r == -1 && PyErr_Occurred()) return -1;
    return r == 0;
}
/// A keyword's text for a message: a byte string itself, a unicode one in
/// the host's default encoding; null with no error set when it has none.
inline PyObject* bytesDeClave(PyObject* clave) {
    if (PyString_Check(clave)) {
        Py_INCREF(clave);
        return clave;
    }
    PyObject* b = PyUnicode_AsEncodedString(clave, PyUnicode_GetDefaultEncoding(), nullptr);
    if (!b) PyErr_Clear();
    return b;
}
inline const char* datosBytes(PyObject* b) { return PyString_AS_STRING(b); }
inline PyObject* reprEnBytes(PyObject* o) { return PyObject_Repr(o); }

// --- numbers ---------------------------------------------------------------

/// Classic division: floors when both operands are ints or longs.
inline PyObject* dividirClasico(PyObject* a, PyObject* b) { return PyNumber_Divide(a, b); }
/// The interpreter's ValueError for unpacking `hallados` values into more
/// targets.
inline void errorPocosValores(Py_ssize_t, Py_ssize_t hallados) {
    PyErr_Format(PyExc_ValueError, "need more than %zd value%.1s to unpack", hallados,
                 hallados == 1 ? "" : "s");
}
/// The iterator's own TypeError stands: "'X' object is not iterable".
inline void errorDesempaquetar(PyObject*) {}
/// Whether the double routes may take an int of value `v`: always, since
/// the interpreter's float arithmetic and NumPy's convert every int with the
/// plain cast that the routes make.
inline bool enteroComoDoble(long) { return true; }
/// Whether classic divisions may warn (python -Qwarn or -Qwarnall).
inline bool divisionAvisa() { return Py_DivisionWarningFlag != 0; }
inline PyObject* aEnteroPython(PyObject* a) { return PyNumber_Int(a); }
/// range and zip already return lists.
inline PyObject* comoLista(PyObject* o) { return o; }

// --- builtins, import, recursion messages ---------------------------------

constexpr char kBuiltins[] = "__builtin__";
constexpr long kNivelImportacion = -1;
constexpr char kEnComparacion[] = " in cmp";
/// The recursion check that calling `range` makes: that of the generic call.
constexpr bool kRangeComprueba = true;
constexpr const char* kProfundidadDeRange = " while calling a Python object";
/// Whether `k` nested recursion checks from here would all pass: each check
/// adds a level to the thread's depth and fails beyond the limit.
inline bool hayNivelesLibres(int k) {
    return Py_GetRecursionLimit() - PyThreadState_GET()->recursion_depth >= k;
}

inline bool esBuiltinDelHost(PyObject* f, const char* nombre, PyObject*) {
    if (!PyCFunction_Check(f)) return false;
    auto* c = reinterpret_cast<PyCFunctionObject*>(f);
    return c->m_self == nullptr && std::strcmp(c->m_ml->ml_name, nombre) == 0 && c->m_module &&
           PyString_Check(c->m_module) &&
           std::strcmp(PyString_AS_STRING(c->m_module), kBuiltins) == 0;
}
inline bool esRangeDelHost(PyObject* range, PyObject* builtins) {
    return esBuiltinDelHost(range, "range", builtins);
}
inline bool esZipDelHost(PyObject* zip, PyObject* builtins) {
    return esBuiltinDelHost(zip, "zip", builtins);
}

// --- traceback entries -----------------------------------------------------

/// An empty code object: no bytecode, the shared empty tuple and byte
/// string as its fillers.
inline PyCodeObject* codigoDeEntrada(const char* archivo, const char* funcion, int linea,
                                     PyObject* vacios, PyObject* tuplaVacia) {
    PyObject* a = PyString_FromString(archivo);
    if (!a) return nullptr;
    PyObject* f = PyString_FromString(funcion);
    PyCodeObject* c = nullptr;
    if (f) {
        c = PyCode_New(0, 0, 0, 0, vacios, tuplaVacia, tuplaVacia, tuplaVacia, tuplaVacia,
                       tuplaVacia, a, f, linea, vacios);
    }
    Py_XDECREF(f);
    Py_DECREF(a);
    return c;
}
/// A frame of that code at the entry's line.
inline PyFrameObject* marcoDeEntrada(PyCodeObject* codigo, PyObject* globales, int linea) {
    PyFrameObject* m = PyFrame_New(PyThreadState_GET(), codigo, globales, nullptr);
    if (m) m->f_lineno = linea;
    return m;
}

// --- the module and its init entry ----------------------------------------

inline PyObject* crearModulo(const char* doc) {
    static PyMethodDef sinMetodos[] = {{nullptr, nullptr, 0, nullptr}};
    return Py_InitModule4("rentabilidadMedidas", sinMetodos, doc, nullptr, PYTHON_API_VERSION);
}
/// The module's own reference: the creation gave a borrowed one (the
/// interpreter's module table holds the module).
inline PyObject* referenciaPropia(PyObject* m) {
    Py_INCREF(m);
    return m;
}
/// The stack level of a warning issued from the module's initialisation
/// that names the importing statement: the import system runs it from C.
inline int nivelDeAvisoDelImport() { return 1; }
#define RM_ENTRADA_DE_INICIO \
    extern "C" __attribute__((visibility("default"))) void initrentabilidadMedidas(void)
inline void inicioHecho(PyObject*) {}
inline void inicioFallido() {}

// --- docstrings: the text signature ---------------------------------------

/// Python 2 reads no text signature: the record keeps its own docstring.
inline bool firmarDocumento(PyMethodDef*, const char*, const char*, PyObject* const*,
                            PyObject* const*, Py_ssize_t, PyObject**, bool (*)()) {
    return true;
}

#endif

/// What the recursion-limit error appends for a call.
constexpr char kEnLlamada[] = " while calling a Python object";

}  // namespace interprete
