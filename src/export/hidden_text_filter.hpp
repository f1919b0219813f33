// The hidden-text filter: invisible text removed from one PDF page's content stream
// (Document.remove_hidden, hidden_text.cpp, runs it on every page).
//
// Text drawn in rendering mode 3 neither fills nor strokes its glyphs: a text layer that no
// reader sees (typically a scanner's OCR layer under the page image). The filter walks the
// content line by line with a small state machine over the text-object operators ("BT",
// "ET") and the rendering-mode operator, dropping the text lines it meets while mode 3 is on.
// Only lines that are exactly "3 Tr" switch the dropping on; any other "... Tr" line or a
// restore ("Q") switches it off again. "ET" ends the text object but not the dropping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessarik {

// The content without its hidden text: the kept lines, each with its own original line break
// (LF, CR or CRLF; the last line may have none), so bytes between the lines stay exactly as
// they were. nullopt when the content holds no line "3 Tr" or keeps no line at all: the
// stream is then left as it is.
std::optional<std::string> remove_hidden_text(std::string_view content);

}  // namespace tessarik
