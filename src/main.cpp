#include "src/lib.hpp"

int main() {
    tollen::host::run();
}
