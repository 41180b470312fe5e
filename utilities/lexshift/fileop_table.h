// The device's table of file operations, in its order (fileop_table.cpp says
// what it holds).
#pragma once
#include <span>

#include "utilities/lexshift/fileops.h"

namespace lexshift {

std::span<const FileOpEntry> FileOperationTable();

}  // namespace lexshift
