// Injected failures, for tests of what a caller does when the platform fails.
//
// A point is a short name ("module-load", "db-open", "write", ...) that a
// service checks before it does its work; when the point is armed the service
// fails the way it would on a real failure and changes nothing. Points are
// armed in-process (Arm) or, for whole programs, by the environment variable
// SUITE_FAULTS: a comma-separated list of "point" (every call fails) or
// "point:n" (only the n-th call from the start of the process fails).
#pragma once
#include <string_view>

namespace fault {

// Arms a point: with nth 0 every later call fails, else only the nth call
// counted from now.
void Arm(std::string_view point, int nth = 0);
// Disarms every point armed in-process; the environment's list is read again.
void Clear();
// Counts a call at the point; true when this call must fail.
bool Hit(std::string_view point);

}  // namespace fault
