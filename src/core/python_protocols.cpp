#include "core/python_protocols.hpp"

#include <pybind11/detail/class.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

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

py::object path_text(py::handle value) {
    py::module_ os = py::module_::import("os");
    if (PyUnicode_Check(value.ptr()) || !py::isinstance(value, os.attr("PathLike")))
        return py::reinterpret_borrow<py::object>(value);
    return os.attr("fsdecode")(value);
}

py::object required_path_text(py::handle value, const char* name) {
    py::object text = path_text(value);
    require_text(text, name);
    return text;
}

void replace_contents(py::handle list, const py::list& items) {
    if (PyList_SetSlice(list.ptr(), 0, PY_SSIZE_T_MAX, items.ptr()) != 0)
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

namespace {

unsigned long generation = 0;

// The pauses in effect in this process, and whether the collector ran before the first of them.
int pauses_in_effect = 0;
bool enabled_before_pauses = false;

}  // namespace

unsigned long process_generation() { return generation; }

// The C API to pause the collector came with Python 3.10; older interpreters go without the
// pause, which only saves time.
#if PY_VERSION_HEX >= 0x030A0000
CollectorPause::CollectorPause() : process_(generation) {
    const bool was_enabled = PyGC_Disable() == 1;
    if (pauses_in_effect++ == 0) enabled_before_pauses = was_enabled;
}

CollectorPause::~CollectorPause() {
    if (process_ != generation) return;
    if (--pauses_in_effect == 0 && enabled_before_pauses) PyGC_Enable();
}

void after_fork_in_child() noexcept {
    ++generation;
    if (pauses_in_effect == 0) return;
    pauses_in_effect = 0;
    if (enabled_before_pauses) PyGC_Enable();
}
#else
CollectorPause::CollectorPause() : process_(generation) {}
CollectorPause::~CollectorPause() = default;
void after_fork_in_child() noexcept { ++generation; }
#endif

std::string type_name_lower(py::handle obj) {
    std::string name = type_name(obj);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

namespace {

// Runs f at a boundary where C API code calls in: a C++ exception becomes the Python error the
// module's translators give it, and the call returns `failed`.
template <class R, class F>
R at_python_boundary(R failed, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        py::detail::try_translate_exceptions();
        return failed;
    }
}

// ---- Garbage collection ----

// The C++ object of a layout instance, or null while it has none. The collector can meet an
// instance before pybind11 has laid out its value slot (the memory is still zero: no simple
// layout yet) and before __init__ has made the object. A layout instance holds exactly one C++
// object (guarded_new refuses any other), so the simple layout is the only one to read; reading
// it directly also keeps the traversal free of pybind11's casts, which may allocate.
GcObject* gc_object(PyObject* self) noexcept {
    auto* inst = reinterpret_cast<py::detail::instance*>(self);
    if (!inst->simple_layout || !inst->simple_holder_constructed) return nullptr;
    return static_cast<Serializable*>(inst->simple_value_holder[0]);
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

// ---- Making objects ----

// The one object a class call lets __new__ make: an instance of exactly the class being called
// (a Python subclass's __new__ reaches it through super().__new__(cls)). It is taken by the
// first such __new__ and withdrawn once the class's __new__ returns, so no object made through
// it can miss the __init__ that follows.
thread_local PyTypeObject* new_allowed_for = nullptr;

extern "C" PyObject* guarded_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (new_allowed_for != type) {
        PyErr_Format(PyExc_TypeError, "%.200s objects are made by calling the class, not __new__",
                     type->tp_name);
        return nullptr;
    }
    new_allowed_for = nullptr;
    return at_python_boundary<PyObject*>(nullptr, [&] {
        // pybind11 fills its record of a Python subclass's C++ classes on the first instance and
        // allocates while doing so: fill it now, before the instance exists, so a collection
        // run by that allocation cannot meet a half-made instance.
        if (py::detail::all_type_info(type).size() != 1) {
            PyErr_Format(PyExc_TypeError,
                         "cannot create '%.200s' instances: a layout class cannot be combined "
                         "with another C++ class",
                         type->tp_name);
            return static_cast<PyObject*>(nullptr);
        }
        return py::detail::pybind11_object_new(type, args, kwargs);
    });
}

// pybind11's check that a Python subclass's __init__ ran the bound class's __init__.
bool bound_init_ran(PyObject* self) {
    py::detail::values_and_holders vhs(reinterpret_cast<py::detail::instance*>(self));
    for (auto& vh : vhs) {
        if (!vh.holder_constructed() && !vhs.is_redundant_value_and_holder(vh)) {
            PyErr_Format(PyExc_TypeError, "%.200s.__init__() must be called when overriding __init__",
                         py::detail::get_fully_qualified_tp_name(vh.type->type).c_str());
            return false;
        }
    }
    return true;
}

// Calling a layout class, as type.__call__ does (__new__, then __init__ on an instance of the
// class), with __new__ allowed one object of the class for just that step.
extern "C" PyObject* layout_meta_call(PyObject* type, PyObject* args, PyObject* kwargs) {
    auto* cls = reinterpret_cast<PyTypeObject*>(type);
    if (!cls->tp_new) {
        PyErr_Format(PyExc_TypeError, "cannot create '%.200s' instances", cls->tp_name);
        return nullptr;
    }
    PyTypeObject* const outer = std::exchange(new_allowed_for, cls);  // a call inside __new__
    PyObject* self = cls->tp_new(cls, args, kwargs);
    new_allowed_for = outer;
    if (!self || !PyObject_TypeCheck(self, cls)) return self;
    if (initproc init = Py_TYPE(self)->tp_init; init && init(self, args, kwargs) < 0) {
        Py_DECREF(self);
        return nullptr;
    }
    return at_python_boundary<PyObject*>(nullptr, [&] {
        if (bound_init_ran(self)) return self;
        Py_DECREF(self);
        return static_cast<PyObject*>(nullptr);
    });
}

// ---- Constructors ----

// pybind11's entry point for calls of its functions.
struct Pybind11Function : py::cpp_function {
    using py::cpp_function::dispatcher;
};

// Whether `obj` holds a C++ object of the class `cls` binds. pybind11 would abort the process on
// `Box.__init__(page, ...)`: the Page passes its instance check but holds no Box slot.
bool holds_cpp_type_of(PyObject* obj, PyTypeObject* cls) {
    const py::detail::type_info* wanted = py::detail::get_type_info(cls);
    for (const py::detail::type_info* held : py::detail::all_type_info(Py_TYPE(obj))) {
        if (held == wanted) return true;
    }
    return false;
}

// A bound class's __init__: pybind11's own function, called once the object is known to hold
// the class's C++ type. It keeps pybind11's function record (so further overloads chain onto
// it, and the docstring is pybind11's).
extern "C" PyObject* checked_init(PyObject* record, PyObject* const* args, size_t nargsf,
                                  PyObject* kwnames) {
    return at_python_boundary<PyObject*>(nullptr, [&]() -> PyObject* {
        auto* cls = reinterpret_cast<PyTypeObject*>(
            py::detail::function_record_ptr_from_PyObject(record)->scope.ptr());
        if (PyVectorcall_NARGS(nargsf) > 0 && PyObject_TypeCheck(args[0], cls) &&
            !holds_cpp_type_of(args[0], cls)) {
            PyErr_Format(PyExc_TypeError, "%.200s.__init__() cannot initialise a %.200s object",
                         cls->tp_name, Py_TYPE(args[0])->tp_name);
            return nullptr;
        }
        return Pybind11Function::dispatcher(record, args, nargsf, kwnames);
    });
}

// The pybind11 function behind a class attribute, if it is one bound as a method of `cls`.
PyObject* pybind11_method_of(PyObject* cls, PyObject* value) {
    if (!PyInstanceMethod_Check(value)) return nullptr;
    PyObject* fn = PyInstanceMethod_GET_FUNCTION(value);
    if (!PyCFunction_Check(fn)) return nullptr;
    const py::detail::function_record* rec =
        py::detail::function_record_ptr_from_PyObject(PyCFunction_GET_SELF(fn));
    return rec && rec->scope.ptr() == cls ? fn : nullptr;
}

// The __init__ a bound class is given: pybind11's, run through checked_init.
py::object checked_constructor(PyObject* cls, PyObject* value) {
    PyObject* fn = pybind11_method_of(cls, value);
    const auto meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(checked_init));
    if (!fn || PyCFunction_GET_FUNCTION(fn) == meth) return py::reinterpret_borrow<py::object>(value);
    // Lives as long as the class; pybind11 replaces its docstring when an overload is added.
    py::object doc = py::handle(fn).attr("__doc__");
    auto* def = new PyMethodDef{"__init__", meth, METH_FASTCALL | METH_KEYWORDS,
                                PyUnicode_Check(doc.ptr()) ? strdup(doc.cast<std::string>().c_str())
                                                           : nullptr};
    py::object module = py::handle(fn).attr("__module__");
    py::object checked = py::reinterpret_steal<py::object>(
        PyCFunction_NewEx(def, PyCFunction_GET_SELF(fn), module.ptr()));
    if (!checked) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(PyInstanceMethod_New(checked.ptr()));
}

// Setting a class attribute: pybind11 defines a bound class's __init__ this way.
extern "C" int layout_meta_setattro(PyObject* cls, PyObject* name, PyObject* value) {
    return at_python_boundary(-1, [&] {
        py::object stored = py::reinterpret_borrow<py::object>(value);
        if (value && PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "__init__") == 0) {
            stored = checked_constructor(cls, value);
        }
        return py::detail::get_internals().default_metaclass->tp_setattro(cls, name, stored.ptr());
    });
}

