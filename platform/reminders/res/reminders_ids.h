// Ids of the reminders' resources.
#pragma once

#define IDI_REMINDER 100
