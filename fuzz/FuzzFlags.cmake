# Compiler flags of the fuzz build (VRQ_FUZZ), included by the top-level CMakeLists.txt before any
# library is defined, so that the host library, the engine libraries and every plug-in are built
# with coverage for libFuzzer and with AddressSanitizer and UndefinedBehaviorSanitizer. The fuzz
# targets themselves add libFuzzer's driver (-fsanitize=fuzzer, see fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VRQ_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
# vptr checks compare type information that hidden visibility duplicates per plug-in. -O1 keeps the
# fuzzers fast enough while the stacks stay readable; it comes after the build type's flags.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -O1 -g)
add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
# Code that waits on the clock for the user's eyes only (DelayTicks) does not wait in fuzz builds.
add_compile_definitions(VRQ_FUZZ_BUILD VRQ_SKIP_TICK_DELAYS)
