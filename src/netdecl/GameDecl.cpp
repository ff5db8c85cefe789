/*
 * Feeds the declaration tables to a schema builder, behaviours first, and returns the finished
 * schema or throws.
 */
#include "netdecl/GameDecl.h"

#include <stdexcept>
#include <string>

namespace hw {

std::shared_ptr<const NetSchema> GameSchema() {
    NetSchema::Builder builder;
    for (const decl::BehaviourRow& b : decl::kBehaviours) builder.Behaviour(b.name, b.rpcs, b.words);
    for (const decl::SenderRow& r : decl::kSenders) builder.Sender(r.behaviour, r.rpc, r.rule);
    for (const decl::SceneObjectRow& o : decl::kSceneObjects) {
        builder.SceneObject(o.id, o.name, o.behaviours, o.masterObject, o.maxSpeed);
        // Only rows with a positive reach get a limit; at 0 the builder is told nothing.
        if (o.reach > 0) builder.Reach(o.id, o.reach);
    }
    for (const decl::TemplateRow& t : decl::kTemplates) builder.Template(t.name, t.behaviours, t.maxSpeed);
    std::string error;
    auto schema = builder.Build(&error);
    // The tables are compiled in, so a rejected schema is a programming error, reported with the
    // builder's reason.
    if (!schema) throw std::logic_error("game schema: " + error);
    return schema;
}

}  // namespace hw
