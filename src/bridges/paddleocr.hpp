// The one place that knows the OCR engine's (PaddleOCR's) call and answer forms. The engine is
// whatever object `tessarik.document.ocr_engine` holds at the time of the call, so a caller
// may install one of its own after import. Errors of the engine pass through unchanged.
//
// engine.ocr(image) has answered in three forms over the engine's releases; all are read:
//   line list (before 2.6)        [entry, ...], an entry being [points, (text, confidence)];
//   one list per image (2.6-2.10) [[entry, ...]], or [None] for an image without text;
//   one result per image (3.x)    [result], a mapping (OCRResult derives from dict) whose
//                                 "rec_texts", "rec_scores" and "rec_polys" hold line i's text,
//                                 confidence and corner points (a 4 x 2 integer array).
// Corner points run clockwise from the top-left in every form: four of them, or more in the
// engine's polygon modes, which trace a curved or slanted line.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

namespace tessarik::paddleocr {

namespace py = pybind11;

// The engine class, and an engine of it set up for Chinese text with the angle of text lines
// classified. Releases from 3.0 on are also told not to straighten whole pages first (turn and
// unwarp them): they would answer in pixels of the straightened page, not of the image passed.
// Errors of the import and of the engine pass through.
py::object engine_class();
py::object create_engine(py::handle engine_class);

// The engine the module holds now, or None.
py::object current_engine();

// One recognised text line: its text and its box in pixels of the image passed: of a
// quadrilateral, the corners the engine gives first (top-left) and third (bottom-right); of
// any other polygon, the bounding box of all its corners.
struct RecognisedLine {
    py::str text;
    double x0, y0, x1, y1;
};

// engine.ocr(image), read line by line in the engine's order, whatever its answer form.
// Lines whose text is empty or white space are skipped before their points are read. An
// answer in none of the forms is a TypeError naming its type. A malformed line within one is
// a TypeError where a value has the wrong type (a mapping where a sequence belongs, a
// coordinate that is no number) and a ValueError where it has a wrong value (a polygon of
// fewer than 3 corners, naming the line's index; a point that is no pair; a coordinate that
// is not finite or beyond the range of a float); an entry missing its parts an IndexError.
std::vector<RecognisedLine> recognise(py::handle engine, py::handle image);

}  // namespace tessarik::paddleocr
