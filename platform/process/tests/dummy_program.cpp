// A program for the process tests: it waits for a signal and ends by it.
#include <unistd.h>

int main() {
    while (true)
        ::pause();
}
