// manifest-check: the manifest kind of the checking tool on its own, until the tool takes kinds.
#include "manifest_check.h"

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i)
        status |= checkManifest(argv[i]);
    return status;
}
