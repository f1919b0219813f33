#include "imagelayout/rule_networks.hpp"

#include <opencv2/imgproc.hpp>

#include <cstdint>

#include "imagelayout/morphology.hpp"
#include "imagelayout/pictures.hpp"

namespace tessarik {

namespace {

// Thin straight strokes this long or longer that touch ruling lines are theirs: a scan's
// thick rules show holes where they cross, and leave pieces between the crossings shorter than
// a ruling line.
constexpr int kPiece = 20;
// Strokes this thick or thicker are no rules (the smear's height, as for ruling lines).
constexpr int kThick = 10;
// Strokes this close join one network: a scan's blur and broken crossings leave a pixel or
// two between a rule and the rule it meets.
constexpr int kJoin = 5;
// A rule spans its network when its strokes cover this share of the network's extent along
// it: broken or leaning rules of a scan still do, a chart's bars and a diagram's boxes do not.
constexpr double kSpan = 0.75;
// Stroke columns (rows) this close are one rule: a rule scanned a little turned spreads over
// a few.
constexpr int kRuleGap = 3;
// Areas smaller than this are slivers where rules overshoot their crossings, not cells.
constexpr int kCellSide = 8;
constexpr int kCellArea = 256;
// A cell holds text from this many ink pixels on: specks of a scan hold fewer.
constexpr int kTextPixels = 12;
// Columns without ink between the letters and words of a line: fewer than this.
constexpr int kWordGap = 16;
// A text column's lines run across most of the cell that holds them.
constexpr double kAcross = 0.6;
// Rows without ink that part two text lines; fewer part only a letter from its dot or accent.
constexpr int kLineGap = 3;
// A cell holding this many lines across it holds paragraphs, not a table's entry.
constexpr int kParagraphLines = 4;

struct Spans {
    int rules = 0;
    int spanning = 0;
    int inner = 0;  // spanning rules with room for a cell on either side
    bool all() const { return rules == spanning; }
};

// The rules of one axis among a network's strokes (window-sized 0/1): clusters of stroke
// columns (vertical) or rows no more than kRuleGap apart, each spanning when its strokes
// cover kSpan of the window's extent along the rule.
Spans spans(const cv::Mat& strokes, bool vertical) {
    Spans out;
    cv::Mat positions;
    cv::reduce(strokes, positions, vertical ? 0 : 1, cv::REDUCE_MAX);
    const cv::Mat flat = positions.reshape(1, 1);
    const int n = flat.cols, extent = vertical ? strokes.rows : strokes.cols;
    auto close = [&](int a, int b) {
        const cv::Mat rule = vertical ? strokes.colRange(a, b + 1) : strokes.rowRange(a, b + 1);
        cv::Mat along;
        cv::reduce(rule, along, vertical ? 1 : 0, cv::REDUCE_MAX);
        ++out.rules;
        if (cv::countNonZero(along) < kSpan * extent) return;
        ++out.spanning;
        if (a > kPiece && b < n - 1 - kPiece) ++out.inner;
    };
    int start = -1, last = -1;
    for (int i = 0; i < n; ++i) {
        if (!flat.at<std::uint8_t>(0, i)) continue;
        if (start >= 0 && i - last > kRuleGap) {
            close(start, last);
            start = -1;
        }
        if (start < 0) start = i;
        last = i;
    }
    if (start >= 0) close(start, last);
    return out;
}

struct CellInk {
    int cells = 0;       // areas large enough to be cells
    int text = 0;        // cells holding text
    int drawing = 0;     // cells holding a drawing's ink or another network's rules
    int paragraphs = 0;  // text cells holding lines across them, kParagraphLines or more
    int columns = 0;     // text cells holding two or more lines across them
};

// Thin straight strokes of `ink` at least kPiece long, along either axis.
cv::Mat pieces(const cv::Mat& ink) {
    cv::Mat out = cv::Mat::zeros(ink.size(), CV_8U), runs, thick;
    for (const bool horizontal : {true, false}) {
        element_open(ink, runs, horizontal ? kPiece : 1, horizontal ? 1 : kPiece);
        element_open(runs, thick, horizontal ? 1 : kThick, horizontal ? kThick : 1);
        cv::subtract(runs, thick, runs);
        cv::bitwise_or(out, runs, out);
    }
    return out;
}

// The strokes of a network's rules along one axis, its crossings' holes (thinner than a rule
// is thick) bridged. The window is framed with background first: a rule across its edge would
// otherwise run on outside it, where an erosion takes every pixel for set.
cv::Mat strokes_along(const cv::Mat& own, bool vertical) {
    const cv::Mat bridge = cv::getStructuringElement(
        cv::MORPH_RECT, vertical ? cv::Size(1, kThick + 1) : cv::Size(kThick + 1, 1));
    cv::Mat framed, closed, out;
    cv::copyMakeBorder(own, framed, kPiece, kPiece, kPiece, kPiece, cv::BORDER_CONSTANT, 0);
    cv::morphologyEx(framed, closed, cv::MORPH_CLOSE, bridge);
    element_open(closed, out, vertical ? 1 : kPiece, vertical ? kPiece : 1);
    return out(cv::Rect(kPiece, kPiece, own.cols, own.rows)).clone();
}

// The columns a column profile's text covers, the gaps between its letters and words (fewer
// than kWordGap columns) taken in: a line of text covers its width, scattered points do not.
int covered(const std::vector<std::uint8_t>& cols) {
    int total = 0, last = -1;
    for (int x = 0; x < static_cast<int>(cols.size()); ++x) {
        if (!cols[x]) continue;
        total += (last >= 0 && x - last < kWordGap) ? x - last : 1;
        last = x;
    }
    return total;
}

// The number of text lines of a row profile: runs of rows with ink kLineGap or more apart.
int line_count(const std::vector<std::uint8_t>& rows) {
    int lines = 0, blank = kLineGap;
    for (std::uint8_t r : rows) {
        if (r) {
            if (blank >= kLineGap) ++lines;
            blank = 0;
        } else {
            ++blank;
        }
    }
    return lines;
}

// The cells of a network (`own`: its joined rules, window-sized 0/1) with the window's edge
// closing its open sides, read against the window's text ink and the rules of other networks
// in it (`foreign`).
CellInk read_cells(const cv::Mat& own, const cv::Mat& text, const cv::Mat& foreign) {
    cv::Mat closed = own.clone();
    cv::rectangle(closed, cv::Rect(0, 0, own.cols, own.rows), cv::Scalar(1), 1);
    cv::Mat free = closed == 0;
    cv::Mat cells, cell_stats, centres;
    const int n = cv::connectedComponentsWithStats(free, cells, cell_stats, centres, 4, CV_32S);
    cv::Mat blobs, blob_stats;
    const int m = cv::connectedComponentsWithStats(text, blobs, blob_stats, centres, 8, CV_32S);

    auto rect = [](const cv::Mat& stats, int i) {
        return cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    };
    std::vector<int> ink(n, 0);
    std::vector<bool> other(n, false), crossed(n, false);
    std::vector<std::vector<std::uint8_t>> cols(n), rows(n);
    std::vector<int> blob_cell(m, 0);
    for (int y = 0; y < own.rows; ++y) {
        const int* c = cells.ptr<int>(y);
        const std::uint8_t* t = text.ptr<std::uint8_t>(y);
        const std::uint8_t* f = foreign.ptr<std::uint8_t>(y);
        const int* b = blobs.ptr<int>(y);
        for (int x = 0; x < own.cols; ++x) {
            const int k = c[x];
            if (k == 0) continue;
            if (f[x]) other[k] = true;
            if (!t[x]) continue;
            if (ink[k]++ == 0) {
                const cv::Rect r = rect(cell_stats, k);
                cols[k].assign(r.width, 0);
                rows[k].assign(r.height, 0);
            }
            const cv::Rect r = rect(cell_stats, k);
            cols[k][x - r.x] = 1;
            rows[k][y - r.y] = 1;
            blob_cell[b[x]] = k;
        }
    }
    // Ink that reaches across its cell from rule to rule (a plotted line, a connector) is a
    // drawing's: a table's text keeps clear of at least one of each pair of rules.
    for (int j = 1; j < m; ++j) {
        const int k = blob_cell[j];
        if (k == 0) continue;
        const cv::Rect blob = rect(blob_stats, j), cell = rect(cell_stats, k);
        const bool down = blob.y <= cell.y && blob.br().y >= cell.br().y;
        const bool across = blob.x <= cell.x && blob.br().x >= cell.br().x;
        if (down || across) crossed[k] = true;
    }
    CellInk out;
    for (int k = 1; k < n; ++k) {
        const cv::Rect r = rect(cell_stats, k);
        if (r.width < kCellSide || r.height < kCellSide ||
            cell_stats.at<int>(k, cv::CC_STAT_AREA) < kCellArea)
            continue;
        ++out.cells;
        if (other[k] || crossed[k]) {
            ++out.drawing;
            continue;
        }
        if (ink[k] < kTextPixels) continue;
        ++out.text;
        if (covered(cols[k]) < kAcross * r.width) continue;
        const int lines = line_count(rows[k]);
        if (lines >= 2) ++out.columns;
        if (lines >= kParagraphLines) ++out.paragraphs;
    }
    return out;
}

// A grid: two rules or more spanning it each way, or one down it with cells on either side (a
// table of two columns open at its sides; a chart's axis runs along its network's edge).
bool is_table(const Spans& across, const Spans& down, const CellInk& c) {
    const bool grid = across.spanning >= 2 && (down.spanning >= 2 || down.inner >= 1);
    return grid && c.text >= 2 && 2 * c.text >= c.cells &&
           4 * c.drawing <= c.text && 2 * c.paragraphs < c.text;
}

bool is_frame(const Spans& across, const Spans& down, const CellInk& c) {
    if (down.rules == 0 || !across.all() || !down.all() || c.drawing > 0) return false;
    return c.cells == 0 || (c.text > 0 && c.columns == c.text);
}

// A box or a grid closed on its four sides, every rule spanning it, nothing of a drawing in
// it and text in every cell: a sidebar, a boxed list or address, a form filled in. It is read
// as ruled, as every ruling line was before networks were read, not tested as a drawing, whose
// picture would take in the text around it.
bool is_box(const Spans& across, const Spans& down, const CellInk& c) {
    return across.all() && down.all() && across.spanning >= 2 && down.spanning >= 2 &&
           c.drawing == 0 && c.text > 0 && c.text == c.cells;
}

// 0/1 of the pixels of `labels` (in a window) equal to `id`.
cv::Mat own_pixels(const cv::Mat& labels, int id) {
    cv::Mat own = labels == id;
    own /= 255;
    return own;
}

// One network as its window of the page shows it: its joined strokes and their ruling-line
// and piece pixels, the text ink around them and the ruling lines of other networks, all
// cropped to the network's bounding box.
struct Window {
    cv::Rect box;  // in the page
    cv::Mat own_joined, own, text, foreign;
};

// The network of the ruling lines `seed` (0/1 over `win`), with the pieces that touch it.
Window read_window(const cv::Mat& lines, const cv::Mat& ink, const cv::Rect& win,
                   const cv::Mat& seed) {
    cv::Mat strokes, joined, labels;
    cv::bitwise_or(lines(win), pieces(ink(win)), strokes);
    element_dilate(strokes, joined, kJoin, kJoin);
    const int n = cv::connectedComponents(joined, labels, 8, CV_32S);
    // Components holding ruling lines are networks; those holding the seed are this one.
    std::vector<std::uint8_t> ruled(n, 0), mine(n, 0);
    for (int y = 0; y < win.height; ++y) {
        const std::uint8_t* l = lines.ptr<std::uint8_t>(win.y + y) + win.x;
        const std::uint8_t* s = seed.ptr<std::uint8_t>(y);
        const int* k = labels.ptr<int>(y);
        for (int x = 0; x < win.width; ++x) {
            if (l[x]) ruled[k[x]] = 1;
            if (s[x]) mine[k[x]] = 1;
        }
    }
    ruled[0] = mine[0] = 0;
    // This network's joined strokes, and the strokes of every network, in one pass.
    cv::Mat own_joined(labels.size(), CV_8U), rule_ink(labels.size(), CV_8U);
    for (int y = 0; y < win.height; ++y) {
        const int* k = labels.ptr<int>(y);
        const std::uint8_t* s = strokes.ptr<std::uint8_t>(y);
        std::uint8_t* o = own_joined.ptr<std::uint8_t>(y);
        std::uint8_t* r = rule_ink.ptr<std::uint8_t>(y);
        for (int x = 0; x < win.width; ++x) {
            o[x] = mine[k[x]];
            r[x] = s[x] & ruled[k[x]];
        }
    }
    Window w;
    const cv::Rect box = cv::boundingRect(own_joined);
    w.box = box + win.tl();
    w.own_joined = own_joined(box).clone();
    cv::bitwise_and(w.own_joined, strokes(box), w.own);
    cv::subtract(ink(w.box), rule_ink(box), w.text);
    cv::subtract(lines(w.box), w.own, w.foreign);
    return w;
}

}  // namespace

RuleNetworks rule_networks(const cv::Mat& lines, const cv::Mat& ink) {
    RuleNetworks out;
    cv::Mat joined;
    element_dilate(lines, joined, kJoin, kJoin);
    // The outer contours of the joined lines, those inside another's holes (a table inside a
    // frame) with them: the networks' boxes, found without labelling the whole page.
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(joined, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    const cv::Rect page(0, 0, lines.cols, lines.rows);
    const int margin = kPiece + kJoin;

    struct Read {
        Window w;
        Spans across, down;
        CellInk cells;
    };
    std::vector<Read> reads;
    cv::Mat table_rules;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        if (hierarchy[c][3] >= 0) continue;  // a hole's boundary
        const cv::Rect box = cv::boundingRect(contours[c]);
        // A network no taller than a fifteenth of the mask smears into no blob tall enough
        // for a picture: it needs no reading. Most pages have no other.
        if (!taller_than_fifteenth(box.height, lines.rows)) {
            out.networks.push_back({box, NetworkKind::low, {}});
            reads.emplace_back();
            continue;
        }
        cv::Mat local;
        cv::connectedComponents(joined(box), local, 8, CV_32S);
        const cv::Point at = contours[c][0] - box.tl();
        const cv::Rect win =
            (box + cv::Point(-margin, -margin) + cv::Size(2 * margin, 2 * margin)) & page;
        cv::Mat seed = cv::Mat::zeros(win.size(), CV_8U), own;
        cv::bitwise_and(own_pixels(local, local.at<int>(at)), lines(box), own);
        own.copyTo(seed(box - win.tl()));
        reads.emplace_back();
        Read& r = reads.back();
        r.w = read_window(lines, ink, win, seed);
        NetworkKind kind = NetworkKind::drawing;
        if (cv::countNonZero(r.w.text) < kTextPixels) {
            // No cell can hold text: a lone vertical rule is a frame, anything else a drawing
            // (an empty grid, an outline, bare axes).
            if (r.w.box.width <= kThick + 2 * kJoin) kind = NetworkKind::frame;
            cv::Mat rules;
            cv::bitwise_and(r.w.own, lines(r.w.box), rules);
            out.networks.push_back({r.w.box, kind, rules});
            continue;
        }
        r.down = spans(strokes_along(r.w.own, true), true);
        r.across = spans(strokes_along(r.w.own, false), false);
        if (r.down.rules == 0) {
            kind = NetworkKind::low;
        } else {
            r.cells = read_cells(r.w.own_joined, r.w.text, r.w.foreign);
            if (is_table(r.across, r.down, r.cells)) {
                kind = NetworkKind::table;
                if (table_rules.empty()) table_rules = cv::Mat::zeros(lines.size(), CV_8U);
                cv::bitwise_or(table_rules(r.w.box), r.w.own, table_rules(r.w.box));
            }
        }
        cv::Mat rules;
        cv::bitwise_and(r.w.own, lines(r.w.box), rules);
        out.networks.push_back({r.w.box, kind, rules});
    }
    // Frames may hold tables (a text column with its table): their cells are read again
    // without the tables' rules once every table is known.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        RuleNetwork& net = out.networks[i];
        const Read& r = reads[i];
        if (net.kind != NetworkKind::drawing || !r.across.all() || !r.down.all()) continue;
        CellInk cells = r.cells;
        if (cells.drawing > 0 && !table_rules.empty()) {
            cv::Mat foreign;
            cv::subtract(r.w.foreign, table_rules(net.box), foreign);
            cells = read_cells(r.w.own_joined, r.w.text, foreign);
        }
        if (is_frame(r.across, r.down, cells))
            net.kind = NetworkKind::frame;
        else if (is_box(r.across, r.down, cells))
            net.kind = NetworkKind::low;
    }
    return out;
}

cv::Mat network_rules(const RuleNetworks& nets, const cv::Size& size, NetworkKind kind) {
    cv::Mat out = cv::Mat::zeros(size, CV_8U);
    for (const RuleNetwork& net : nets.networks)
        if (net.kind == kind && !net.rules.empty())
            cv::bitwise_or(out(net.box), net.rules, out(net.box));
    return out;
}

}  // namespace tessarik
