#pragma once
// The built-in sample design, written into a writer.

namespace Tolvan {

class WdbWriter;

namespace Sample {

// Design and data of the sample; see Tolvan_SampleDesign.cpp.
void build(WdbWriter& writer);

constexpr long long kEndTimeFs = 5000000000LL;  // 5 us: the latest time of the sample

}  // namespace Sample
}  // namespace Tolvan
