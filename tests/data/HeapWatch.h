// A watch over the heap while it is armed: the blocks freed whose bytes still hold a secret, and the
// largest block allocated. It works through the sanitizer runtime's allocator hooks and is
// available only in a sanitizer build (Install answers false elsewhere, and the test skips).
#pragma once

#include <cstddef>
#include <cstring>

// The sanitizer runtime's allocator hooks: the free hook sees every block before it goes back to
// the heap. Weak, so that a build without the sanitizers links and skips the test that uses them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* block) __attribute__((weak));
}

namespace testing_helpers {

// Counts the blocks freed while armed whose bytes still hold the secret, and keeps the size of the
// largest block allocated while armed. Runs inside malloc and free: it allocates nothing.
struct HeapWatch {
    static inline volatile bool armed = false;
    static inline const char* secret = nullptr;
    static inline size_t secretLength = 0;
    static inline volatile int found = 0;
    static inline volatile size_t largest = 0;
    static void OnFree(const volatile void* block) {
        if (!armed || !block || secretLength == 0) return;
        const size_t size = __sanitizer_get_allocated_size(block);
        const void* bytes = const_cast<const void*>(block);
        if (size >= secretLength && memmem(bytes, size, secret, secretLength)) found = found + 1;
    }
    static void OnMalloc(const volatile void*, size_t size) {
        if (armed && size > largest) largest = size;
    }
    static bool Install(const char* text) {
        if (!__sanitizer_install_malloc_and_free_hooks || !__sanitizer_get_allocated_size) return false;
        secret = text;
        secretLength = std::strlen(text);
        // The runtime takes a pair of hooks only.
        return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    }
};

}  // namespace testing_helpers
