// Row loops built twice, with AVX2 and without, the one to run picked when
// the program is loaded. A ThreadSanitizer build keeps the plain one: the
// picking runs before the sanitizer's runtime is ready and would crash the
// program at load.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QJN_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QJN_VECTOR_CLONES
#endif
#endif

#ifndef QJN_VECTOR_CLONES
#define QJN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
