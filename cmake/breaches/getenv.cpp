// Must not build in the adding machine's view: the screens read no environment.
#include <cstdlib>

bool environmentSays(const char* name) {
    const char* value = nullptr;
    value = std::getenv(name);  // the breach
    return value != nullptr;
}
