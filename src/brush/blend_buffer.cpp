#include "brush/blend_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/engine_state.h"
#include "core/last_error.h"

void setBlendBufferCount(int32_t n) {
    guarded("SetBlendBufferCount Excpt", [n] {
        EngineState &state = engine();
        BlendBuffers &blend = state.blend;
        const int32_t count = std::clamp(n, 0, kBlendBufferCapacity);
        if (count != blend.count) {
            for (BlendBuffer &buffer : blend.buffers) {
                buffer.pixels.reset();
                buffer.stride = 0;
            }
            const size_t side = static_cast<size_t>(std::max(0, state.maxBrushSize));
            for (int32_t i = 0; i < count; ++i) {
                BlendBuffer &buffer = blend.buffers[i];
                buffer.pixels = x_NewShortUndoReduce(side * side * 4);
                if (buffer.pixels) std::memset(buffer.pixels.get(), 0, side * side * 8);
                buffer.stride = static_cast<int32_t>(side * 4);
            }
            blend.count = count;
        }
        blend.selected = 0;
    });
}
