#pragma once
// Replicates an object's root transform (and a rigid body's velocity): the state authority sends
// it quantised every tick it changes; proxies render it a little in the past, interpolating
// between the snapshots they received. A teleport makes proxies jump instead of sliding.
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/net/ObjectSnapshot.h"
#include "platform/net/ObjectTable.h"

namespace hw {

// The rigid body behind a synced object: the authority simulates it, proxies only show it.
class INetworkBody {
public:
    virtual ~INetworkBody() = default;
    virtual Vec3 Velocity() const = 0;
    virtual void SetVelocity(Vec3 velocity) = 0;
    // True on the state authority (dynamic), false on proxies (moved by interpolation).
    virtual void SetSimulated(bool simulated) = 0;
};

class NetworkTransform : public Component {
public:
    RotationSync rotation = RotationSync::Yaw;
    bool syncVelocity = false;
    INetworkBody* body = nullptr;  // optional; its velocity is replicated when syncVelocity is set

    // Moves the object at once; proxies snap to it. Only meaningful on the state authority.
    void Teleport(Vec3 position, std::optional<Quat> newRotation = std::nullopt);
    TransformLayout Layout() const { return {true, rotation, syncVelocity}; }
    // The last velocity received (proxies) or measured (authority), metres per second.
    Vec3 NetworkVelocity() const { return velocity_; }

    // ---- the kit's: the runner captures the authority's transform, feeds proxies what arrived,
    // renders them at `tick` and hands the body over when the authority changes
    void Capture(KitKey, ObjectSnapshot& s, double now) { Capture(s, now); }
    void Receive(KitKey, const ObjectSnapshot& s, double tick) { Receive(s, tick); }
    void Interpolate(KitKey, double tick) { Interpolate(tick); }
    void AuthorityChanged(KitKey, bool local, double tick) { AuthorityChanged(local, tick); }

private:
    struct Sample {
        double tick = 0;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 velocity{0};
    };

    void Capture(ObjectSnapshot& s, double now);
    void Receive(const ObjectSnapshot& s, double tick);
    void Interpolate(double tick);
    void AuthorityChanged(bool local, double tick);
    void Hold(const Sample& sample, double tick);
    void Extrapolate(const Sample& a, const Sample& b, double tick);
    void Apply(const Sample& s);

    std::deque<Sample> samples_;
    std::uint8_t teleport_ = 0;
    bool hasReceived_ = false;
    Sample latest_;
    Vec3 velocity_{0};
    Vec3 lastPosition_{0};
    double lastCaptureAt_ = -1;
};

}  // namespace hw
