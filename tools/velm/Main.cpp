#include "Command.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Velm::Tools::runVelm(args, std::cout, std::cerr);
}
