#pragma once
// Command-line values of the benchmark programs.
#include <cstdlib>

namespace hw::bench {

// A whole decimal number within [lo, hi]; false (and `out` untouched) otherwise.
inline bool ParseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace hw::bench
