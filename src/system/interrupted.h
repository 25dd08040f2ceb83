#ifndef QUILLMERE_SYSTEM_INTERRUPTED_H_
#define QUILLMERE_SYSTEM_INTERRUPTED_H_

#include <cerrno>

namespace quillmere {

// Calls `call` again for as long as it fails with EINTR: a signal that
// arrived meanwhile is no reason to give up. Not for close(), which must
// never be retried.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace quillmere

#endif  // QUILLMERE_SYSTEM_INTERRUPTED_H_
