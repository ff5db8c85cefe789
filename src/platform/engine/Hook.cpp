/*
 * Words the error line for a hook that threw. GuardHook's catch branches call ReportHookFailure,
 * which logs through the behaviour's own world, so the behaviour must already be attached to a
 * game object.
 */
#include "platform/engine/Hook.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace hw {

namespace {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, hence std::free as the deleter; if it fails, the raw
    // name is used.
    std::unique_ptr<char, void (*)(void*)> full(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string name = status == 0 && full ? full.get() : type.name();
    // "hw::(anonymous namespace)::Ball" becomes "hw::Ball" and then "Ball".
    for (std::string_view noise : {"(anonymous namespace)::", "hw::"})
        for (auto at = name.find(noise); at != std::string::npos; at = name.find(noise)) name.erase(at, noise.size());
    return name;
}

}  // namespace

std::string DescribeBehaviour(const Behaviour& b) {
    return fmt::format("{} ({})", b.name(), TypeName(typeid(b)));
}

void ReportHookFailure(const Behaviour& b, std::string_view hook, std::string_view what) {
    b.log().Error(fmt::format("{} of {} threw: {}; the frame goes on", hook, DescribeBehaviour(b), what));
}

}  // namespace hw
