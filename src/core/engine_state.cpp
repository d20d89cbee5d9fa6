/*
 * Holds the engine's state in a function-local static, built on first use.
 */
#include "core/engine_state.h"

EngineState &engine() {
    static EngineState state;
    return state;
}
