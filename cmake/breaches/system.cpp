// Must not build in the adding machine's view: the screens never start a process.
#include <cstdlib>

int startProcess(int status) {
    status += std::system("true");  // the breach
    return status;
}