// Each class's instances are one pointer larger than its base's. The interpreter allows
// `obj.__class__ = Other` (and a new __bases__) only between classes of one memory layout:
// growing each bound class makes its layout its own, so only a class and its Python
// subclasses, which wrap the same C++ type, remain interchangeable.
void set_up_layout_type(PyHeapTypeObject* heap_type) {
    auto* type = &heap_type->ht_type;
    type->tp_basicsize = std::max(type->tp_basicsize, type->tp_base->tp_basicsize) +
                         static_cast<Py_ssize_t>(sizeof(void*));
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = gc_traverse;
    type->tp_clear = gc_clear;
    type->tp_new = guarded_new;
}

// pybind11 allocates the C++ part of an object whose __init__ never ran when a member first
// asks for it, and hands the member that raw memory; a layout class refuses instead.
void* refuse_unconstructed(std::size_t) {
    throw py::type_error(
        "the object was never initialised: it was made without running its class's __init__");
}

}  // namespace

py::metaclass layout_metaclass() {
    // Made by PyType_FromSpecWithBases so that the interpreter records its call and attribute
    // setting as the class's own (__call__ and __setattr__ in its dictionary): a Python
    // metaclass derived from it then inherits them rather than pybind11's.
    static PyObject* meta = [] {
        static PyType_Slot slots[] = {
            {Py_tp_call, reinterpret_cast<void*>(layout_meta_call)},
            {Py_tp_setattro, reinterpret_cast<void*>(layout_meta_setattro)},
            {Py_tp_doc, const_cast<char*>(
                            "The class of the layout classes: calling one makes exactly one "
                            "object of that class and runs its __init__.")},
            {0, nullptr}};
        static PyType_Spec type_slots = {"tessarik.document.layout_type", 0, 0,
                                         Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, slots};
        auto* base = reinterpret_cast<PyObject*>(py::detail::get_internals().default_metaclass);
        PyObject* made =
            PyType_FromSpecWithBases(&type_slots, py::make_tuple(py::handle(base)).ptr());
        if (!made) throw py::error_already_set();
        return made;  // lives as long as the classes made with it
    }();
    return py::metaclass(meta);
}

}  // namespace tessarik

namespace pybind11::detail {

void process_attribute<tessarik::LayoutTypeSetup>::init(const tessarik::LayoutTypeSetup&,
                                                        type_record* r) {
    r->custom_type_setup_callback = tessarik::set_up_layout_type;
    r->operator_new = tessarik::refuse_unconstructed;
}

}  // namespace pybind11::detail
