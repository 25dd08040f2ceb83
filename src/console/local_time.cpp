/*
 * Formats epoch seconds as local time, cut to the minute.
 */
#include "console/local_time.h"

#include <ctime>

namespace quillmere {

std::string localTimeText(std::int64_t seconds) {
  const std::time_t time = seconds;
  std::tm local{};
  // Returned empty when localtime_r cannot convert the time.
  char text[32] = "";
  if (::localtime_r(&time, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  }
  return text;
}

}  // namespace quillmere
