// glasswingport: for now, lists the contents of a disc image.
#include <cstdio>

#include <fmt/format.h>

int main(int argc, char**) {
    if (argc < 2) {
        fmt::print(stderr, "usage: glasswingport IMAGE\n");
        return 2;
    }
    fmt::print(stderr, "glasswingport: disc image reader not built yet\n");
    return 1;
}
