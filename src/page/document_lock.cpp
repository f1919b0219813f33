#include "page/document_lock.hpp"

#include <utility>

#include "core/python_protocols.hpp"

namespace tessarik {

namespace {

constexpr const char* kLockName = "_analysis_lock";

// The lock in the document's attributes when it was made in this process, else none. It is kept
// as (lock, process generation): one inherited from the parent of a fork() may be held by a
// thread that the child does not have, and would hold up the child's analyses for ever.
py::object lock_in(py::handle attrs) {
    PyObject* kept = PyDict_GetItemString(attrs.ptr(), kLockName);
    if (!kept || !PyTuple_Check(kept) || PyTuple_GET_SIZE(kept) != 2) return py::object();
    PyObject* made_in = PyTuple_GET_ITEM(kept, 1);
    if (!PyLong_CheckExact(made_in) || PyLong_AsUnsignedLong(made_in) != process_generation()) {
        PyErr_Clear();  // a number out of range: not made here either
        return py::object();
    }
    return py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(kept, 0));
}

// The document's lock: a reentrant lock of Python's threading module (the page loop holds it
// while each page takes it again, and a waiting thread releases the GIL as Python's own locks
// do), kept among the document's attributes from its first analysis in this process on. None
// for an object that keeps no attributes: it cannot be held.
py::object lock_of(py::handle doc) {
    PyObject* attrs = PyObject_GenericGetDict(doc.ptr(), nullptr);
    if (!attrs) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
        PyErr_Clear();
        return py::none();
    }
    py::object dict = py::reinterpret_steal<py::object>(attrs);
    if (py::object lock = lock_in(dict)) return lock;
    py::object made = py::module_::import("threading").attr("RLock")();
    // Making the lock ran Python code, where another thread may have put its lock in place;
    // from the look below to the store no Python code runs, so two threads share the first.
    if (py::object lock = lock_in(dict)) return lock;
    py::tuple kept = py::make_tuple(made, process_generation());
    if (PyDict_SetItemString(dict.ptr(), kLockName, kept.ptr()) < 0) throw py::error_already_set();
    return made;
}

}  // namespace

DocumentLock::DocumentLock(py::handle doc) {
    if (doc.is_none()) return;
    py::object lock = lock_of(doc);
    if (lock.is_none()) return;
    lock.attr("acquire")();
    lock_ = std::move(lock);
}

DocumentLock::~DocumentLock() {
    if (!lock_) return;
    // An error on its way out of the analysis waits while the lock is given back.
    py::error_scope pending;
    PyObject* done = PyObject_CallMethod(lock_.ptr(), "release", nullptr);
    if (done)
        Py_DECREF(done);
    else
        PyErr_WriteUnraisable(lock_.ptr());
}

}  // namespace tessarik
