// make_velox_icon: writes the program's icon (host/velox_icon) as a PNG of the given size, for
// the desktop's icon theme.
//
//   make_velox_icon SIZE OUT.png

#include <cstdlib>
#include <iostream>
#include <string>

#include "host/window/velox_icon.h"
#include "tools/rgba_png_writer.h"

namespace {
constexpr int kLargestSize = 1024;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_velox_icon SIZE OUT.png\n";
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 1 || size > kLargestSize) {
        std::cerr << "make_velox_icon: SIZE runs from 1 to " << kLargestSize << "\n";
        return 2;
    }
    const std::string error = host::WriteRgbaPng(argv[2], size, size, host::DrawVeloxIcon(size));
    if (!error.empty()) {
        std::cerr << "make_velox_icon: " << error << "\n";
        return 1;
    }
    return 0;
}
