#include "scene/ProfilePreview.h"

#include <string>

#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/World.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneCamera.h"
#include "profile/CustomizationManager.h"
#include "scene/ClipTable.h"
#include "scene/PlayerTemplate.h"

namespace hw {

namespace {

const Vec3 kPreviewSpot(0.0f, 0.0f, -60.0f);
// Off the character's left, a little above the waist, 3.2 in front; the look is straight back
// along -z, so the character stands in the strip left of the ability column, arms and turns
// included, and its feet and head stay within the panels' height.
const Vec3 kCameraOffset(-1.9f, 1.08f, 3.2f);
constexpr float kTurnDegreesPerSecond = 25.0f;

// Turns the preview so the looks are seen from every side.
class PreviewTurntable : public Behaviour {
public:
    void Update() override {
        transform().SetRotation(transform().rotation() *
                                math::AngleAxis(kTurnDegreesPerSecond * time().deltaTime, math::kUp));
    }
};

GameObject* Child(World& w, GameObject* parent, const std::string& name, Vec3 local, bool active = true) {
    GameObject* o = w.CreateObject(name, parent);
    o->transform().SetLocalPosition(local);
    o->SetActive(active);
    return o;
}

}  // namespace

void BuildProfilePreview(World& w, CustomizationManager& profile) {
    GameObject* root = Child(w, nullptr, "PreviewCharacter", kPreviewSpot);
    root->AddComponent<PreviewTurntable>();
    GameObject* model = Child(w, root, "Model", Vec3(0.0f));
    profile.anim = model->AddComponent<anim::AnimatorBehaviour>(BuildCharacterController());
    // No mesh of its own: the drawn preview reads its skin from slot 0.
    profile.playerGFXPreview = model->AddComponent<render::MeshRenderer>();
    profile.playerGFXPreview->materials = {render::NamedMaterial("Skin"), render::NamedMaterial("Jersey")};
    GameObject* number = Child(w, model, "JerseyNumber", Vec3(0.0f, 1.3f, -0.2f));
    profile.jerseyNumberRenderer = number->AddComponent<render::MeshRenderer>();
    profile.jerseyNumberRenderer->materials = {render::NamedMaterial("JerseyNumber")};
    GameObject* hairs = Child(w, model, "Hairs", Vec3(0.0f, 1.75f, 0.0f));
    profile.hairs.clear();
    for (int i = 0; i < kHairStyles; ++i) {
        GameObject* hair = Child(w, hairs, "Hair" + std::to_string(i), Vec3(0.0f), false);
        hair->AddComponent<render::MeshRenderer>()->materials = {
            render::NamedMaterial("Hair", render::ShaderKind::Hair)};
        profile.hairs.push_back(hair);
    }
    GameObject* glasses = Child(w, model, "Glasses", Vec3(0.0f, 1.65f, 0.12f));
    profile.glassesPreviews.clear();
    for (int i = 0; i < kGlassesModels; ++i)
        profile.glassesPreviews.push_back(Child(w, glasses, "Glasses" + std::to_string(i), Vec3(0.0f), false));

    GameObject* cam = Child(w, nullptr, "PreviewCam", kPreviewSpot + kCameraOffset);
    cam->transform().SetRotation(math::AngleAxis(180.0f, math::kUp));
    auto* lens = cam->AddComponent<SceneCamera>();
    lens->fieldOfView = 50.0f;
    profile.previewCam = cam;
    // One pose per customization screen; the profile screen is the only one.
    GameObject* pose = Child(w, nullptr, "CamPosProfile", kPreviewSpot + kCameraOffset);
    pose->transform().SetRotation(math::AngleAxis(180.0f, math::kUp));
    profile.camPosCustomizations = {pose};
}

}  // namespace hw
