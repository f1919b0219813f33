#include "export/hidden_text_filter.hpp"

#include <vector>

namespace tessarik {

namespace {

struct ContentLine {
    std::string_view text;   // without its break
    std::string_view whole;  // with its break
};

// Lines as Python's bytes.splitlines() cuts them: at LF, CR, or CR followed by LF.
std::vector<ContentLine> split_lines(std::string_view content) {
    std::vector<ContentLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({content.substr(start), content.substr(start)});
            break;
        }
        std::size_t next = end + 1;
        if (content[end] == '\r' && next < content.size() && content[next] == '\n') ++next;
        lines.push_back({content.substr(start, end - start), content.substr(start, next - start)});
        start = next;
    }
    return lines;
}

// A rendering-mode operator other than mode 3 (as the filter recognises it).
bool sets_visible_mode(std::string_view line) {
    return line.size() >= 2 && line.ends_with("Tr") && line.front() != '3';
}

}  // namespace

std::optional<std::string> remove_hidden_text(std::string_view content) {
    bool in_text = false, suppress = false, hidden_found = false;
    std::string out;
    bool kept_any = false;
    for (const ContentLine& line : split_lines(content)) {
        bool keep = true;
        if (line.text == "BT") {
            in_text = true;
        } else if (line.text == "ET") {
            in_text = false;
        } else if (line.text == "3 Tr") {
            suppress = hidden_found = true;
            keep = false;
        } else if (sets_visible_mode(line.text) || line.text == "Q") {
            suppress = false;
        } else {
            keep = !(suppress && in_text);
        }
        if (keep) {
            out.append(line.whole);
            kept_any = true;
        }
    }
    if (!hidden_found || !kept_any) return std::nullopt;
    return out;
}

}  // namespace tessarik
