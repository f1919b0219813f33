// Python behaviour written once for every class of the module: argument checks with the
// library's TypeError texts, class-level operations, and garbage-collection support for the
// C++ objects that hold Python references.
//
// GIL policy: every bound member runs with the GIL held and never releases it; the objects
// are not thread-safe beyond what the GIL gives. Copies of layout objects are deleted: a
// Python object owns its C++ object, and new objects are handed to Python as unique_ptr.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace tessarik {

namespace py = pybind11;

// Raises the Python exception `type` with `message` (for the classes pybind11 has no C++
// exception for, such as OverflowError and ZeroDivisionError).
[[noreturn]] void raise(PyObject* type, const std::string& message);

// Parameters declared as list, text or mapping take a value of exactly that standard type or
// None; anything else, a subclass included, fails with TypeError "Argument '<name>' has
// incorrect type (expected <type>, got <type>)".
void require_exact(py::handle value, PyTypeObject* expected, const char* name);
inline void require_list(py::handle v, const char* name) { require_exact(v, &PyList_Type, name); }
inline void require_text(py::handle v, const char* name) {
    require_exact(v, &PyUnicode_Type, name);
}
inline void require_mapping(py::handle v, const char* name) {
    require_exact(v, &PyDict_Type, name);
}

// A file name given as a path object (os.PathLike: pathlib.Path, or any object whose
// __fspath__ gives str or bytes) as its text (os.fsdecode): the outside libraries take only
// some path objects and no bytes paths, while the text names the same file everywhere it goes.
// Anything else, text and streams included, comes back as it is.
py::object path_text(py::handle value);
// A parameter declared as the text of a file name: path_text of it, refused as require_text
// refuses a value when that is neither text nor None.
py::object required_path_text(py::handle value, const char* name);

// The items of `list` (a Python list) replaced by `items`, the list object kept: callers may
// hold it.
void replace_contents(py::handle list, const py::list& items);

// Python's truth test and comparisons of two objects, errors raised as Python exceptions.
bool is_true(py::handle o);
bool py_compare(py::handle a, py::handle b, int op);  // op: Py_EQ, Py_LT, Py_GT, ...
inline bool py_eq(py::handle a, py::handle b) { return py_compare(a, b, Py_EQ); }
inline bool py_lt(py::handle a, py::handle b) { return py_compare(a, b, Py_LT); }
// The comparison's own result object (`a == b` may give something other than a bool).
py::object py_rich_compare(py::handle a, py::handle b, int op);

// Pauses the interpreter's cyclic garbage collector while it lives, when the collector is
// running, and restores it when it goes (an exception leaving the scope included). Meant for
// a stretch of work that builds many container objects which all stay alive to its end:
// collections in the middle could free none of them, only promote them to older
// generations, whose full collections walk every object the process holds.
//
// The switch is the interpreter's, for every thread, so pauses nest, across threads too: the
// collector stays off until the last pause in effect ends, which gives back the state from
// before the first one began. Code inside a stretch (a subclass's override), or another thread
// meanwhile, that switches the collector off finds it running again afterwards when it was
// running before. A child of fork() has none of the threads whose pauses it inherits: it
// starts with the state from before them (after_fork_in_child), and the end of an inherited
// pause (of the thread that forked) leaves the collector alone.
class CollectorPause {
public:
    CollectorPause();
    ~CollectorPause();
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    unsigned long process_;  // the process_generation() it began in
};

// Which process of a line of fork() children this is: 0 where the module was imported, one
// more in each child (after_fork_in_child). An object that stands for something held by a
// thread (a pause, a lock) compares it with the generation it was made in to know whether it
// was inherited from a parent, where that thread may be missing. Guarded by the GIL.
unsigned long process_generation();

// Run in a child of fork() before any other Python code, with the GIL (the module registers it
// at import): the collector takes back the state from before the pauses in effect, and the
// process generation moves on. Raises nothing.
void after_fork_in_child() noexcept;

// The most derived class's name in lower case: the "type" of an object's record.
std::string type_name_lower(py::handle obj);

