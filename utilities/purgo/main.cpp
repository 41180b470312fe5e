// Purgo, the power-on file queue: no window, the exit code says how it went.
#include <cstdio>
#include <string>

#include "platform/kernel/device.h"
#include "utilities/purgo/purgo.h"

int main(int argc, char** argv) {
    std::string error;
    if (!device::ApplyCommandLine(argc, argv, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return purgo::PurgoMain();
}
