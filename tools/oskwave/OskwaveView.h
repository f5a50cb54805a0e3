#pragma once
// The picture of oskwave is the shared wave view (tools/waveview) drawn by
// the cairo painter.

#include "OskwavePainter.h"

#include <WaveView.h>

namespace Oskwave {

using Waveview::valueText;
using Waveview::ViewOptions;
using Waveview::WaveView;

}  // namespace Oskwave
