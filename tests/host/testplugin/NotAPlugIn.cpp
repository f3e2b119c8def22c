// A shared library without GetPlugIn: the host must report it and go on.
extern "C" __attribute__((visibility("default"))) int NotAPlugInMarker() { return 1; }
