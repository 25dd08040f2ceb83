#ifndef QUILLMERE_CONSOLE_LOCAL_TIME_H_
#define QUILLMERE_CONSOLE_LOCAL_TIME_H_

#include <cstdint>
#include <string>

namespace quillmere {

// "2026-12-15 14:03", in local time.
std::string localTimeText(std::int64_t seconds);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_LOCAL_TIME_H_
