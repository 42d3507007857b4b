// Preloaded beside the address sanitizer's runtime into jalv.gtk3, which is not built with
// it. The runtime then starts at the first allocation, which a library's constructor makes
// inside bindtextdomain while it holds gettext's lock; starting, it looks for a demangler
// and, finding none, reads dlerror, which translates its message under the same lock and
// waits forever. With a demangler to find (one that demangles nothing) it starts at once.
extern "C" __attribute__((visibility("default"))) char* swift_demangle(const char*, unsigned long, char*,
                                                                       unsigned long*, unsigned) {
  return nullptr;
}
