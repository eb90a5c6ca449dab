// The executable of the updater tests' stand-in release: a real program whose
// output shows that the installed file is the new one.
#include <cstdio>

int main() {
    std::puts("payload 0.1.39");
    return 0;
}
