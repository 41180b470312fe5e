#include "tools/store-seed/seed.h"

namespace seed {
int Main(int, char**) { return 0; }
}  // namespace seed
