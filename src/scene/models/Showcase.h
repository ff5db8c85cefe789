#pragma once
// A still-life of the game for demos, screenshots and the window test: the arena with its
// crowd, both hoops, six players in their team colours around Red's hoop and a shot in the air.
#include <memory>
#include <string>
#include <vector>


#include "scene/models/ArenaSet.h"
#include "scene/models/BallTrail.h"
#include "scene/models/CharacterModel.h"
#include "scene/models/CrowdModel.h"
#include "scene/models/Models.h"
#include "platform/render/Geometry.h"
#include "platform/render/RenderList.h"

namespace hw::render {

enum class ShowcaseView {
    Action,     // close on the play at Red's hoop
    Broadcast,  // the whole court from above the south stands
    Lineup,     // the end-screen row: every hair style and pair of glasses, facing the camera
};

struct ShowcaseOptions {
    int width = 1280;
    int height = 720;
    bool shadows = true;
    int msaaSamples = -1;  // -1: the renderer's choice for this machine
    ShowcaseView view = ShowcaseView::Action;
};

class Showcase {
public:
    Showcase();
    // Poses the players, flies the ball and animates the crowd for `time` seconds.
    void Update(float time);
    void Fill(RenderList& list, ShowcaseView view, float aspect) const;
    static Camera ViewCamera(ShowcaseView view, float aspect);

private:
    struct Player {
        std::unique_ptr<CharacterModel> model;
        glm::vec3 position;
        float yawDeg;
        std::string name;
        std::shared_ptr<Texture> tag;
        bool blue;
    };
    void PosePlayers(float time);
    glm::vec3 BallAt(float time) const;

    void PoseLineup(float time);

    ArenaSet arena_{7};
    Model ball_;
    BallTrail trail_;
    std::vector<Player> players_;
    std::vector<Player> lineup_;
    std::shared_ptr<Texture> bubble_;
    glm::vec3 ballPos_{0.0f};
    float ballSpin_ = 0.0f;
    float time_ = -1.0f;
};

}  // namespace hw::render
