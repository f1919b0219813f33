#include "core/python_protocols.hpp"

#include <pybind11/detail/class.h>

#include <cctype>

#include "core/serializable.hpp"

namespace tessarik {

void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

namespace {

// A class's own name, as for any class of the interpreter (not pybind11's dotted tp_name).
std::string type_name(py::handle obj) {
    return py::type::handle_of(obj).attr("__name__").cast<std::string>();
}

}  // namespace

void require_exact(py::handle value, PyTypeObject* expected, const char* name) {
    if (value.is_none() || Py_TYPE(value.ptr()) == expected) return;
    const std::string got = type_name(value);
    PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 name, expected->tp_name, got.c_str());
    throw py::error_already_set();
}

bool is_true(py::handle o) {
    const int rc = PyObject_IsTrue(o.ptr());
    if (rc < 0) throw py::error_already_set();
    return rc == 1;
}

bool py_compare(py::handle a, py::handle b, int op) {
    const int rc = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
    if (rc < 0) throw py::error_already_set();
    return rc == 1;
}

py::object py_rich_compare(py::handle a, py::handle b, int op) {
    auto result = py::reinterpret_steal<py::object>(PyObject_RichCompare(a.ptr(), b.ptr(), op));
    if (!result) throw py::error_already_set();
    return result;
}

std::string type_name_lower(py::handle obj) {
    std::string name = type_name(obj);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

namespace {

GcObject* gc_object(PyObject* self) {
    if (!py::detail::is_holder_constructed(self)) return nullptr;
    return &py::cast<Serializable&>(py::handle(self));
}

extern "C" int gc_traverse(PyObject* self, visitproc visit, void* arg);

// The instance dictionary is ours to visit unless a Python subclass added a dictionary of its
// own, which the interpreter's subclass traversal then visits: visiting it twice would make
// the collector think it is referenced from outside and keep the whole cycle alive.
bool owns_instance_dict(PyObject* self) {
    PyTypeObject* bound = Py_TYPE(self);
    while (bound->tp_traverse != gc_traverse) bound = bound->tp_base;
    return Py_TYPE(self)->tp_dictoffset == bound->tp_dictoffset;
}

extern "C" int gc_traverse(PyObject* self, visitproc visit, void* arg) {
    // pybind11_traverse also visits the type; a subclass's own traversal already did both.
    if (owns_instance_dict(self)) {
        if (int rc = py::detail::pybind11_traverse(self, visit, arg)) return rc;
    }
    if (const GcObject* obj = gc_object(self)) return obj->visit_refs(visit, arg);
    return 0;
}

extern "C" int gc_clear(PyObject* self) {
    if (GcObject* obj = gc_object(self)) obj->clear_refs();
    if (owns_instance_dict(self)) return py::detail::pybind11_clear(self);
    return 0;
}

// Set while a layout class is being called, until its __new__ has run.
thread_local bool constructing = false;

extern "C" PyObject* layout_meta_call(PyObject* type, PyObject* args, PyObject* kwargs) {
    constructing = true;
    PyObject* self = py::detail::pybind11_meta_call(type, args, kwargs);
    constructing = false;
    return self;
}

extern "C" PyObject* guarded_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (!constructing) {
        PyErr_Format(PyExc_TypeError, "%.200s objects are made by calling the class, not __new__",
                     type->tp_name);
        return nullptr;
    }
    constructing = false;
    return py::detail::pybind11_object_new(type, args, kwargs);
}

}  // namespace

py::metaclass layout_metaclass() {
    static PyObject* meta = [] {
        auto* base = reinterpret_cast<PyObject*>(py::detail::get_internals().default_metaclass);
        py::dict ns;
        ns["__module__"] = "tessarik.document";
        py::object made = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
            "layout_type", py::make_tuple(py::handle(base)), ns);
        auto* type = reinterpret_cast<PyTypeObject*>(made.ptr());
        type->tp_call = layout_meta_call;
        PyType_Modified(type);
        return made.release().ptr();  // lives as long as the classes made with it
    }();
    return py::metaclass(meta);
}

py::custom_type_setup gc_type_setup() {
    return py::custom_type_setup([](PyHeapTypeObject* heap_type) {
        auto* type = &heap_type->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = gc_traverse;
        type->tp_clear = gc_clear;
        type->tp_new = guarded_new;
    });
}

}  // namespace tessarik
