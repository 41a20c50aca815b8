// The options every program of a sanitized build starts with, before those of ASAN_OPTIONS.
//
// LeakSanitizer's own reading of the thread-local storage of libraries loaded at run time (Qt's
// image plugins load libjpeg, which has some) mistakes glibc's layout now and then and crashes
// the check at exit (google/sanitizers#1322). Leaks of ours are found without it: what this
// program allocates is reached from its own memory, not from those libraries' storage.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
