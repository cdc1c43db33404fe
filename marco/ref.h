// Ownership of interpreter objects.
//
// Rules of use:
// - `Ref` owns one reference and releases it when it goes out of scope, on
//   every exit.  It is made only by `Ref::steal` (takes over a new reference,
//   as the interpreter's creating calls return them) or `Ref::borrow` (adds a
//   reference of its own).  It moves and never copies.
// - `release()` hands the reference over, to the interpreter as a result.
// - Borrowed references (parameters, dictionary items) stay plain
//   `PyObject*` and are never released.  `Handle` is such a borrowed view; a
//   `Ref` converts to it implicitly, so the object operations take either.
#pragma once

#include "marco/python.h"

class Ref {
  public:
    Ref() noexcept = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    /// Takes the other's reference and then releases the one held before,
    /// in that order, as Py_SETREF does.
    Ref& operator=(Ref&& other) noexcept {
        PyObject* old = p_;
        p_ = other.p_;
        other.p_ = nullptr;
        Py_XDECREF(old);
        return *this;
    }
    ~Ref() { Py_CLEAR(p_); }

    /// Owns `p`, a new reference or null.
    static Ref steal(PyObject* p) noexcept { return Ref(p); }
    /// Owns a reference of its own to `p`, which may be null.
    static Ref borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return Ref(p);
    }

    PyObject* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    /// Gives up ownership: the caller now holds the reference.
    PyObject* release() noexcept {
        PyObject* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset() noexcept { Py_CLEAR(p_); }

  private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

/// A borrowed reference: never changes a count.
class Handle {
  public:
    // cppcheck-suppress noExplicitConstructor ; a borrowed view converts implicitly
    Handle(PyObject* p) noexcept : p_(p) {}  // NOLINT(google-explicit-constructor)
    // cppcheck-suppress noExplicitConstructor
    Handle(const Ref& r) noexcept : p_(r.get()) {}      // NOLINT(google-explicit-constructor)
    operator PyObject*() const noexcept { return p_; }  // NOLINT(google-explicit-constructor)
    PyObject* get() const noexcept { return p_; }

  private:
    PyObject* p_;
};
