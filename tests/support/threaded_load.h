#pragma once
// Waits for a background load without timing it: polls the status until it leaves IN_PROGRESS,
// sleeping between polls, under a bound generous enough for a loaded sanitizer build.

#include <chrono>
#include <string_view>
#include <thread>

#include "engine/io/resource_loader.h"

namespace test_support {

inline engine::ResourceLoader::ThreadLoadStatus wait_for_load(std::string_view path) {
    using Status = engine::ResourceLoader::ThreadLoadStatus;
    Status status = Status::IN_PROGRESS;
    for (int i = 0; i < 12000 && status == Status::IN_PROGRESS; ++i) {
        status = engine::ResourceLoader::load_threaded_get_status(path);
        if (status == Status::IN_PROGRESS)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

}  // namespace test_support
