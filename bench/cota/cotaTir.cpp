// cotaTir: tir in plain doubles, as the native bound that the benchmark sets
// beside the module's tir.  The same algorithm written straight: the totals
// of the three sequences; three passes over the rates that numpy.arange
// yields (its length ceil((end - start) / step), then start, start + step and
// start + i * (second - start)), each evaluating the net present value with
// both powers of every year computed afresh by pow, a narrowing pass that
// finds no bracket made once more up to the previous upper end plus its step
// (and that end returned when it still finds none); the two ends of the last
// bracket evaluated again, and the interpolation.  On sequences of floats
// and ints it gives the module's value to the last bit; it returns None
// where the module does.
//
// Beside it, tirAjustada, the tight limit: the same algorithm with the work
// that its results do not need left out, as the module's double passes leave
// it out.  Each year's grown saving, which no rate changes, is computed once
// per call; a narrowing pass reuses the value at its lower end, which the
// pass before computed; and the last bracket's two values are those its pass
// computed.  It gives the same value to the last bit.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cmath>
#include <vector>

namespace {

struct Totales {
    double inversion, ahorro, incremento, costes, vida;
};

double van(const Totales& t, double tasa) {
    const double crecimiento = 1.0 + t.incremento;
    const double descuento = 1.0 + tasa;
    const long anos = static_cast<long>(t.vida + 1.0);
    double ahorrosFuturos = 0.0;
    for (long i = 1; i < anos; ++i) {
        const double e = static_cast<double>(i);
        ahorrosFuturos += t.ahorro * std::pow(crecimiento, e) / std::pow(descuento, e);
    }
    return -t.inversion + ahorrosFuturos - t.costes * t.vida;
}

/// One pass over arange(a, fin, step): true with the bracket in (tasaA, tasaB).
bool pasada(const Totales& t, double a, double fin, double step, double& tasaA, double& tasaB) {
    const double largo = std::ceil((fin - a) / step);
    const long n = largo > 0.0 ? static_cast<long>(largo) : 0;
    const double delta = (a + step) - a;
    tasaA = a;
    for (long k = 0; k < n; ++k) {
        const double tasa = k == 0 ? a : k == 1 ? a + step : a + static_cast<double>(k) * delta;
        const double v = van(t, tasa);
        if (v > 0.0) tasaA = tasa;
        if (v < 0.0) {
            tasaB = tasa;
            return true;
        }
    }
    return false;
}

enum Fin { horquilla, ninguna, extremo };

Fin estrechar(const Totales& t, double a, double b, double step, double& tasaA, double& tasaB) {
    if (pasada(t, a, b, step, tasaA, tasaB)) return horquilla;
    if (!(a < b)) return ninguna;
    return pasada(t, a, b + step, step, tasaA, tasaB) ? horquilla : extremo;
}

bool leer(PyObject* secuencia, std::vector<double>& salida) {
    PyObject* rapida = PySequence_Fast(secuencia, "a sequence is required");
    if (!rapida) return false;
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(rapida);
    salida.resize(static_cast<size_t>(n));
    for (Py_ssize_t k = 0; k < n; ++k) {
        salida[k] = PyFloat_AsDouble(PySequence_Fast_GET_ITEM(rapida, k));
        if (salida[k] == -1.0 && PyErr_Occurred()) {
            Py_DECREF(rapida);
            return false;
        }
    }
    Py_DECREF(rapida);
    return true;
}

/// The totals of tir's three sequences, as tir() takes them; false with the
/// error set.
bool leerTotales(PyObject* args, Totales& t) {
    PyObject *inversiones, *costes, *vidas;
    double ahorro, incremento;
    if (!PyArg_ParseTuple(args, "OddOO", &inversiones, &ahorro, &incremento, &costes, &vidas)) {
        return false;
    }
    std::vector<double> i, c, v;
    if (!leer(inversiones, i) || !leer(costes, c) || !leer(vidas, v)) return false;
    if (v.empty()) {
        PyErr_SetString(PyExc_ValueError, "max() arg is an empty sequence");
        return false;
    }
    t = {0.0, ahorro, incremento, 0.0, v[0]};
    for (double x : v) t.vida = x > t.vida ? x : t.vida;
    for (size_t k = 0; k < i.size() && k < v.size(); ++k) t.inversion += i[k] * t.vida / v[k];
    for (double x : c) t.costes += x;
    return true;
}

/// tir(inversiones, ahorro, incremento, costes, vidas) -> float or None
PyObject* tir(PyObject*, PyObject* args) {
    Totales t{};
    if (!leerTotales(args, t)) return nullptr;
    double a1, b1, a2, b2, a3, b3;
    if (!pasada(t, 0.0, 200.0, 0.1, a1, b1)) Py_RETURN_NONE;
    switch (estrechar(t, a1, b1, 0.01, a2, b2)) {
        case horquilla: break;
        case ninguna: Py_RETURN_NONE;
        case extremo: return PyFloat_FromDouble(b1);
    }
    switch (estrechar(t, a2, b2, 0.001, a3, b3)) {
        case horquilla: break;
        case ninguna: Py_RETURN_NONE;
        case extremo: return PyFloat_FromDouble(b2);
    }
    const double vanA = van(t, a3), vanB = van(t, b3);
    return PyFloat_FromDouble(a3 - (a3 - b3) * vanA / (vanA - vanB));
}

/// The net present value with each year's grown saving computed once: the
/// same operations in the same order as van(), only without recomputing
/// saving * growth**i for every rate.
class VanAjustado {
  public:
    explicit VanAjustado(const Totales& t) : t_(t) {
        const long anos = static_cast<long>(t.vida + 1.0);
        const double crecimiento = 1.0 + t.incremento;
        for (long i = 1; i < anos; ++i) {
            crecidos_.push_back(t.ahorro * std::pow(crecimiento, static_cast<double>(i)));
        }
    }
    double en(double tasa) const {
        const double descuento = 1.0 + tasa;
        double ahorrosFuturos = 0.0;
        const long n = static_cast<long>(crecidos_.size());
        for (long i = 1; i <= n; ++i) {
            ahorrosFuturos += crecidos_[i - 1] / std::pow(descuento, static_cast<double>(i));
        }
        return -t_.inversion + ahorrosFuturos - t_.costes * t_.vida;
    }

