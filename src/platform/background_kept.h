#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace background {

class JobThread;

namespace detail {

// The threads nobody else holds: started by start() or abandoned. Each is
// freed by the first call here that finds it ended.
struct Kept {
    // How long the end of the process waits for them, all together.
    static constexpr int kLastWaitMs = 1000;

    std::mutex mutex;
    std::vector<std::unique_ptr<JobThread>> started;
    std::vector<std::unique_ptr<JobThread>> abandoned;

    ~Kept();
    static void reap(std::vector<std::unique_ptr<JobThread>> &threads);
};

Kept &kept();

} // namespace detail
} // namespace background
