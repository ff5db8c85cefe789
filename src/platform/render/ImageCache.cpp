/*
 * Keeps built images on disk as a small header followed by raw RGBA bytes. Get tries Read first
 * and, when that yields an empty image, calls the builder and hands the result to Write. Disk
 * trouble is not reported: a failed read leads to a build, and a failed write still leaves the
 * caller with the image.
 */
#include "platform/render/ImageCache.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace hw::render {

namespace {

constexpr std::array<char, 4> kMagic{'H', 'W', 'I', 'C'};
// Checked before the pixels are allocated, so a damaged header can ask for at most 8192 * 8192 * 4
// bytes, 256 MiB.
constexpr int kMaxSide = 8192;

// Written and read as raw memory, so field order, sizes and the machine's byte order are the file
// format. Changing them makes existing entries unreadable.
struct Header {
    std::array<char, 4> magic;
    std::uint32_t version;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t checksum;
};

// FNV-1a over the pixel bytes alone; the header fields are checked by value in Read.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Empty when the file is missing or not a whole image of this version.
Image Read(const std::string& path, std::uint32_t version, bool* existed) {
    std::ifstream in(path, std::ios::binary);
    *existed = bool(in);
    if (!in) return {};
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return {};
    if (h.magic != kMagic || h.version != version || h.width == 0 || h.height == 0 ||
        h.width > kMaxSide || h.height > kMaxSide)
        return {};
    Image img(int(h.width), int(h.height));
    auto& bytes = img.Bytes();
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return {};
    if (in.peek() != std::char_traits<char>::eof()) return {};  // longer than its header says
    if (Fnv1a(bytes) != h.checksum) return {};
    return img;
}

// Written beside the entry and renamed over it, so a reader never sees half a file.
void Write(const std::string& folder, const std::string& path, std::uint32_t version, const Image& img) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return;
    // The process id keeps two processes that build the same entry at once from writing into one
    // temporary file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        // The inner scope closes the stream, flushing its buffer, before the rename puts the file
        // in place.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        Header h{kMagic, version, std::uint32_t(img.Width()), std::uint32_t(img.Height()), Fnv1a(img.Bytes())};
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(img.Bytes().data()), std::streamsize(img.Bytes().size()));
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, path, ec);
    // After a failed rename the temporary file would otherwise stay behind.
    if (ec) std::filesystem::remove(temp, ec);
}

}  // namespace

std::string ImageCache::DefaultFolder() {
    // A variable that is set but empty counts as unset; otherwise the path would start at the
    // filesystem root.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/hoopwire";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/hoopwire";
    return {};
}

ImageCache& ImageCache::Shared() {
    static ImageCache cache;
    return cache;
}

std::string ImageCache::PathOf(const std::string& name, std::uint32_t version) const {
    return folder_ + "/" + name + "-v" + std::to_string(version) + ".img";
}

// The outcome starts as Built, becomes Hit when the stored file is good, and Rebuilt when a file
// could be opened but was rejected.
Image ImageCache::Get(const std::string& name, std::uint32_t version, const std::function<Image()>& build,
                      CacheOutcome* outcome) const {
    if (outcome) *outcome = CacheOutcome::Built;
    if (folder_.empty()) return build();
    const std::string path = PathOf(name, version);
    bool existed = false;
    Image img = Read(path, version, &existed);
    if (!img.Empty()) {
        if (outcome) *outcome = CacheOutcome::Hit;
        return img;
    }
    if (outcome && existed) *outcome = CacheOutcome::Rebuilt;
    img = build();
    // An empty image signals a failed read, so one is not stored and the builder runs again on the
    // next call.
    if (!img.Empty()) Write(folder_, path, version, img);
    return img;
}

}  // namespace hw::render
