#pragma once
// The window benchmarks' scene: the arena with its crowd, six characters in team colours and
// the ball, and the cameras of the menu's overview and of a match behind a character.
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Render.h"
#include "scene/models/ArenaSet.h"
#include "scene/models/CharacterModel.h"
#include "scene/models/Models.h"

namespace hw::bench {

using namespace hw::render;

// The menu's camera: the whole court from above the south stands.
inline Camera Overview(float aspect) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.f;
    c.fieldOfView = 58.f;
    c.position = {0.f, 17.f, -27.5f};
    c.LookAt({0.f, 0.f, 1.5f});
    return c;
}

// A match's cameras behind the local character, who runs at Blue's hoop from the centre line:
// "follow" looks down at the court ahead as the game's rig does, "low" looks level at the far
// stands from the bot camera's holder (2.1 m up, 3.5 m back).
inline Camera Behind(float aspect, const glm::vec3& character, bool low) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.f;
    c.fieldOfView = 55.f;
    c.position = character + (low ? glm::vec3(-3.5f, 2.1f, 0.f) : glm::vec3(-4.5f, 4.5f, 0.f));
    c.LookAt(character + (low ? glm::vec3(6.f, 1.f, 0.f) : glm::vec3(5.f, -1.f, 0.f)));
    return c;
}

// Six characters in team colours spread over Blue's half, and the ball in the runner's hands.
class MatchScene {
public:
    MatchScene() : ball_(BuildBall()) {
        const glm::vec3 spots[] = {{2, 0, -1}, {9, 0, 4}, {12, 0, -6}, {16, 0, 1}, {20, 0, -3}, {23, 0, 5}};
        for (int i = 0; i < 6; ++i) {
            auto m = std::make_unique<CharacterModel>();
            CharacterLooks looks;
            looks.jerseyColor =
                i % 2 ? glm::vec4(0.85f, 0.15f, 0.15f, 1.f) : glm::vec4(0.15f, 0.35f, 0.9f, 1.f);
            looks.jerseyNumber = 3 + i;
            looks.hairStyle = i % 4;
            looks.skinColor =
                CharacterModel::SkinColors()[std::size_t(i) % CharacterModel::SkinColors().size()];
            m->SetLooks(looks);
            const float yaw = i == 0 ? 90.f : 270.f - float(i) * 20.f;
            places_.push_back(TRS(spots[i], glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0))));
            characters_.push_back(std::move(m));
        }
        arena_.SetScore(12, 9);
    }

    glm::vec3 Runner() const { return glm::vec3(places_[0][3]); }

    void Fill(RenderList& list, const Camera& camera, bool crowd, float time) {
        list.Clear();
        list.camera = camera;
        list.lighting = ArenaLighting();
        list.time = time;
        arena_.crowd().SetCheerAmount(0.5f + 0.5f * std::sin(time));
        arena_.Emit(list, crowd);
        // Everyone shuffles a little, as in a match, so no character is drawn as still scenery.
        for (std::size_t i = 0; i < characters_.size(); ++i) {
            const float t = time + float(i);
            const glm::vec3 step(0.05f * std::sin(t * 3.0f), 0.0f, 0.05f * std::cos(t * 2.0f));
            characters_[i]->Emit(list, glm::translate(glm::mat4(1.f), step) * places_[i]);
        }
        ball_.Emit(list, glm::translate(glm::mat4(1.f), Runner() + glm::vec3(0.4f, 1.1f, 0.3f)));
    }

private:
    ArenaSet arena_;
    Model ball_;
    std::vector<std::unique_ptr<CharacterModel>> characters_;
    std::vector<glm::mat4> places_;
};

}  // namespace hw::bench
