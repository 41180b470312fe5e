// The screen's framebuffer and layout (platform/user/screen/screen.h), for
// the display back ends and the programs' tests.
#pragma once
#include "platform/user/screen/screen.h"
