// A C++ process that prints one line and ends: the standard library loaded and started, nothing
// else. The least any request of the host can cost, for scripts/process_bench.sh.
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string line = argc > 1 ? argv[1] : "{}";
    std::cout << line << '\n';
    return 0;
}
