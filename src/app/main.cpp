/*
 * Hands the process's arguments to `runCommandLine` and exits with what it returns.
 */
#include "app/command_line.hpp"

int main(int argc, char** argv) { return quorvel::runCommandLine(argc, argv); }
