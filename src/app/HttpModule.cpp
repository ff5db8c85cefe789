/*
 * Searches the module directories in order for the HTTP library, loads the first one found and
 * hands its backend to the caller.
 */
#include "app/HttpModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include "app/WindowModule.h"
#include "hoopwire/Version.h"

namespace hw::app {

std::unique_ptr<HttpBackend> LoadHttpModule(std::string* why) {
    std::string looked;
    for (const std::string& dir : ModuleDirs()) {
        const std::string path = dir + "/" + kHttpModuleFile;
        // Only an absent file moves the search on; one that exists but fails to load or gives no
        // backend ends it.
        if (access(path.c_str(), F_OK) != 0) {
            looked += (looked.empty() ? "" : ", ") + dir;
            continue;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (why) *why = std::string("cannot load ") + path + " (" + dlerror() + ")";
            return nullptr;
        }
        using Entry = HttpBackend* (*)(int, const char*);
        auto entry = reinterpret_cast<Entry>(dlsym(module, kHttpEntry));
        // A missing symbol and an entry that refuses the ABI or version both end as null here.
        HttpBackend* backend = entry ? entry(kHttpAbi, kVersion) : nullptr;
        if (!backend) {
            if (why) *why = path + " is from another build of the game; install both together";
            return nullptr;
        }
        // No dlclose on success: the backend's code lives in the module.
        return std::unique_ptr<HttpBackend>(backend);
    }
    if (why) *why = std::string(kHttpModuleFile) + " not found in " + looked;
    return nullptr;
}

}  // namespace hw::app