  private:
    Totales t_;
    std::vector<double> crecidos_;
};

/// A rate of a pass and its value, once computed.
struct Tasa {
    double valor;
    bool evaluada;
    double van;
};

/// pasada() that reuses the value at its lower end when known.
bool pasadaAjustada(const VanAjustado& f, const Tasa& a, double fin, double step, Tasa& tasaA,
                    Tasa& tasaB) {
    const double largo = std::ceil((fin - a.valor) / step);
    const long n = largo > 0.0 ? static_cast<long>(largo) : 0;
    const double delta = (a.valor + step) - a.valor;
    tasaA = a;
    for (long k = 0; k < n; ++k) {
        Tasa t = {a.valor, true, a.van};
        if (k > 0) t.valor = k == 1 ? a.valor + step : a.valor + static_cast<double>(k) * delta;
        if (k > 0 || !a.evaluada) t.van = f.en(t.valor);
        if (t.van > 0.0) tasaA = t;
        if (t.van < 0.0) {
            tasaB = t;
            return true;
        }
    }
    return false;
}

Fin estrecharAjustada(const VanAjustado& f, const Tasa& a, const Tasa& b, double step, Tasa& tasaA,
                      Tasa& tasaB) {
    if (pasadaAjustada(f, a, b.valor, step, tasaA, tasaB)) return horquilla;
    if (!(a.valor < b.valor)) return ninguna;
    return pasadaAjustada(f, a, b.valor + step, step, tasaA, tasaB) ? horquilla : extremo;
}

/// tirAjustada(inversiones, ahorro, incremento, costes, vidas) -> float or None
PyObject* tirAjustada(PyObject*, PyObject* args) {
    Totales t{};
    if (!leerTotales(args, t)) return nullptr;
    const VanAjustado f(t);
    const Tasa cero = {0.0, false, 0.0};
    Tasa a1{}, b1{}, a2{}, b2{}, a3{}, b3{};
    if (!pasadaAjustada(f, cero, 200.0, 0.1, a1, b1)) Py_RETURN_NONE;
    switch (estrecharAjustada(f, a1, b1, 0.01, a2, b2)) {
        case horquilla: break;
        case ninguna: Py_RETURN_NONE;
        case extremo: return PyFloat_FromDouble(b1.valor);
    }
    switch (estrecharAjustada(f, a2, b2, 0.001, a3, b3)) {
        case horquilla: break;
        case ninguna: Py_RETURN_NONE;
        case extremo: return PyFloat_FromDouble(b2.valor);
    }
    const double vanA = a3.evaluada ? a3.van : f.en(a3.valor), vanB = b3.van;
    return PyFloat_FromDouble(a3.valor - (a3.valor - b3.valor) * vanA / (vanA - vanB));
}

PyMethodDef metodos[] = {
    {"tir", tir, METH_VARARGS, "tir(I, A, g, C, V): tir's algorithm in plain doubles."},
    {"tirAjustada", tirAjustada, METH_VARARGS,
     "tirAjustada(I, A, g, C, V): tir's algorithm in plain doubles, each grown saving and each "
     "value computed once: the tight limit."},
    {nullptr, nullptr, 0, nullptr},
};

const char kDoc[] = "Native bound of tir on doubles, for the benchmark.";

}  // namespace

#if PY_MAJOR_VERSION >= 3
extern "C" PyMODINIT_FUNC PyInit_cotaTir(void) {
    static PyModuleDef definicion = {
        PyModuleDef_HEAD_INIT, "cotaTir", kDoc, -1, metodos, nullptr, nullptr, nullptr, nullptr,
    };
    return PyModule_Create(&definicion);
}
#else
extern "C" __attribute__((visibility("default"))) void initcotaTir(void) {
    Py_InitModule3("cotaTir", metodos, kDoc);
}
#endif
