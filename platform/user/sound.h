// Sounds (platform/user/shell/sound.h).
#pragma once
#include "platform/user/shell/sound.h"
#include "platform/user/user.h"
