/*
 * Reads one profile value by key and turns a missing, mistyped or out-of-range entry into the
 * caller's fallback. Each reader first asks HasKey, then fetches with a marker as the store's
 * default, then compares the result with that marker. The store is const here, so a bad entry
 * stays as it is and warns again at the next read.
 */
#include "common/StoredValue.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "platform/store/Store.h"

namespace hw {

namespace {
// The store hands back the caller's default for a value of another type; these never occur as
// real values of the profile, so getting one back means the stored type was wrong.
constexpr int kIntMarker = std::numeric_limits<int>::min();
constexpr std::string_view kStringMarker = "\x1f<not a string>\x1f";

void WarnType(Log& log, std::string_view key, std::string_view type) {
    log.Warning(fmt::format("stored \"{}\" is not {}; using its default", key, type));
}
}  // namespace

int ReadStoredInt(const Store& store, Log& log, std::string_view key, int fallback, int lo, int hi) {
    if (!store.HasKey(key)) return fallback;
    // INT_MIN itself therefore counts as a wrong type, even when lo would admit it.
    const int v = store.GetInt(key, kIntMarker);
    if (v == kIntMarker) {
        WarnType(log, key, "a whole number");
        return fallback;
    }
    // Both bounds are allowed values; the fallback is returned without being held to them.
    if (v < lo || v > hi) {
        log.Warning(fmt::format("stored \"{}\" = {} is outside {}..{}; using its default", key, v, lo, hi));
        return fallback;
    }
    return v;
}

float ReadStoredFloat(const Store& store, Log& log, std::string_view key, float fallback, float lo, float hi) {
    if (!store.HasKey(key)) return fallback;
    // NaN equals nothing, itself included, so the marker is tested with isnan rather than ==.
    const float v = store.GetFloat(key, std::numeric_limits<float>::quiet_NaN());
    if (std::isnan(v)) {
        WarnType(log, key, "a number");
        return fallback;
    }
    if (!(v >= lo && v <= hi)) {
        log.Warning(fmt::format("stored \"{}\" = {} is outside {}..{}; using its default", key, v, lo, hi));
        return fallback;
    }
    return v;
}

std::string ReadStoredString(const Store& store, Log& log, std::string_view key, std::string_view fallback) {
    if (!store.HasKey(key)) return std::string(fallback);
    std::string v = store.GetString(key, kStringMarker);
    if (v == kStringMarker) {
        WarnType(log, key, "text");
        return std::string(fallback);
    }
    return v;
}

}  // namespace hw
