#pragma once
// Fails the running test when a watched log holds an error line the test did not declare. A test
// that provokes an error on purpose says so with Expect("part of the line"); an expected error
// that never came is a failure too.
#include <string>
#include <vector>

#include "platform/engine/Log.h"

namespace hw::test {

class LogWatch {
public:
    LogWatch() = default;
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;
    ~LogWatch();

    void Watch(const Log& log, std::string who);
    void Expect(std::string substring) { expected_.push_back(std::move(substring)); }
    // Reports once, while the watched logs are still alive; the destructor calls it otherwise.
    void Check();

private:
    struct Watched {
        const Log* log;
        std::string who;
    };
    std::vector<Watched> watched_;
    std::vector<std::string> expected_;
    bool checked_ = false;
};

}  // namespace hw::test
