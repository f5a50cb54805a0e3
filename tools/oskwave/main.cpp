// oskwave: the command-line waveform viewer on the model library.

#include <Osk_Model/Version.h>

#include <cstdio>

int main() {
    std::printf("oskwave, model library %s\n", Osk_Model::Version::getString());
    return 0;
}
