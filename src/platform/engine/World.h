#pragma once
// One client's world: its scene, clocks, scheduler, random numbers, log and systems.
// Nothing in the engine is process-wide, so one process can run several clients side by side.
//
// Sections: clocks and screen - systems - objects and look-ups - templates and the scene -
// the frame loop.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Time.h"

namespace hw {

// What the window or headless host tells the game about its screen.
struct Screen {
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool cursorLocked = false;
    int targetFrameRate = -1;
    // False where nothing shows this world (a headless run, a benchmark): work done only for the
    // picture (fades, HUD widgets, markers) may be skipped. Whatever the game reads stays.
    bool drawn = true;
};

// Outside-world services the host supplies (window build: browser, clipboard, quit).
struct Application {
    std::function<void(const std::string&)> openURL;
    std::function<void(const std::string&)> setClipboard;
    std::function<void()> quit;
    std::vector<std::string> openedURLs;  // every URL asked for, in order (read by tests)
    std::string clipboard;                // the last text copied (read by tests)
    bool quitRequested = false;
    void OpenURL(const std::string& url);
    void SetClipboardText(const std::string& text);
    void Quit();
};

// A platform module that runs in the frame loop (input, physics, network, audio, rendering).
// Hooks run in the order the systems were added.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnInput() {}                    // step 1: sample devices
    virtual void OnPhysicsStep(float /*dt*/) {}  // step 3: after FixedUpdate of behaviours
    virtual void OnNetwork(float /*dt*/) {}      // step 4: receive, ticks, send
    virtual void OnRender() {}                   // step 6: render-frame work after the simulation
    virtual void OnFrameEnd(float /*dt*/) {}     // after destruction: audio, bookkeeping
    virtual void OnSceneUnload() {}              // before a reload destroys the scene
};

struct WorldConfig {
    std::string name = "world";
    std::uint64_t seed = 1;
    LogLevel echoLevel = LogLevel::Warning;
};

using Template = std::function<GameObject*(World&)>;

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const std::string& name() const { return config_.name; }
    const Time& time() const { return time_; }
    Time& mutableTime() { return time_; }
    Screen& screen() { return screen_; }
    Application& application() { return app_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Scheduler& scheduler() { return scheduler_; }

    // --- systems ---------------------------------------------------------------------------
    template <class T>
    T& AddSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        TypeCache* cache = CacheFor<T>();
        if (cache && cache->version == systems_.size() + 1) return static_cast<T*>(cache->system);
        T* found = nullptr;
        for (const auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        // Systems are only ever added: the answer holds until the next one joins.
        if (cache) cache->system = found, cache->version = systems_.size() + 1;
        return found;
    }

    // Class-wide singletons of the game (GameManager.Instance, ...) live here, per world.
    template <class T>
    void SetInstance(T* instance) {
        instances_[std::type_index(typeid(T))] = Ref<Object>(instance);
    }
    template <class T>
    T* Instance() const {
        auto it = instances_.find(std::type_index(typeid(T)));
        return it == instances_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // --- objects ---------------------------------------------------------------------------
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Destruction is deferred to the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    // Groups creation so that Awake runs once every component and field of the group is set.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    // Both answer from a per-type list of matching components in scene order, rebuilt after any
    // component or object comes or goes, so a look-up every tick costs no scan of the scene.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const TypeEntry& e : ComponentsOf<T>()) {
            const GameObject& o = e.component->gameObject();
            if (o.destroyPending_ || e.component->destroyPending_) continue;
            if (!includeInactive && !o.activeInHierarchy()) continue;
            return static_cast<T*>(e.typed);
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const TypeEntry& e : ComponentsOf<T>()) {
            const GameObject& o = e.component->gameObject();
            if (o.destroyPending_ || (!includeInactive && !o.activeInHierarchy())) continue;
            out.push_back(static_cast<T*>(e.typed));
        }
        return out;
    }
    // First active object with this name, in scene order.
    GameObject* Find(std::string_view name) const;
    std::size_t ObjectCount() const { return objects_.size(); }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // --- templates and the scene --------------------------------------------------------------
    void RegisterTemplate(std::string name, Template build);
    bool HasTemplate(std::string_view name) const;
    GameObject* Instantiate(std::string_view templateName, Vec3 position = Vec3(0),
                            Quat rotation = Quat(1, 0, 0, 0));
    void SetSceneBuilder(std::function<void(World&)> builder) { sceneBuilder_ = std::move(builder); }
    // Builds the scene now.
    void LoadScene();
    // At the end of this frame: destroys everything but the survivors and builds the scene again.
    void ReloadScene() { reloadRequested_ = true; }
    int sceneLoadCount() const { return sceneLoads_; }

    // --- the frame loop --------------------------------------------------------------------
    // One whole frame: input, Update, due calls and routines, fixed steps, network, LateUpdate,
    // render-frame work, then deferred destruction and a pending reload.
    void Frame(float dt);

