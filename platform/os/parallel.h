#pragma once
// Independent pieces of work spread over the machine's cores.
#include <cstddef>
#include <functional>

namespace platform {

// Calls work(0) .. work(count - 1), each once, in no set order and some at the same time, on
// the caller's thread and up to `threads - 1` more; returns when all have returned. work must
// not throw. Where no thread can be started, the caller's thread does every piece.
void forEachInParallel(size_t count, size_t threads, const std::function<void(size_t)>& work);

// How many pieces of work the machine can run at once, at least 1.
size_t hardwareThreads();

}  // namespace platform
