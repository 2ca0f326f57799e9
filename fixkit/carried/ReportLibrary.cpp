// A stand-in for one report library of the outside statistics module: the fix-up tool only
// carries such a file and copies it byte for byte, so a tiny library of our own marks the place
// and lets the carrying be exercised. It answers its name when asked.
extern "C" __attribute__((visibility("default"))) const char *marrowfield_report_library()
{
    return MARROWFIELD_REPORT_LIBRARY;
}
