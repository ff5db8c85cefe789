#pragma once
// Reading the published sheet: comma-separated text whose tenth row holds the current version and
// whose rows of three or more cells are reward codes (code, expired flag, coins). Pure text work;
// the menu (UIGameMenu) fetches the sheet and pays the codes.
//
// Rows are separated by a line feed, so a sheet ending in one has a last, empty row. Cells are
// separated by commas; a cell that starts with a double quote runs to its closing quote, commas
// included, with "" standing for one quote (how spreadsheets publish a cell holding a comma). A
// quote that is never closed runs to the end of its row.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hw::sheet {

// Row 10, counting from 1, carries the version.
inline constexpr std::size_t kVersionRow = 10;

std::vector<std::string_view> Rows(std::string_view text);
// The row's cells, unquoted and not yet trimmed. An empty row is one empty cell.
std::vector<std::string> Cells(std::string_view row);
// Without surrounding spaces, tabs, carriage returns and other white space.
std::string Trim(std::string_view cell);
// A whole number in decimal with an optional leading '-', nothing else, in the int range.
std::optional<int> WholeNumber(std::string_view text);
// Why a body cannot be a published sheet (NUL bytes or text that is not UTF-8), or nothing.
std::optional<std::string> NotText(std::string_view body);

// A code row as the redeem walk reads it.
struct CodeRow {
    std::string code;     // cell 1, trimmed
    std::string expired;  // cell 2, trimmed: exactly "Yes" means no longer active
    int coins = 0;        // cell 3
};
// The first code row listing exactly `code` (compared untrimmed, case-sensitive). `seen` is
// called with the trimmed first cell of every candidate row walked, the match included.
template <typename Seen>
std::optional<CodeRow> FindCode(std::string_view text, std::string_view code, Seen&& seen);

// ----------------------------------------------------------------------------------------------
template <typename Seen>
std::optional<CodeRow> FindCode(std::string_view text, std::string_view code, Seen&& seen) {
    for (std::string_view row : Rows(text)) {
        const std::vector<std::string> cells = Cells(row);
        if (cells.size() < 3) continue;
        CodeRow r{Trim(cells[0]), Trim(cells[1]), 0};
        seen(r.code);
        const std::optional<int> coins = WholeNumber(Trim(cells[2]));
        if (!coins || r.code != code) continue;
        r.coins = *coins;
        return r;
    }
    return std::nullopt;
}

}  // namespace hw::sheet
