// DocumentLock: holds a document for one analysis while it lives.
//
// PyMuPDF gives wrong answers (images it no longer finds on a page) when one document is used
// from two threads at once, so the analyses of one document, its page loop and the analysis of
// any of its pages, take turns; analyses of different documents still run side by side. A
// child of fork() does not wait for a lock held in the parent (by a thread the child does not
// have): its analyses take a lock of their own.
//
//   const DocumentLock held(page.doc);  // none (a page without a document): nothing is held
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik {

namespace py = pybind11;

class DocumentLock {
public:
    // Waits for the document with the GIL released, so that the thread holding it goes on.
    explicit DocumentLock(py::handle doc);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    py::object lock_;
};

}  // namespace tessarik
