#include "src/startup.hpp"

// Start-up's result is unused; reaching the end returns 0.
int main() {
    tollen::host::run();
}
