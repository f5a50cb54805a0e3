#pragma once
// What the time ruler draws with: implemented by the viewer, which also formats the labels.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

class OSK_MODEL_API IRulerFeaturePainter {
public:
    // Kinds of tick passed to drawTick.
    static constexpr int kMinorTick = 0;
    static constexpr int kHalfUnitTick = 1;
    static constexpr int kUnitTick = 2;  // a whole normalized time unit
    static constexpr int kLabelTick = 3;

    virtual ~IRulerFeaturePainter();

    // Width in pixels of the label the painter would draw for this time.
    virtual int getLabelWidth(int64_t time) const = 0;
    // x: pixel column from the left edge of the ruler.
    virtual void drawTick(int x, int kind) const = 0;
    // The last two arguments are reserved; the ruler passes 0 for both.
    virtual void drawLabel(int x, int64_t time, int reserved1, int reserved2) const = 0;
};

}  // namespace Osk_Model
