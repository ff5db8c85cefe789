#pragma once
// One policy for every hook the engine and the netcode call on a behaviour (lifecycle, delayed
// calls, routines, network hooks, RPC handlers): an exception is caught and logged as an error
// naming the hook, the game object and the behaviour type, and the frame goes on.
#include <exception>
#include <string>
#include <string_view>

namespace hw {

class Behaviour;

// "Ball (Ball)": the game object's name and the behaviour's type.
std::string DescribeBehaviour(const Behaviour& b);
void ReportHookFailure(const Behaviour& b, std::string_view hook, std::string_view what);

// Runs `fn` as hook `hook` of `b`; false when it threw.
template <class Fn>
bool GuardHook(const Behaviour& b, std::string_view hook, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        ReportHookFailure(b, hook, e.what());
    } catch (...) {
        ReportHookFailure(b, hook, "an exception that is not a std::exception");
    }
    return false;
}

}  // namespace hw
