/*
 * Ties an Animator to its game object through three callbacks installed at construction, so the
 * same paths run whether Update here or outside code advances the animator. Root motion is turned
 * from model to world space, then handed to the handler or applied to the object; window changes
 * switch bound objects; clip events become method calls on the receiver.
 */
#include "platform/anim/AnimatorBehaviour.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace hw::anim {

AnimatorBehaviour::AnimatorBehaviour(std::shared_ptr<const AnimatorController> controller)
    : animator_(std::make_unique<Animator>(std::move(controller))) {
    animator_->SetRootMotionListener([this](Vec3 d) { OnRootMotion(d); });
    animator_->AddWindowListener([this](std::string_view w, bool on) { OnWindow(w, on); });
    animator_->AddEventListener([this](const AnimationEvent& e) {
        Behaviour* r = receiver_.get();
        if (!r) return;
        // The outer event is kept and put back, so a method that advances the animator and fires a
        // nested event still finds its own in firing_ afterwards.
        const AnimationEvent* outer = firing_;
        firing_ = &e;
        r->CallMethod(e.name);
        firing_ = outer;
    });
}

bool AnimatorBehaviour::SetEventReceiver(Behaviour* receiver) {
    // Dropping the old receiver first means a refused one leaves none attached, not the previous
    // one.
    receiver_ = Ref<Behaviour>();
    if (!receiver) return true;
    bool complete = true;
    for (const std::string& name : animator_->controller().EventNames()) {
        if (receiver->HasMethod(name)) continue;
        log().Error("animator on " + gameObject().name() + ": clip event " + name + " has no method on " +
                    receiver->name());
        complete = false;
    }
    if (complete) receiver_ = Ref<Behaviour>(receiver);
    return complete;
}

void AnimatorBehaviour::Awake() {
    animator_->SetLog(&log());
}

void AnimatorBehaviour::Update() {
    if (updateAutomatically) animator_->Update(time().deltaTime);
}

void AnimatorBehaviour::OnRootMotion(Vec3 modelDelta) {
    // Most states carry no root motion: a zero step needs no trip through the object's pose.
    worldDelta_ = modelDelta == Vec3(0.0f) ? Vec3(0.0f) : transform().TransformVector(modelDelta);
    if (rootHandler_) {
        auto handler = rootHandler_;  // the handler may clear itself
        handler(worldDelta_);
    } else if (applyRootMotion) {
        transform().Translate(worldDelta_);
    }
}

void AnimatorBehaviour::BindWindow(std::string window, GameObject* object) {
    if (!object) return;
    // Listeners hear only changes, so a window already on must be applied here.
    object->SetActive(animator_->IsWindowActive(window));
    bindings_.push_back(Binding{std::move(window), Ref<GameObject>(object)});
}

void AnimatorBehaviour::OnWindow(std::string_view window, bool active) {
    // Runs through the whole list because several objects may share one window.
    for (const Binding& b : bindings_)
        if (b.window == window)
            if (GameObject* o = b.object.get()) o->SetActive(active);
}

}  // namespace hw::anim
