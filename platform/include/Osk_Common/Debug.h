#pragma once
// Diagnostic output; no effect on behaviour. Dropped unless the program names
// a stream for it.

#include <cstdio>

namespace Osk_Common {
namespace Debug {

void Trace(const char* text);
// Where Trace writes; null (the default) drops the text. Not owned.
void setTraceStream(std::FILE* stream);

}  // namespace Debug
}  // namespace Osk_Common
