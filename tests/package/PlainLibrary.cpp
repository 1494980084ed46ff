// An ordinary shared library: none of a package's entry points.
extern "C" {
__attribute__((visibility("default"))) int LumaroPlainLibraryValue();
int LumaroPlainLibraryValue() { return 42; }
}
