// Windows of other processes of the device (platform/user/remote/remote.h).
#pragma once
#include "platform/user/remote/remote.h"
#include "platform/user/user.h"
