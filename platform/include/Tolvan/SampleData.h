#pragma once
// The built-in sample design (the data of FakeStaticSimClient), for writing it
// out as a result file.

#include <Tolvan/Export.h>

namespace Tolvan {

class WdbWriter;

// Declares the sample's hierarchy in a fresh writer and appends all its data.
TOLVAN_API void writeSampleData(WdbWriter& writer);

}  // namespace Tolvan
