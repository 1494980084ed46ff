// Looks like half a package: start-up entry points, but no package-info table. A loader must
// refuse it before running either of them.
#include <cstdlib>

extern "C" {
__attribute__((visibility("default"))) void Initialize();
__attribute__((visibility("default"))) void Finalize();

void Initialize() { std::abort(); }
void Finalize() { std::abort(); }
}
