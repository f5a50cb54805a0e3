#pragma once
// The type objects that a reader hands out: one per type of the design, plus
// the fixed types of scopes, absent objects and the logic elements of buses.

#include "wdb/Tolvan_WdbDesign.h"

#include <Tolvan/IType.h>

#include <memory>
#include <string>
#include <vector>

namespace Tolvan {
namespace Wdb {

// One type object per type of the design, in the design's order (arrays and
// records refer to earlier types only).
std::vector<std::unique_ptr<IType>> makeTypes(const Design& design);
std::unique_ptr<IType> makeLogicType();
// The vector type of a virtual bus.
std::unique_ptr<IType> makeArrayType(std::string name, int64_t left, int64_t right,
                                     const IType* element);
const IType& scopeType();
const IType& absentType();

}  // namespace Wdb
}  // namespace Tolvan
