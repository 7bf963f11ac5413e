// The orvanta-index program.
#include "index/command/index_command.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // Passes every argument after the program's name, sends the summary to stdout, and rewrites
    // progress on one line only when stderr is a terminal.
    return orvanta::runIndexCommand(std::vector<std::string>(argv + 1, argv + argc),
                                    {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
}
