// A companion for the tests of companion control: it claims its profile's presence as Traybell
// does, then waits for a signal and ends by it (so a test sees which signal reached it). Without
// the claim it ends at once with status 3.
#include "app/companion/companion_presence.h"

#include <unistd.h>

int main() {
    const orvanta::CompanionPresence presence;
    if (!presence.isHeld())
        return 3;
    while (true)
        ::pause();
}
