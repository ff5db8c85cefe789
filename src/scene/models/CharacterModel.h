#pragma once
// The stylised player: body parts hung on a small skeleton of named joints, so animation can
// pose them; looks (skin, team jersey with its number, hair style with its two-colour
// gradient, glasses) are materials and swappable parts.
//
// Joints (parent first): Root (feet), Hips, Spine, Chest, Neck, Head, LeftShoulder, LeftElbow,
// LeftHand, RightShoulder, RightElbow, RightHand, BallAnchor (in the right palm), LeftHip,
// LeftKnee, LeftFoot, RightHip, RightKnee, RightFoot. The character faces +z; its right is +x.
// Pose rotations are local and relative to the rest pose (standing, arms hanging). Hips, arms
// and legs are as long as the animation rig's, so a pose copied from it (CharacterPose) puts the
// hands and feet where the rig has them.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>


#include "platform/render/Geometry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderList.h"
#include "platform/render/Texture.h"

namespace hw::render {

struct CharacterLooks {
    glm::vec4 skinColor{0.87f, 0.67f, 0.52f, 1.0f};
    glm::vec4 jerseyColor{0.92f, 0.92f, 0.9f, 1.0f};
    int jerseyNumber = 0;                             // 0..20
    int hairStyle = 0;                                // -1: none; see HairStyleName
    glm::vec4 hairTop{0.216f, 0.216f, 0.216f, 1.0f};  // #373737
    glm::vec4 hairBottom{0.216f, 0.216f, 0.216f, 1.0f};
    float hairGradient = 0.0f;  // gradient centre in the hair's object space (head centre = 0)
    int glasses = -1;           // -1: none; see GlassesStyleName
};

class CharacterModel {
public:
    static constexpr int kHairStyles = 7;
    static constexpr int kGlassesStyles = 4;
    static const char* HairStyleName(int style);     // "" when out of range
    static const char* GlassesStyleName(int style);  // "" when out of range
    // The skin colour choices, light to dark.
    static std::vector<glm::vec4> SkinColors();

    // `numberStrip` is the shared jersey number texture; one is built when none is given.
    explicit CharacterModel(const CharacterLooks& looks = {},
                            std::shared_ptr<const Texture> numberStrip = nullptr);

    // Skeleton and pose.
    int JointCount() const { return int(joints_.size()); }
    int FindJoint(std::string_view name) const;  // -1 when absent
    const std::string& JointName(int joint) const { return joints_[std::size_t(joint)].name; }
    int JointParent(int joint) const { return joints_[std::size_t(joint)].parent; }
    // Out-of-range joints are ignored.
    void SetJointRotation(int joint, const glm::quat& rotation);
    bool SetJointRotation(std::string_view name, const glm::quat& rotation);
    glm::quat JointRotation(int joint) const;
    // The skeleton's build: offset from the parent (parent's space) and rest orientation.
    glm::vec3 JointOffset(int joint) const;
    glm::quat JointRest(int joint) const;
    // Moves the skeleton relative to the model's origin (jumps, crouches); metres.
    void SetRootOffset(const glm::vec3& offset) { rootOffset_ = offset; }
    void ResetPose();
    // World matrix of every joint for the model placed at `world`.
    std::vector<glm::mat4> JointWorlds(const glm::mat4& world) const;
    // The same into `out` (resized), so a per-frame caller keeps its buffer.
    void JointWorlds(const glm::mat4& world, std::vector<glm::mat4>& out) const;

    // Looks. Out-of-range styles show none; numbers are clamped to 0..20.
    void SetLooks(const CharacterLooks& looks);
    const CharacterLooks& Looks() const { return looks_; }
    void SetSkinColor(const glm::vec4& c);
    void SetJerseyColor(const glm::vec4& c);
    void SetJerseyNumber(int number);
    void SetHairStyle(int style);
    void SetHairColors(const glm::vec4& top, const glm::vec4& bottom);
    // _MinY = centre - 0.1 and _MaxY = centre, as the profile's gradient slider sets them.
    void SetHairGradient(float centre);
    void SetGlasses(int style);

    // The materials the game edits ("_Color", the hair's gradient, the number's offset).
    const std::shared_ptr<Material>& SkinMaterial() const { return skin_; }
    const std::shared_ptr<Material>& JerseyMaterial() const { return jersey_; }
    const std::shared_ptr<Material>& HairMaterial() const { return hair_; }
    const std::shared_ptr<Material>& NumberMaterial() const { return number_; }
    // Puts a team material in the jersey slot (shorts, jersey, wristbands).
    void SetJerseyMaterial(std::shared_ptr<Material> m);
    // Every part drawn with this material instead (hiding the character); null restores.
    void SetMaterialOverride(std::shared_ptr<Material> m) { override_ = std::move(m); }

    // Below 1 the character is drawn see-through with its looks kept (one in front of the
    // camera); 1 draws it solid again.
    void SetOpacity(float opacity) { opacity_ = std::clamp(opacity, 0.0f, 1.0f); }
    float Opacity() const { return opacity_; }

    void Emit(RenderList& list, const glm::mat4& world) const;
    std::size_t PartCount() const;

private:
    enum class Slot { Skin, Jersey, Trim, Face, Shoes, Hair, Frame, Lens, Number };
    struct Joint {
        std::string name;
        int parent;
        glm::vec3 offset;  // from the parent, in the parent's space
        glm::quat rest;
        glm::quat pose{1, 0, 0, 0};
    };
    struct Part {
        std::string name;
        int joint;
        Slot slot;
        std::shared_ptr<Mesh> mesh;
        glm::mat4 local{1.0f};
        float blobShadow = 0.0f;
        std::shared_ptr<Mesh> lean;  // fewer segments, for characters seen from afar
    };

    void BuildSkeleton();
    void BuildBody();
    int AddJoint(std::string name, int parent, const glm::vec3& offset, const glm::quat& rest = {1, 0, 0, 0});
    void AddPart(std::string name, int joint, Slot slot, std::shared_ptr<Mesh> mesh,
                 const glm::mat4& local = glm::mat4(1.0f));
    const std::shared_ptr<Material>& MaterialFor(Slot slot) const;
    // A blended copy of `m` at the current opacity, kept while `m` lives.
    const std::shared_ptr<Material>& Faded(const std::shared_ptr<Material>& m) const;

    CharacterLooks looks_;
    std::vector<Joint> joints_;
    std::vector<Part> body_;
    std::vector<Part> hairParts_;
    std::vector<Part> glassesParts_;
    glm::vec3 rootOffset_{0.0f};
    mutable std::vector<glm::mat4> emitJoints_;  // Emit's buffer: drawing every frame allocates nothing
    std::shared_ptr<Material> skin_, jersey_, trim_, face_, shoes_, hair_, frame_, lens_, number_, override_;
    float opacity_ = 1.0f;
    struct FadedCopy {
        std::weak_ptr<const Material> of;
        std::shared_ptr<Material> copy;
    };
    mutable std::vector<FadedCopy> faded_;
};

}  // namespace hw::render
