#pragma once

namespace seed {
int Main(int argc, char** argv);
}
