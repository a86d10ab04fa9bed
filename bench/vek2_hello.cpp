// A plain C++ program: what starting any program built here costs, the measure that
// `scripts/bench --startup` holds vek2sim's start against.
#include <iostream>

int main() {
    std::cout << "hello\n";
    return 0;
}
