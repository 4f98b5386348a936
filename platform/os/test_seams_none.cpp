/*
 * Seams of the shipped build: pausing and stopping do nothing, and each lookup returns the shipped
 * value unchanged.
 */
#include "platform/os/test_seams.h"

namespace platform::seams {

void pauseAt(std::string_view) {}

void stopAfter(std::string_view, int) {}

int timeLimitSeconds(std::string_view, int shipped) { return shipped; }

std::string converter(std::string shipped) { return shipped; }

std::vector<std::string> libraries(std::string_view, std::vector<std::string> shipped) {
  return shipped;
}

}  // namespace platform::seams
