// The taskbar's notification area (platform/user/shell/tray.h).
#pragma once
#include "platform/user/shell/tray.h"
#include "platform/user/user.h"
