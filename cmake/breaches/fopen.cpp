// Must not build in the adding machine's view: the screens open no file; the files port does.
#include <cstdio>

bool openFile(const char* name) {
    std::FILE* file = nullptr;
    file = std::fopen(name, "r");  // the breach
    return file != nullptr;
}
