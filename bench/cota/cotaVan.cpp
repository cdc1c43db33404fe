// cotaVan: the year loop of the net present value in plain doubles, as the
// native lower bound that the benchmark sets beside formulaVan on Python
// floats.  It pays only what any extension function called from Python pays
// (the argument tuple, six float reads, one float made for the result) plus
// the loop itself, with each year's two powers computed afresh by pow and the
// saving multiplied before it is divided, as formulaVan does; so on floats it
// gives formulaVan's value to the last bit.  Beside it, an empty function
// gives the interpreter's own cost of a call, the floor of argument binding.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cmath>

namespace {

/// van(I, A, g, C, r, V) -> -I + sum(A * (1+g)**i / (1+r)**i for i in 1..int(V+1)-1) - C*V
PyObject* van(PyObject*, PyObject* args) {
    if (PyTuple_GET_SIZE(args) != 6) {
        PyErr_Format(PyExc_TypeError, "van() takes exactly 6 arguments (%zd given)",
                     PyTuple_GET_SIZE(args));
        return nullptr;
    }
    double x[6];
    for (Py_ssize_t k = 0; k < 6; ++k) {
        x[k] = PyFloat_AsDouble(PyTuple_GET_ITEM(args, k));
        if (x[k] == -1.0 && PyErr_Occurred()) return nullptr;
    }
    const double inversion = x[0], ahorro = x[1], incremento = x[2];
    const double costes = x[3], retorno = x[4], vida = x[5];
    const double crecimiento = 1.0 + incremento;
    const double descuento = 1.0 + retorno;
    const long anos = static_cast<long>(vida + 1.0);
    double ahorrosFuturos = 0.0;
    for (long i = 1; i < anos; ++i) {
        const double e = static_cast<double>(i);
        ahorrosFuturos += ahorro * std::pow(crecimiento, e) / std::pow(descuento, e);
    }
    return PyFloat_FromDouble(-inversion + ahorrosFuturos - costes * vida);
}

/// llamada(*args, **kwds) -> None: takes any arguments and does nothing, so
/// its time is what the interpreter spends on a call of an extension
/// function made that way (with keywords: a new dictionary of them).
PyObject* llamada(PyObject*, PyObject*, PyObject*) { Py_RETURN_NONE; }

PyMethodDef metodos[] = {
    {"van", van, METH_VARARGS, "van(I, A, g, C, r, V): the net present value in plain doubles."},
    {"llamada", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(llamada)),
     METH_VARARGS | METH_KEYWORDS,
     "llamada(*args, **kwds): does nothing; the cost of the call itself."},
    {nullptr, nullptr, 0, nullptr},
};

const char kDoc[] = "Native lower bound of formulaVan on floats, for the benchmark.";

}  // namespace

#if PY_MAJOR_VERSION >= 3
extern "C" PyMODINIT_FUNC PyInit_cotaVan(void) {
    static PyModuleDef definicion = {
        PyModuleDef_HEAD_INIT, "cotaVan", kDoc, -1, metodos, nullptr, nullptr, nullptr, nullptr,
    };
    return PyModule_Create(&definicion);
}
#else
extern "C" __attribute__((visibility("default"))) void initcotaVan(void) {
    Py_InitModule3("cotaVan", metodos, kDoc);
}
#endif
