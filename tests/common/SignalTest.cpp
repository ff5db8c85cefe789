// The match's announcements: a listener that is gone is never called, whatever goes away while a
// signal fires.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Signal.h"

namespace hw {
namespace {

// The callback captures the name by value and the list by reference, so it never touches the
// Listener itself, but the list must outlive the connection.
struct Listener {
    Listener(Signal<int>& s, std::vector<std::string>& heard, std::string name) {
        link = s.Connect([&heard, name](int v) { heard.push_back(name + std::to_string(v)); });
    }
    Connection link;
};

TEST(Signal, AListenerDestroyedBeforeTheEmissionIsNotCalledAndTheRestKeepTheirOrder) {
    Signal<int> s;
    std::vector<std::string> heard;
    auto a = std::make_unique<Listener>(s, heard, "a");
    auto b = std::make_unique<Listener>(s, heard, "b");
    Listener c(s, heard, "c");
    b.reset();
    s.Emit(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c1"}));
    EXPECT_EQ(s.listenerCount(), 2u);
    // The callback stays connected through the moved link, so destroying its Listener next still
    // leaves "a2" to be heard.
    Connection moved = std::move(a->link);  // the connection, not the object, holds the link
    a.reset();
    s.Emit(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c1", "a2", "c2"}));
}

TEST(Signal, ListenersRemovedWhileItFiresAreSkippedAndOnesAddedHearTheNextOne) {
    Signal<int> s;
    std::vector<std::string> heard;
    // Both start empty so the first callback can capture them by reference before either listener
    // exists.
    std::optional<Listener> later;
    std::optional<Listener> victim;
    Connection first = s.Connect([&](int v) {
        heard.push_back("first" + std::to_string(v));
        victim.reset();  // a listener that destroys another mid-emission
        // Filled only once: added during Emit(1), it is first heard in Emit(2), as "later2".
        if (!later) later.emplace(s, heard, "later");
    });
    // Connected after the first callback, so it is still waiting its turn when that callback
    // destroys it; "victim1" is never recorded.
    victim.emplace(s, heard, "victim");
    s.Emit(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first1"}));
    s.Emit(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first1", "first2", "later2"}));
}

TEST(Signal, AConnectionOutlivingItsSignalDisconnectsQuietly) {
    Connection link;
    {
        // The inner scope destroys the signal first, leaving the link to disconnect from nothing.
        Signal<> s;
        link = s.Connect([] {});
        EXPECT_TRUE(link.connected());
    }
    link.Disconnect();
    EXPECT_FALSE(link.connected());
}

TEST(Signal, AListenerThatDestroysTheSignalsOwnerEndsTheEmissionSafely) {
    auto owner = std::make_unique<Signal<>>();
    int calls = 0;
    Connection a = owner->Connect([&] {
        ++calls;
        owner.reset();
    });
    // Its connection is still alive when the signal goes, unlike the victim's above, so it is
    // called and brings the count to 2.
    Connection b = owner->Connect([&] { ++calls; });
    owner->Emit();
    EXPECT_EQ(calls, 2) << "the emission in progress finishes on its own copy";
    EXPECT_EQ(owner, nullptr);
}

}  // namespace
}  // namespace hw
