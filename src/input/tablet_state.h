// The tablet's part of the engine state: the open pen context, the pressure range and scale, the
// packets of the last read and the running pressure the queries hand out.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/tablet_device.h"

constexpr int32_t kTabletPacketCapacity = 256;

struct TabletContext {
    int fd = -1;
    bool ownsDevice = false;  // the descriptor is a device this context opened (closed with it)
    platform::PenDevice device;
    platform::TabletDecoder decoder;
    std::deque<platform::TabletPacket> queue;  // decoded, not yet read
};

struct TabletState {
    std::unique_ptr<TabletContext> context;  // the open context, or none
    void *tabletWindow = nullptr;
    int32_t pressureMin = 0, pressureMax = 0, pressureRange = 0;
    float pressureScale = 0.0f;
    platform::TabletPacket packets[kTabletPacketCapacity] = {};
    int32_t packetCount = 0;
    int32_t originX = 0, originY = 0;
    int32_t currentPressure = 100;
};

// The tablet state of the process (kept with the input services, beside the engine state).
TabletState &tabletState();

// Opens a context that reads raw input_event records from `fd` with the given axes (the descriptor
// stays the caller's). What PLX_InitTablet does once it found a device, open to tests that feed
// a pipe. Replaces a context that was open.
int32_t openTabletStream(int fd, const platform::TabletGeometry &geometry);
