/*
 * Trace writes a line, followed by a newline, to a process-wide stream chosen with setTraceStream.
 * The pointer is atomic so it can be swapped while other threads trace, and a null stream or null
 * text writes nothing.
 */
#include <Osk_Common/Debug.h>

#include <atomic>

namespace Osk_Common {
namespace Debug {

namespace {
std::atomic<std::FILE*> g_stream{nullptr};
}

void Trace(const char* text) {
    std::FILE* stream = g_stream.load();
    if (stream && text) {
        std::fputs(text, stream);
        std::fputc('\n', stream);
    }
}

void setTraceStream(std::FILE* stream) {
    g_stream.store(stream);
}

}  // namespace Debug
}  // namespace Osk_Common
