// Ending a program without freeing what the operating system takes back anyway: a large record
// is thousands of blocks, and freeing them one by one at the very end only costs time. Used
// only after everything that must reach a file or a peer is written, committed and closed; no
// saved byte may depend on a destructor that this skips. A sanitizer build always frees, so
// that its leak check sees every allocation.
#pragma once

namespace rpt::os {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFreeAtEnd = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kFreeAtEnd = true;
#else
inline constexpr bool kFreeAtEnd = false;
#endif
#else
inline constexpr bool kFreeAtEnd = false;
#endif

// Flushes standard output and error and ends the process with code, running no destructors and
// no exit handlers.
[[noreturn]] void endProcessNow(int code);

}  // namespace rpt::os