// Defines a class-level operation `name` on `cls`: f receives the class it was called on
// first, so loaders build instances of a caller's subclass too.
template <class F, class... Extra>
void def_classmethod(py::handle cls, const char* name, F&& f, const Extra&... extra) {
    py::cpp_function fn(std::forward<F>(f), py::name(name), py::arg("cls"), extra...);
    py::setattr(cls, name, py::reinterpret_steal<py::object>(PyClassMethod_New(fn.ptr())));
}

// Members of a class made in Python rather than by pybind11 (Document, a subclass of PyMuPDF's
// document class), or of a bound class whose method must read like a Python def:
// `def_method` binds f as an ordinary method (f receives the instance first) whose instance is
// a parameter named `self`, so `Cls.m(self=obj)` works as for a method written in Python
// (pybind11's own methods leave `self` nameless when they have no other parameter);
// `def_readonly_property` as a read-only property computed by f from the instance, with the
// docstring `doc`.
template <class F, class... Extra>
void def_method(py::handle cls, const char* name, F&& f, const Extra&... extra) {
    py::cpp_function fn(std::forward<F>(f), py::name(name), py::scope(cls), py::arg("self"),
                        extra...);
    py::object method = py::reinterpret_steal<py::object>(PyInstanceMethod_New(fn.ptr()));
    if (!method) throw py::error_already_set();
    py::setattr(cls, name, method);
}
// The constructor of such a class. pybind11 takes any function named "__init__" for the
// constructor of a class of its own and would read `self` as its instance, so the function
// carries the class's name, which is also what its argument errors then show.
template <class F, class... Extra>
void def_init(py::handle cls, F&& f, const Extra&... extra) {
    const std::string class_name = py::str(cls.attr("__name__"));
    py::cpp_function fn(std::forward<F>(f), py::name(class_name.c_str()), py::is_method(cls),
                        extra...);
    py::setattr(cls, "__init__", fn);
}
template <class F>
void def_readonly_property(py::handle cls, const char* name, F&& f, const char* doc) {
    py::cpp_function getter(std::forward<F>(f), py::name(name), py::arg("self"));
    py::object property =
        py::module_::import("builtins").attr("property")(getter, py::none(), py::none(), doc);
    py::setattr(cls, name, property);
}

// Garbage-collection support for classes whose C++ objects hold Python references. Every
// such class derives from GcObject and lists its references in visit_refs/clear_refs; the
// type setup below makes the collector see them (and the instance __dict__), so cycles such
// as element <-> page are freed.
class GcObject {
public:
    GcObject() = default;
    GcObject(const GcObject&) = delete;
    GcObject& operator=(const GcObject&) = delete;
    virtual ~GcObject() = default;

    virtual int visit_refs(visitproc, void*) const { return 0; }
    virtual void clear_refs() {}
};

// The instance set-up every layout class is declared with, together with layout_metaclass():
//  - the collector sees the references listed by GcObject (and the instance __dict__), and
//    never reads an instance before pybind11 has laid it out or before __init__ has made its
//    C++ object;
//  - `__new__` makes an object only for the class being called (see layout_metaclass()), and
//    only of one C++ type: a Python class combining a layout class with another bound class
//    cannot be instantiated;
//  - each class has a memory layout of its own, so `obj.__class__ = Other` and a change of a
//    subclass's __bases__ are refused with TypeError between classes that wrap different C++
//    types (Python subclasses of one class stay interchangeable);
//  - a member reached on an object whose __init__ never ran (one kept by a subclass's __new__
//    or __init__) raises TypeError instead of reading memory no constructor wrote.
struct LayoutTypeSetup {};
inline LayoutTypeSetup gc_type_setup() { return {}; }

// The metaclass of the layout classes. Calling a class grants its __new__ one object of
// exactly that class, taken back once __new__ returns; `Box.__new__(Box)` alone, or a
// subclass's __new__ making an object of another class, is refused with TypeError, since that
// object would never run its __init__. It also refuses `Box.__init__(page, ...)`: an object
// whose class wraps another C++ type cannot be initialised as a Box.
py::metaclass layout_metaclass();

}  // namespace tessarik

namespace pybind11::detail {

template <>
struct process_attribute<tessarik::LayoutTypeSetup>
    : process_attribute_default<tessarik::LayoutTypeSetup> {
    static void init(const tessarik::LayoutTypeSetup&, type_record* r);
};

}  // namespace pybind11::detail
