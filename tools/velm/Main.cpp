/*
 * Hands the process arguments to the velm driver and returns its exit code.
 */
#include "Command.h"

int main(int argc, char** argv) { return Velm::Tools::runVelmMain(argc, argv); }
