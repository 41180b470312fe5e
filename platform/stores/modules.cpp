#include "platform/stores/register.h"

namespace stores {

void RegisterModules() {}

}  // namespace stores
