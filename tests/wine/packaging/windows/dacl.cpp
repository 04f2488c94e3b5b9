// Test helper for the setup tests: prints the DACL of a file in SDDL form.
//   dacl FILE
#include <cstdio>

#include "dacl_text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "dacl FILE\n");
        return 2;
    }
    const std::string dacl = dacl_text::DaclOf(argv[1]);
    std::printf("%s\n", dacl.c_str());
    return dacl == "?" ? 1 : 0;
}
