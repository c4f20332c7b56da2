#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <type_traits>

namespace qav {

// What a caller does while it waits for another thread: the window's host turns its event
// loop there (Host::pump), so a long wait does not freeze the window. Empty: just wait.
using WhileWaiting = std::function<void()>;

// How long a wait lasts between two calls of WhileWaiting; the host throttles its own.
inline constexpr std::chrono::milliseconds kWaitSlice{10};

// cv.wait(lock, done), calling `whileWaiting` (with the lock released) every kWaitSlice
// until done() holds.
template <class Done>
void WaitPumping(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Done done,
                 const WhileWaiting& whileWaiting) {
    if (!whileWaiting) {
        cv.wait(lock, done);
        return;
    }
    while (!cv.wait_for(lock, kWaitSlice, done)) {
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
}

// future.wait(), calling `whileWaiting` every kWaitSlice until the result is there.
template <class T>
void WaitPumping(const std::future<T>& future, const WhileWaiting& whileWaiting) {
    if (!whileWaiting) {
        future.wait();
        return;
    }
    while (future.wait_for(kWaitSlice) != std::future_status::ready) whileWaiting();
}

// work() on a thread of its own while this one calls `whileWaiting` as WaitPumping does:
// for system calls that may wait long for the disk (closing or renaming a large file just
// written) and cannot be cut into slices. Without `whileWaiting`, or without a thread to
// spare, work() runs here.
template <class Work>
std::invoke_result_t<Work&> RunPumping(Work work, const WhileWaiting& whileWaiting) {
    if (whileWaiting) {
        std::future<std::invoke_result_t<Work&>> beside;
        try {
            beside = std::async(std::launch::async, std::ref(work));
        } catch (const std::system_error&) {
            // Done here instead.
        }
        if (beside.valid()) {
            WaitPumping(beside, whileWaiting);
            return beside.get();
        }
    }
    return work();
}

}  // namespace qav