private:
    friend class GameObject;
    friend class Behaviour;

    // --- type look-ups ---------------------------------------------------------------------------
    struct TypeEntry {
        Component* component;
        void* typed;  // the same component as the looked-up type
    };
    struct TypeCache {
        const void* key = nullptr;  // the type's tag; a slot another type took is never trusted
        std::size_t version = 0;    // of the scene's components (of the systems for a system)
        std::vector<TypeEntry> components;
        WorldSystem* system = nullptr;
    };
    template <class T>
    struct TypeTag {
        static inline const char tag = 0;
        static std::size_t Slot() {
            static const std::size_t slot = NextTypeSlot();
            return slot;
        }
    };
    static std::size_t NextTypeSlot();
    // The look-up cache of T, or null when its slot belongs to another type (two copies of the
    // engine in one process number their types separately).
    template <class T>
    TypeCache* CacheFor() const {
        const std::size_t slot = TypeTag<T>::Slot();
        if (slot >= typeCaches_.size()) typeCaches_.resize(slot + 1);
        TypeCache& c = typeCaches_[slot];
        if (!c.key) c.key = &TypeTag<T>::tag;
        return c.key == &TypeTag<T>::tag ? &c : nullptr;
    }
    template <class T>
    const std::vector<TypeEntry>& ComponentsOf() const {
        TypeCache* cache = CacheFor<T>();
        std::vector<TypeEntry>& list = cache ? cache->components : scratchEntries_;
        if (cache && cache->version == sceneVersion_) return list;
        list.clear();
        for (const auto& o : objects_)
            for (const auto& c : o->components_)
                if (T* t = dynamic_cast<T*>(c.get())) list.push_back({c.get(), static_cast<void*>(t)});
        if (cache) cache->version = sceneVersion_;
        return list;
    }
    void SceneChanged() { ++sceneVersion_; }

    void Register(Component* c);
    void Awaken(Behaviour* b);
    void EnableHooks(Behaviour* b);
    void DisableHooks(Behaviour* b);
    void RunPendingStarts();
    enum FrameHook : std::size_t { kUpdateHook, kFixedUpdateHook, kLateUpdateHook, kFrameHooks };
    template <void (Behaviour::*Fn)()>
    void RunFrameHook(FrameHook hook, const char* name);
    template <class Fn>
    void ForEachSystem(Fn&& fn);
    void CallHook(Behaviour* b, const char* hook, void (Behaviour::*fn)());
    void ProcessDestroyed();
    void DestroyNow(GameObject* o);
    void DestroyComponentNow(Component* c);
    void CompactLists();
    void DoReload();

    WorldConfig config_;
    Time time_;
    Screen screen_;
    Application app_;
    Log log_;
    Random random_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;
    Scheduler scheduler_;
    std::unordered_map<std::type_index, Ref<Object>> instances_;
    mutable std::vector<TypeCache> typeCaches_;
    mutable std::vector<TypeEntry> scratchEntries_;
    std::size_t sceneVersion_ = 1;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;  // scene order; null where destroyed until compaction
    // Per frame hook, the behaviours that may run it, in scene order: one found keeping the
    // default is dropped from that list, so the passes never look at it again.
    std::array<std::vector<Behaviour*>, kFrameHooks> hookLists_;
    int hookPasses_ = 0;  // passes running: destruction then blanks list entries instead of erasing
    std::vector<Behaviour*> pendingAwake_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::map<std::string, Template, std::less<>> templates_;
    std::function<void(World&)> sceneBuilder_;
    double physicsAccumulator_ = 0.0;
    int buildDepth_ = 0;
    int sceneLoads_ = 0;
    bool reloadRequested_ = false;
    bool tearingDown_ = false;
};

}  // namespace hw
