#pragma once
// Diagnostic output; no effect on behaviour. Dropped unless the program names
// a stream for it.

#include <Osk_Common/Export.h>

#include <cstdio>

namespace Osk_Common {
namespace Debug {

OSK_COMMON_API void Trace(const char* text);
// Where Trace writes; null (the default) drops the text. Not owned.
OSK_COMMON_API void setTraceStream(std::FILE* stream);

}  // namespace Debug
}  // namespace Osk_Common
