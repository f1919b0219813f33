#include "page/document_lock.hpp"

#include <utility>

namespace tessarik {

namespace {

constexpr const char* kLockName = "_analysis_lock";

// The document's lock: a reentrant lock of Python's threading module (the page loop holds it
// while each page takes it again, and a waiting thread releases the GIL as Python's own locks
// do), kept among the document's attributes from its first analysis on. Set-default on the
// attribute mapping is one step under the GIL, so two threads that both make one share the
// first. None for an object that keeps no attributes: it cannot be held.
py::object lock_of(py::handle doc) {
    PyObject* attrs = PyObject_GenericGetDict(doc.ptr(), nullptr);
    if (!attrs) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
        PyErr_Clear();
        return py::none();
    }
    py::object dict = py::reinterpret_steal<py::object>(attrs);
    if (PyObject* held = PyDict_GetItemString(dict.ptr(), kLockName))
        return py::reinterpret_borrow<py::object>(held);
    py::object made = py::module_::import("threading").attr("RLock")();
    PyObject* kept = PyDict_SetDefault(dict.ptr(), py::str(kLockName).ptr(), made.ptr());
    if (!kept) throw py::error_already_set();
    return py::reinterpret_borrow<py::object>(kept);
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
