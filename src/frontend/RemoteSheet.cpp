/*
 * Splits comma-separated text into rows and cells, then cleans or converts what a cell holds. Rows
 * cuts the text into views, Cells turns one row into owned strings, and Trim and WholeNumber each
 * work on a single cell. NotText looks at the raw bytes of a whole body instead. Nothing is kept
 * between calls.
 */
#include "frontend/RemoteSheet.h"

#include <charconv>
#include <cstdint>

namespace hw::sheet {

// The views point into `text`, so its storage must outlive them. For "a\nb" the first row is taken
// from 0 to 1, then start is 2 and the remainder "b" is the last row.
std::vector<std::string_view> Rows(std::string_view text) {
    std::vector<std::string_view> rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            rows.push_back(text.substr(start));
            return rows;
        }
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> Cells(std::string_view row) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    bool atCellStart = true;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < row.size() && row[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                // Characters after the closing quote still join the cell until the next comma, so
                // "a"b gives ab.
                quoted = false;
            }
            continue;
        }
        if (c == ',') {
            cells.push_back(std::move(cell));
            // A moved-from string has unspecified content, so it is emptied before the next cell.
            cell.clear();
            atCellStart = true;
            continue;
        }
        // Spaces before the opening quote are what a trim removes anyway.
        if (c == '"' && atCellStart) {
            cell.clear();
            quoted = true;
            atCellStart = false;
            continue;
        }
        if (c != ' ' && c != '\t') atCellStart = false;
        cell += c;
    }
    cells.push_back(std::move(cell));
    return cells;
}

std::string Trim(std::string_view cell) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    std::size_t b = 0;
    std::size_t e = cell.size();
    while (b < e && space(cell[b])) ++b;
    while (e > b && space(cell[e - 1])) --e;
    return std::string(cell.substr(b, e - b));
}

// from_chars stops at the first foreign character, so "12a" fails on ptr and an out-of-range
// number fails on ec.
std::optional<int> WholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

std::optional<std::string> NotText(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size()) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == 0) return "it holds NUL bytes (byte " + std::to_string(i) + ")";
        // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A stray
        // continuation byte gives 0 and is refused.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= body.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(body[i + k]) >> 6) == 0x2;
        // Overlong forms and values past U+10FFFF are not UTF-8 either.
        if (ok && len == 2) ok = c >= 0xC2;
        if (ok && len == 3 && c == 0xE0) ok = static_cast<unsigned char>(body[i + 1]) >= 0xA0;
        if (ok && len == 4)
            ok = c <= 0xF4 && !(c == 0xF0 && static_cast<unsigned char>(body[i + 1]) < 0x90) &&
                 !(c == 0xF4 && static_cast<unsigned char>(body[i + 1]) >= 0x90);
        if (!ok) return "it is not UTF-8 text (byte " + std::to_string(i) + ")";
        i += len;
    }
    return std::nullopt;
}

}  // namespace hw::sheet
