/*
 * Drives small worlds frame by frame and checks which behaviour hooks run, in what order and when
 * objects really go away. Most tests let a Recorder write its hooks into a journal, clear that
 * journal before a step and compare it afterwards, so each expectation covers just that step.
 * Others count calls or ask the world for objects, components and systems. Destroy only marks its
 * target, which is why a Frame call stands between a destruction and the checks that the target is
 * gone. The journal must be declared before the world, since Recorder writes to it through a
 * reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace hw {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Writes every hook it receives, tagged with its name, into a shared journal.
class Recorder : public Behaviour {
public:
    // Keeps a reference to the caller's journal and its own copy of the tag, so several recorders
    // can write into one journal and their interleaving shows the order across objects.
    Recorder(std::vector<std::string>& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        // The callback runs after "Update" is noted, so anything it creates appears in the journal
        // behind this entry. An empty callback is skipped.
        if (onUpdate) onUpdate();
    }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    std::function<void()> onUpdate;
    int setting = 0;
    int settingSeenInAwake = -1;

private:
    void Note(const char* hook) {
        // Captures the field's value at the moment Awake runs. The result stays -1 if Awake never
        // came, which tells that case apart from an Awake that saw the default 0.
        if (std::string(hook) == "Awake") settingSeenInAwake = setting;
        journal_.push_back(tag_ + "." + hook);
    }
    std::vector<std::string>& journal_;
    std::string tag_;
};

TEST(Lifecycle, HooksRunInFrameOrderAndDestructionWaitsForTheFrameEnd) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    GameObject* go = world.CreateObject("a");
    go->AddComponent<Recorder>(j, "a");
    // On an active object outside a template build, AddComponent delivers Awake and OnEnable
    // before it returns. Start waits for the next frame.
    EXPECT_EQ(j, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));

    j.clear();
    world.Frame(kFrame);
    // FixedUpdate appears exactly once because the frame is as long as one fixed step. It comes
    // between Update and LateUpdate.
    EXPECT_EQ(j, (std::vector<std::string>{"a.Start", "a.Update", "a.FixedUpdate", "a.LateUpdate"}));

    j.clear();
    Ref<GameObject> ref(go);
    // The object is marked before the frame begins, so the journal of that frame holds only the
    // two farewell hooks, and the reference still reads as set until then.
    world.Destroy(go);
    EXPECT_TRUE(ref) << "destruction is deferred to the end of the frame";
    world.Frame(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(j, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}))
        << "a destroyed object gets no more updates, even in the frame of its destruction";
}

// Counts the one frame hook it overrides; `picture` makes it a picture-only behaviour.
template <int Hook>
class OneHook : public Behaviour {
public:
    // PictureOnly is called from the constructor, so the choice is made before the component
    // receives its first hook.
    explicit OneHook(bool picture = false) {
        if (picture) PictureOnly();
    }
    void Update() override {
        // All three hooks are overridden here, but the two not selected pass on to the base
        // versions, so the class acts as if it had kept their defaults. Hook 0 counts Update, 1
        // FixedUpdate and 2 LateUpdate.
        if (Hook == 0) ++runs; else Behaviour::Update();
    }
    void FixedUpdate() override {
        if (Hook == 1) ++runs; else Behaviour::FixedUpdate();
    }
    void LateUpdate() override {
        if (Hook == 2) ++runs; else Behaviour::LateUpdate();
    }
    int runs = 0;
};

// A behaviour that keeps some hooks' defaults still gets the hook it overrides every frame, in
// scene order with the others; a picture-only one sits out while nothing draws the world.
TEST(Lifecycle, EachHookRunsWhereOverriddenAndPictureOnlyBehavioursWaitForADrawnWorld) {
    std::vector<std::string> j;
    World world;
    GameObject* go = world.CreateObject("a");
    auto* late = go->AddComponent<OneHook<2>>();
    auto* fixed = go->AddComponent<OneHook<1>>();
    auto* update = go->AddComponent<OneHook<0>>();
    go->AddComponent<Recorder>(j, "r");
    auto* picture = go->AddComponent<OneHook<2>>(true);
    // Three drawn frames bring every counter to 3. Two undrawn ones then take the ordinary
    // behaviours to 5 while the picture stays at 3, and one more drawn frame gives 6 and 4: the
    // missed picture frames are not made up.
    for (int i = 0; i < 3; ++i) world.Frame(kFrame);
    EXPECT_EQ(late->runs, 3);
    EXPECT_EQ(fixed->runs, 3);
    EXPECT_EQ(update->runs, 3);
    EXPECT_EQ(picture->runs, 3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.LateUpdate"), 3);

    world.screen().drawn = false;
    for (int i = 0; i < 2; ++i) world.Frame(kFrame);
    EXPECT_EQ(picture->runs, 3) << "nothing draws: the picture's work waits";
    EXPECT_EQ(late->runs, 5);
    EXPECT_EQ(update->runs, 5);

    world.screen().drawn = true;
    world.Frame(kFrame);
    EXPECT_EQ(picture->runs, 4);
    EXPECT_EQ(late->runs, 6);
}

TEST(Lifecycle, ObjectCreatedDuringUpdateStartsNextPhaseAndUpdatesNextFrame) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    auto* spawner = world.CreateObject("spawner")->AddComponent<Recorder>(j, "s");
    bool spawned = false;
    // The flag limits the spawner to one child. Without it every later Update would add another
    // and the second frame's journal would not match.
    spawner->onUpdate = [&] {
        if (spawned) return;
        spawned = true;
        world.CreateObject("child")->AddComponent<Recorder>(j, "c");
    };
    world.Frame(kFrame);
    // The child wakes inside the spawner's Update and gets Start before the fixed phase, so it
    // joins FixedUpdate and LateUpdate in the same frame. There is no "c.Update" here, because the
    // update pass does not take in an object made during it.
    const std::vector<std::string> first{"s.Awake",       "s.OnEnable",   "s.Start",     "s.Update",
                                         "c.Awake",       "c.OnEnable",   "c.Start",     "s.FixedUpdate",
                                         "c.FixedUpdate", "s.LateUpdate", "c.LateUpdate"};
    EXPECT_EQ(j, first);
    j.clear();
    world.Frame(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"s.Update", "c.Update", "s.FixedUpdate", "c.FixedUpdate",
                                           "s.LateUpdate", "c.LateUpdate"}));
}

TEST(Lifecycle, AwakeOfABuildSeesFieldsSetAfterAddComponent) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    // While a template is being built, Awake is held back until the builder has returned. The
    // builder can therefore set fields after AddComponent: Awake sees 7 here, where an immediate
    // Awake would have seen 0.
    world.RegisterTemplate("thing", [&](World& w) {
        GameObject* root = w.CreateObject("thing");
        auto* r = root->AddComponent<Recorder>(j, "t");
        r->setting = 7;
        return root;
    });
    GameObject* t = world.Instantiate("thing", Vec3(1, 2, 3));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetComponent<Recorder>()->settingSeenInAwake, 7);
    EXPECT_EQ(t->transform().position(), Vec3(1, 2, 3));
    // An unknown name gives a null pointer and a log line, so callers have to check the result.
    EXPECT_EQ(world.Instantiate("missing"), nullptr);
    EXPECT_TRUE(world.log().Contains("no template named missing"));
}

TEST(Lifecycle, ActivationDeliversEnableDisableAndAwakeOnFirstActivation) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    GameObject* parent = world.CreateObject("p");
    GameObject* child = world.CreateObject("c", parent);
    // The parent is switched off before the component is added, since adding it under an active
    // parent would deliver Awake at once and leave nothing to defer.
    parent->SetActive(false);
    child->AddComponent<Recorder>(j, "c");
    EXPECT_TRUE(j.empty()) << "no Awake while the hierarchy is inactive";
    world.Frame(kFrame);
    EXPECT_TRUE(j.empty());
    parent->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    j.clear();
    parent->SetActive(false);
    EXPECT_EQ(j, (std::vector<std::string>{"c.OnDisable"}));
    j.clear();
    world.Frame(kFrame);
    EXPECT_TRUE(j.empty()) << "inactive objects neither start nor update";
    // This is the second activation, so Awake is not repeated and only OnEnable comes. Start shows
    // up now because no frame has yet run while the child was active.
    parent->SetActive(true);
    world.Frame(kFrame);
    EXPECT_EQ(
        j, (std::vector<std::string>{"c.OnEnable", "c.Start", "c.Update", "c.FixedUpdate", "c.LateUpdate"}));
}

// Whether an object is active in its hierarchy is kept as objects are switched and moved: it must
// always match its own flag and every parent's, also as the hooks of the change read it.
TEST(Lifecycle, ActiveInHierarchyFollowsSwitchesAndNewParents) {
    std::vector<std::string> j;
    World world;
    GameObject* a = world.CreateObject("a");
    GameObject* b = world.CreateObject("b", a);
    GameObject* c = world.CreateObject("c", b);
    GameObject* d = world.CreateObject("d");
    c->AddComponent<Recorder>(j, "c");
    const std::vector<GameObject*> all{a, b, c, d};
    // Works the answer out again from each object's own flag up to the root, without using the
    // kept value, so it can serve as the reference for activeInHierarchy.
    auto walked = [](const GameObject* o) {
        for (const Transform* t = &o->transform(); t; t = t->parent())
            if (!t->gameObject().activeSelf()) return false;
        return true;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        // A null entry means the change must be silent for c, either because its state in the
        // hierarchy stays the same or because it is already inactive for another reason.
        const char* hook;  // what c hears, if anything
    };
    // The cases build on each other, so their order matters. For example, c stays inactive when a
    // comes back on because b is still off, and it hears OnEnable only once b is on too. Later b
    // moves beneath c, which reverses their original order and makes b follow c's switch.
    const std::vector<Case> cases = {
        {"the root off", [&] { a->SetActive(false); }, "c.OnDisable"},
        {"the middle off under an inactive root", [&] { b->SetActive(false); }, nullptr},
        {"the root on, the middle still off", [&] { a->SetActive(true); }, nullptr},
        {"the middle on", [&] { b->SetActive(true); }, "c.OnEnable"},
        {"the other off", [&] { d->SetActive(false); }, nullptr},
        {"the middle moved under the inactive other", [&] { b->transform().SetParent(&d->transform()); }, "c.OnDisable"},
        {"the leaf moved out to the root", [&] { c->transform().SetParent(&a->transform()); }, "c.OnEnable"},
        {"the middle moved back under the leaf", [&] { b->transform().SetParent(&c->transform()); }, nullptr},
        {"the leaf off, its child follows", [&] { c->SetActive(false); }, "c.OnDisable"},
        {"the leaf made a root", [&] { c->transform().SetParent(nullptr); }, nullptr},
        {"the leaf on", [&] { c->SetActive(true); }, "c.OnEnable"},
    };
    for (const Case& k : cases) {
        j.clear();
        k.change();
        // All four objects are checked after each change, not just the recorder, so a stale value
        // on an object that hears no hook is found as well.
        for (GameObject* o : all) EXPECT_EQ(o->activeInHierarchy(), walked(o)) << k.what << ": " << o->name();
        if (k.hook) {
            EXPECT_EQ(j, std::vector<std::string>{k.hook}) << k.what;
        } else {
            EXPECT_TRUE(j.empty()) << k.what;
        }
    }
}

// Time left over from one frame carries into the next. The 0.05 s frame uses up its three steps,
// then the 5 ms frames add up to 5, 10, 15 and 20 ms. Only the fourth passes 16.7 ms and runs a
// step.
TEST(Lifecycle, FixedStepsFollowTheAccumulator) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    world.CreateObject("a")->AddComponent<Recorder>(j, "a");
    auto fixedCount = [&] { return std::count(j.begin(), j.end(), "a.FixedUpdate"); };
    struct Case {
        float dt;
        long steps;
    };
    // 0.05 s holds three 1/60 s steps; 5 ms holds none until enough has accumulated.
    for (Case c : {Case{0.05f, 3}, Case{0.005f, 0}, Case{0.005f, 0}, Case{0.005f, 0}, Case{0.005f, 1}}) {
        j.clear();
        world.Frame(c.dt);
        EXPECT_EQ(fixedCount(), c.steps) << "dt " << c.dt;
    }
    j.clear();
    // Ten seconds would hold 600 fixed steps. The 20 that run amount to about a third of a second,
    // so one long stall cannot trigger a flood of catch-up steps.
    world.Frame(10.f);  // a stall is cut to the maximum frame time
    EXPECT_EQ(fixedCount(), 20);
}

TEST(Lifecycle, DeltaTimeReadsTheFixedStepInsideFixedUpdate) {
    World world;
    struct Probe : Behaviour {
        float inUpdate = 0, inFixed = 0;
        void Update() override { inUpdate = time().deltaTime; }
        void FixedUpdate() override { inFixed = time().deltaTime; }
    };
    auto* p = world.CreateObject("p")->AddComponent<Probe>();
    // A frame of three fixed steps is used so that the two readings differ. At 1/60 s both would
    // be equal and the test would prove nothing.
    world.Frame(0.05f);
    EXPECT_FLOAT_EQ(p->inUpdate, 0.05f);
    EXPECT_FLOAT_EQ(p->inFixed, 1.f / 60.f);
}

TEST(Lifecycle, ReloadKeepsSurvivorsAndRebuildsTheScene) {
    World world;
    int builds = 0;
    world.SetSceneBuilder([&](World& w) {
        ++builds;
        w.CreateObject("court");
    });
    // The first build comes from this load and the second from the reload, which gives the two
    // builds counted below.
    world.LoadScene();
    GameObject* ads = world.CreateObject("ads");
    world.CreateObject("ad child", ads);
    // Only the root is marked, and its child must survive with it.
    world.DontDestroyOnLoad(ads);
    // The rebuilt scene has an object of the same name, so a lookup by name could not tell old
    // from new. The reference follows the original object and must read empty afterwards.
    Ref<GameObject> oldCourt(world.Find("court"));
    world.ReloadScene();
    world.Frame(kFrame);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(oldCourt);
    EXPECT_NE(world.Find("court"), nullptr);
    EXPECT_NE(world.Find("ads"), nullptr);
    EXPECT_NE(world.Find("ad child"), nullptr);
    // The three are the rebuilt court, "ads" and its child. A fourth would mean the old court was
    // still there or had been built twice.
    EXPECT_EQ(world.ObjectCount(), 3u);
}

TEST(Lifecycle, LookupsByTypeSkipInactiveUnlessAsked) {
    World world;
    struct A : Behaviour {};
    // B derives from A, so a lookup for A has to match both. That is why the full list has two
    // entries and the active one has a single entry.
    struct B : A {};
    world.CreateObject("1")->AddComponent<A>();
    GameObject* hidden = world.CreateObject("2");
    hidden->AddComponent<B>();
    hidden->SetActive(false);
    EXPECT_EQ(world.FindObjectsOfType<A>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<A>(true).size(), 2u);
    EXPECT_EQ(world.FindObjectOfType<B>(), nullptr);
    EXPECT_NE(world.FindObjectOfType<B>(true), nullptr);
    GameObject* child = world.CreateObject("3", hidden);
    // The walk up to the parent finds the component although the parent is inactive, unlike the
    // world-wide lookups without the flag.
    EXPECT_EQ(child->GetComponentInParent<B>(), hidden->GetComponent<B>());
}

// Look-ups answer from a list kept per type: it must follow every component and object that comes
// or goes between two look-ups, and keep scene order.
TEST(Lifecycle, LookupsByTypeFollowTheSceneAsItChanges) {
    World world;
    struct A : Behaviour {};
    struct B : A {};
    struct Other : Behaviour {};
    // Joins the owners' names in the order the lookup returns them, so one string shows both
    // membership and scene order. Inactive objects are included.
    auto names = [&world] {
        std::string out;
        for (A* a : world.FindObjectsOfType<A>(true)) out += a->gameObject().name();
        return out;
    };
    GameObject* first = world.CreateObject("1");
    first->AddComponent<Other>();
    // The miss is deliberate: an empty answer kept for this type must not hide the component added
    // on the next line.
    EXPECT_EQ(world.FindObjectOfType<A>(), nullptr);
    A* firstA = first->AddComponent<A>();
    EXPECT_EQ(world.FindObjectOfType<A>(), firstA) << "a component added after a miss";
    GameObject* second = world.CreateObject("2");
    second->AddComponent<B>();
    GameObject* third = world.CreateObject("3");
    third->AddComponent<A>();
    EXPECT_EQ(names(), "123");

    // The single-result lookup skips a component as soon as it is marked for destruction, although
    // the component exists until the frame ends.
    world.Destroy(firstA);
    EXPECT_EQ(world.FindObjectOfType<A>(), second->GetComponent<A>()) << "pending destruction";
    world.Destroy(second);
    EXPECT_EQ(world.FindObjectOfType<A>(), third->GetComponent<A>());
    // The two kinds of destruction differ here. Object 2 was destroyed as a whole and drops out of
    // the list at once, while object 1 lost only its component, which stays listed until the frame
    // ends.
    EXPECT_EQ(names(), "13") << "the object's own components still list until it goes";
    world.Frame(kFrame);
    EXPECT_EQ(names(), "3");
    EXPECT_EQ(world.FindObjectOfType<B>(true), nullptr);
    // This component is the newest one but belongs to the first object. "13" therefore shows that
    // the list follows scene order and not the order of adding.
    first->AddComponent<B>();
    EXPECT_EQ(names(), "13");
    third->SetActive(false);
    EXPECT_EQ(world.FindObjectsOfType<A>().size(), 1u);
    EXPECT_NE(world.FindObjectOfType<Other>(), nullptr);
}

TEST(Lifecycle, SystemsAreFoundOnceAdded) {
    World world;
    struct Input : WorldSystem {};
    struct Audio : WorldSystem {};
    // Asking before the system exists checks that a failed lookup is not remembered. Asking for
    // the base type further down matches any system and returns the one added first.
    EXPECT_EQ(world.GetSystem<Audio>(), nullptr);
    Input& input = world.AddSystem(std::make_unique<Input>());
    EXPECT_EQ(world.GetSystem<Input>(), &input);
    EXPECT_EQ(world.GetSystem<Audio>(), nullptr);
    Audio& audio = world.AddSystem(std::make_unique<Audio>());
    EXPECT_EQ(world.GetSystem<Audio>(), &audio) << "added after a miss";
    EXPECT_EQ(world.GetSystem<WorldSystem>(), &input) << "the first that fits";
}

TEST(Lifecycle, OnDestroyMayDestroyMoreAndComponentsCanGoAlone) {
    World world;
    GameObject* other = world.CreateObject("other");
    struct Chain : Behaviour {
        GameObject* next = nullptr;
        // Runs while the frame's destructions are being carried out. The object it adds must go in
        // the same pass, since a single Frame is expected to leave the world empty.
        void OnDestroy() override { world().Destroy(next); }
    };
    GameObject* first = world.CreateObject("first");
    first->AddComponent<Chain>()->next = other;
    struct Extra : Behaviour {};
    auto* extra = other->AddComponent<Extra>();
    Ref<Extra> extraRef(extra);
    // Destroying a component leaves its object alive, so "other" is still there to be destroyed
    // through the chain afterwards.
    world.Destroy(extra);
    world.Frame(kFrame);
    EXPECT_FALSE(extraRef);
    EXPECT_NE(world.Find("other"), nullptr);
    world.Destroy(first);
    world.Frame(kFrame);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(Lifecycle, TwoWorldsShareNothing) {
    World a(WorldConfig{"a", 42});
    World b(WorldConfig{"b", 42});
    struct Singleton : Behaviour {};
    auto* sa = a.CreateObject("s")->AddComponent<Singleton>();
    a.SetInstance(sa);
    EXPECT_EQ(a.Instance<Singleton>(), sa);
    EXPECT_EQ(b.Instance<Singleton>(), nullptr);
    a.log().Info("only in a");
    EXPECT_FALSE(b.log().Contains("only in a"));
    EXPECT_EQ(a.random().NextU32(), b.random().NextU32()) << "same seed, same draws";
    // Moves world a one draw ahead, so the next line compares a's third number with b's second.
    a.random().NextU32();
    EXPECT_NE(a.random().NextU32(), b.random().NextU32()) << "draws in one world do not advance the other";
    a.Destroy(&sa->gameObject());
    a.Frame(kFrame);
    EXPECT_EQ(a.Instance<Singleton>(), nullptr) << "a destroyed singleton reads as empty";
}

}  // namespace
}  // namespace hw

namespace hw {
namespace {

TEST(Lifecycle, ASystemAddedFromAHookJoinsTheLoop) {
    World world;
    struct Late : WorldSystem {
        int frames = 0;
        void OnFrameEnd(float) override { ++frames; }
    };
    struct Installer : WorldSystem {
        World* w = nullptr;
        void OnInput() override {
            // Adds a system while the world is going through its systems for OnInput, so the loop
            // must cope with the collection growing under it. The lookup keeps it to one Late
            // however many frames run.
            if (!w->GetSystem<Late>()) w->AddSystem(std::make_unique<Late>());
        }
    };
    world.AddSystem(std::make_unique<Installer>()).w = &world;
    for (int i = 0; i < 3; ++i) world.Frame(1.f / 60.f);  // would read a moved vector without the fix
    ASSERT_NE(world.GetSystem<Late>(), nullptr);
    // Three frames give three calls, so the system added during the first frame's input phase
    // already gets that frame's OnFrameEnd.
    EXPECT_EQ(world.GetSystem<Late>()->frames, 3);
}

}  // namespace
}  // namespace hw
