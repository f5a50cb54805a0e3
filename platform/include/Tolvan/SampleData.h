#pragma once
// The built-in sample design (the data of FakeStaticSimClient), for writing it
// out as a result file.

namespace Tolvan {

class WdbWriter;

// Declares the sample's hierarchy in a fresh writer and appends all its data.
void writeSampleData(WdbWriter& writer);

}  // namespace Tolvan
