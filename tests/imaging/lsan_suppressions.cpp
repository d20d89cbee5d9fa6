// fontconfig 2.14 loses a few hundred bytes while it parses its configuration files (the blocks
// are allocated under XML_ParseBuffer during the first FcInit and never referenced again). That
// leak is the library's own, once per process; the leak checker is told to pass over it and only
// over it, so leaks of the engine still fail the sanitizer build.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
