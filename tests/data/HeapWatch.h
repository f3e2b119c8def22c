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
size_t __asan_get_alloc_stack(void* block, void** trace, size_t size, int* threadId) __attribute__((weak));
int __sanitizer_get_module_and_offset_for_pc(void* pc, char* modulePath, size_t modulePathLength, void** offset)
    __attribute__((weak));
}

namespace testing_helpers {

// Counts the blocks freed while armed whose bytes still hold the secret, and keeps the size of the
// largest block allocated while armed. Runs inside malloc and free: it allocates nothing.
//
// Libraries of others that keep copies of a secret in blocks of their own (a database client
// library frees its copy of a login unwiped) can be left out: `foreign` lists parts of their file
// names, and a block whose allocation was asked for by code in such a library is not counted. The
// code that asked is the first frame of the block's allocation that lies outside the sanitizer
// runtime and the C and C++ runtime libraries.
struct HeapWatch {
    static inline const char* const* foreign = nullptr;  // null-terminated list, or null
    static inline volatile bool armed = false;
    static inline const char* secret = nullptr;
    static inline size_t secretLength = 0;
    static inline volatile int found = 0;
    static inline volatile size_t largest = 0;
    static void OnFree(const volatile void* block) {
        if (!armed || !block || secretLength == 0) return;
        const size_t size = __sanitizer_get_allocated_size(block);
        const void* bytes = const_cast<const void*>(block);
        if (size >= secretLength && memmem(bytes, size, secret, secretLength) && !AskedForByForeignCode(block))
            found = found + 1;
    }
    static bool AskedForByForeignCode(const volatile void* block) {
        if (!foreign || !__asan_get_alloc_stack || !__sanitizer_get_module_and_offset_for_pc) return false;
        void* trace[32];
        int thread = 0;
        const size_t frames = __asan_get_alloc_stack(const_cast<void*>(block), trace, 32, &thread);
        static const char* const runtimes[] = {"libasan", "libubsan", "libstdc++", "libc.so", nullptr};
        for (size_t i = 0; i < frames; ++i) {
            char path[512];
            void* offset = nullptr;
            if (!__sanitizer_get_module_and_offset_for_pc(trace[i], path, sizeof path, &offset)) return false;
            if (Names(path, runtimes)) continue;
            return Names(path, foreign);
        }
        return false;
    }
    static bool Names(const char* path, const char* const* parts) {
        for (; *parts; ++parts)
            if (std::strstr(path, *parts)) return true;
        return false;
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
