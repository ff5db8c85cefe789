#pragma once
// Images built in code (floor boards, the ball's leather) kept on disk after the first run, so a
// later start reads them rather than building them again. Each entry is named and carries the
// version of the code that drew it: change the drawing, raise the version, and the old file is
// ignored. A file that does not read back whole (wrong size, bad checksum, cut short) is built
// again and rewritten. Without a folder the cache only builds.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/render/Image.h"

namespace hw::render {

enum class CacheOutcome { Hit, Built, Rebuilt };

class ImageCache {
public:
    ImageCache() = default;
    explicit ImageCache(std::string folder) : folder_(std::move(folder)) {}

    // $XDG_CACHE_HOME/hoopwire, else ~/.cache/hoopwire; empty when neither is known.
    static std::string DefaultFolder();
    // The cache the game's models read; building only until the window points it at a folder.
    static ImageCache& Shared();
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& Folder() const { return folder_; }

    // The stored image of `name` at `version`, or `build()`'s, stored for next time.
    Image Get(const std::string& name, std::uint32_t version, const std::function<Image()>& build,
              CacheOutcome* outcome = nullptr) const;
    std::string PathOf(const std::string& name, std::uint32_t version) const;

private:
    std::string folder_;
};

}  // namespace hw::render
