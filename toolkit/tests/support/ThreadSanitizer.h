// QJN_THREAD_SANITIZER: this program is built with ThreadSanitizer. Its
// runtime defines the global operator new and delete itself (they cannot
// be replaced), so a test program that replaces them to count or fail
// allocations builds without its replacement under it and skips what needs
// it; and a process's resident memory holds the sanitizer's shadow of every
// page written.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QJN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QJN_THREAD_SANITIZER 1
#endif
#endif
