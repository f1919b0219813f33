#include "core/dict.hpp"

#include "core/python_protocols.hpp"

namespace tessarik {

namespace {

// The class object; the module holds it for the life of the process.
PyObject* dict_class = nullptr;

// The members are plain method descriptors of the C API: pybind11 treats a function named
// __init__ as a constructor of its own classes, which Dict is not.
PyObject* dict_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"sdict", nullptr};
    PyObject* sdict = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O:__init__", const_cast<char**>(keywords),
                                     &sdict))
        return nullptr;
    try {
        if (!is_true(sdict)) Py_RETURN_NONE;
        for (py::handle item : py::handle(sdict).attr("items")()) {
            // A pair is any two-item sequence, as for dict(); unpacking checks its length.
            auto kv = py::reinterpret_steal<py::object>(PySequence_Tuple(item.ptr()));
            if (!kv) return nullptr;
            if (PyTuple_GET_SIZE(kv.ptr()) != 2) {
                PyErr_SetString(PyExc_ValueError, "a record entry must be a (key, value) pair");
                return nullptr;
            }
            py::object value = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(kv.ptr(), 1));
            if (PyDict_Check(value.ptr())) value = make_dict(value);
            if (PyDict_SetItem(self, PyTuple_GET_ITEM(kv.ptr(), 0), value.ptr()) < 0) return nullptr;
        }
    } catch (py::error_already_set& e) {
        e.restore();
        return nullptr;
    }
    Py_RETURN_NONE;
}

// Reached only when ordinary attribute lookup fails: the entry, or None for a missing key.
PyObject* dict_getattr(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"name", nullptr};
    PyObject* name = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:__getattr__", const_cast<char**>(keywords),
                                     &name))
        return nullptr;
    PyObject* value = PyObject_GetItem(self, name);
    if (value || !PyErr_ExceptionMatches(PyExc_KeyError)) return value;
    PyErr_Clear();
    Py_RETURN_NONE;
}

// Each docstring opens with the signature in the interpreter's own form ("--" line), from which
// help() and inspect read the parameter names.
PyMethodDef init_def = {"__init__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(dict_init)),
                        METH_VARARGS | METH_KEYWORDS,
                        "__init__($self, /, sdict=None)\n--\n\n"
                        "Fills the record from the mapping `sdict` (None or empty: no entries); "
                        "nested\nmappings become records too, lists stay as they are."};
PyMethodDef getattr_def = {"__getattr__",
                           reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(dict_getattr)),
                           METH_VARARGS | METH_KEYWORDS,
                           "__getattr__($self, /, name)\n--\n\n"
                           "The entry `name`, or None when the record lacks it."};

void add_method(py::handle cls, PyMethodDef* def) {
    auto descr = py::reinterpret_steal<py::object>(
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(cls.ptr()), def));
    if (!descr) throw py::error_already_set();
    py::setattr(cls, def->ml_name, descr);
}

}  // namespace

py::object make_dict(py::handle record) {
    return py::reinterpret_borrow<py::object>(dict_class)(record);
}

void init_dict(py::module_& m) {
    py::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["__doc__"] = "A record read through attributes: a missing field reads as None.";
    py::object cls = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
        "Dict",
        py::make_tuple(py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyDict_Type))),
        ns);
    add_method(cls, &init_def);
    add_method(cls, &getattr_def);
    m.attr("Dict") = cls;
    dict_class = cls.ptr();
}

}  // namespace tessarik
