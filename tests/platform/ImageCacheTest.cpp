// Built images kept on disk: a first start builds and stores, a later one reads the file, and a
// file that is damaged or from another version is built again and replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/ImageCache.h"

namespace hw::render {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after itself, emptied before and after, so files left by an
// earlier run or by another test cannot turn a build into a hit.
class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("hoopwire-cache-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A 3x2 image whose pixels say which build made it.
    Image Build(std::uint8_t mark) {
        ++builds_;
        Image img(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) img.Set(x, y, Rgba8(mark, std::uint8_t(x), std::uint8_t(y), 255));
        return img;
    }
    // mark reaches the pixels only if the cache calls the builder. The first channel of the result
    // therefore tells which call made the image, whatever mark this call passed.
    Image Get(const ImageCache& cache, std::uint32_t version, std::uint8_t mark, CacheOutcome& outcome) {
        return cache.Get("floor", version, [this, mark] { return Build(mark); }, &outcome);
    }

    fs::path folder_;
    int builds_ = 0;
};

TEST_F(ImageCacheTest, BuildsOnceThenReads) {
    const ImageCache cache(folder_.string());
    CacheOutcome outcome{};
    const Image first = Get(cache, 1, 7, outcome);
    EXPECT_EQ(outcome, CacheOutcome::Built);
    EXPECT_TRUE(fs::exists(cache.PathOf("floor", 1)));
    const Image second = Get(cache, 1, 9, outcome);
    EXPECT_EQ(outcome, CacheOutcome::Hit);
    EXPECT_EQ(builds_, 1);
    EXPECT_EQ(second.Width(), 3);
    EXPECT_EQ(second.Bytes(), first.Bytes()) << "the stored pixels, not a new build's";
    // Another version of the drawing is another entry.
    EXPECT_EQ(Get(cache, 2, 9, outcome).At(0, 0).x, 9);
    EXPECT_EQ(outcome, CacheOutcome::Built);
}

TEST_F(ImageCacheTest, ADamagedFileIsBuiltAgainAndReplaced) {
    struct Row {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*damage)(const fs::path&);
    };
    const Row rows[] = {
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 5); }},
        {"a pixel changed",
         [](const fs::path& p) {
             // Opening for both reading and writing keeps the contents; output alone would empty
             // the file. One byte near the end changes while the length stays the same, so a check
             // of the size could not notice it.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(-2, std::ios::end);
             f.put('\x55');
         }},
        {"size in the header wrong",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(8);
             f.put('\x40');
         }},
        {"longer than its header says", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "extra"; }},
        {"not an image at all", [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "hello"; }},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::trunc); }},
    };
    const ImageCache cache(folder_.string());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CacheOutcome outcome{};
        // Without this the entry left by the row before would be found, and the first Get would
        // not store a fresh image with mark 7.
        fs::remove_all(folder_);
        Get(cache, 1, 7, outcome);
        r.damage(cache.PathOf("floor", 1));
        // The marks trace the path: 7 is stored and damaged, 8 is built in its place, and the Get
        // with 9 must read 8 back from disk.
        const Image rebuilt = Get(cache, 1, 8, outcome);
        EXPECT_EQ(outcome, CacheOutcome::Rebuilt);
        EXPECT_EQ(rebuilt.At(0, 0).x, 8);
        EXPECT_EQ(Get(cache, 1, 9, outcome).At(0, 0).x, 8) << "the rebuilt image was stored";
        EXPECT_EQ(outcome, CacheOutcome::Hit);
    }
}

TEST_F(ImageCacheTest, WithoutAFolderOrWithAnUnwritableOneItOnlyBuilds) {
    CacheOutcome outcome{};
    EXPECT_EQ(Get(ImageCache(), 1, 7, outcome).At(0, 0).x, 7);
    EXPECT_EQ(Get(ImageCache(), 1, 8, outcome).At(0, 0).x, 8);
    EXPECT_EQ(outcome, CacheOutcome::Built);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "file") << "x";  // a folder path that runs through a file
    // "file" is a regular file, so no folder can be made beneath it. This holds whatever rights
    // the user running the test has, which would not be so with permission bits.
    const ImageCache blocked((folder_ / "file" / "cache").string());
    EXPECT_EQ(Get(blocked, 1, 9, outcome).At(0, 0).x, 9);
    EXPECT_EQ(outcome, CacheOutcome::Built);
    // Marks 7, 8 and 9 each needed a build, since nothing could be stored between the calls.
    EXPECT_EQ(builds_, 3);
}

}  // namespace
}  // namespace hw::render
