// The fuzz programs keep every shared library they load until they exit.
//
// libFuzzer registers the coverage counters of each library as it is loaded and reads them after
// every input; a library that the host unloads when its session ends would leave it reading
// memory that is gone, and loading it again would register a second set. This definition takes
// the place of the C library's dlclose for the program and the libraries it loads (the host
// library calls dlclose by name), so a plug-in stays mapped, and a later dlopen of the same file
// finds it loaded.
extern "C" int dlclose(void*) { return 0; }
