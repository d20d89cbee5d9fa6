// Pen tablet input: a context over the first pen device, packets read from its queue, and the
// position, pressure and status queries of each packet.
#include <fcntl.h>

#include <algorithm>
#include <utility>

#include "input/tablet_state.h"
#include "platform/host_desktop.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

TabletState &tabletState() {
    static TabletState state;
    return state;
}

namespace {
TabletState &tablet() { return tabletState(); }

bool validPacket(int32_t index) {
    const TabletState &t = tablet();
    return t.context && uint32_t(index) < uint32_t(t.packetCount);
}

void setPressureRange(int32_t minimum, int32_t maximum) {
    TabletState &t = tablet();
    t.pressureMin = minimum;
    t.pressureMax = maximum;
    t.pressureRange = int32_t(uint32_t(maximum) - uint32_t(minimum));
    // The range taken as unsigned; a range of 0 scales by infinity, as the division gives.
    t.pressureScale = 100.0f / float(uint32_t(t.pressureRange));
}

// Pulls what the device has queued into the context's queue; a closed stream closes nothing here.
void drainDevice(TabletContext &c) { platform::readTabletEvents(c.fd, c.decoder, c.queue); }

int32_t scaledPressure(uint32_t raw) {
    // Truncated toward zero; an infinite or huge product is kept to the int range.
    const double p = double(raw) * double(tablet().pressureScale);
    if (!(p < 2147483647.0)) return 2147483647;
    return int32_t(p);
}
}  // namespace

int32_t openTabletStream(int fd, const platform::TabletGeometry &geometry) {
    TabletState &t = tablet();
    if (fd < 0) return 0;
    // Reads never wait: a poll takes what is queued and returns.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return 0;
    auto context = std::make_unique<TabletContext>();
    context->fd = fd;
    context->decoder = platform::TabletDecoder(geometry);
    setPressureRange(geometry.pressure.minimum, geometry.pressure.maximum);
    t.context = std::move(context);
    t.packetCount = 0;
    return 1;
}

extern "C" PLX_API int32_t PLX_InitTablet(void *hostWindow) {
    return guarded(error_text::InitTablet, int32_t(0), [&]() -> int32_t {
        TabletState &t = tablet();
        t.tabletWindow = hostWindow;
        platform::PenDevice device;
        if (!platform::openPenDevice(device)) return 0;
        platform::TabletGeometry geometry;
        geometry.x = device.x;
        geometry.y = device.y;
        geometry.pressure = device.pressure;
        // Positions in screen pixels when a screen is known, else in device units.
        platform::screenSize(geometry.screenWidth, geometry.screenHeight);
        const int32_t opened = openTabletStream(device.fd, geometry);
        if (!opened) {
            platform::closePenDevice(device);
            return 0;
        }
        t.context->ownsDevice = true;
        t.context->device = std::move(device);
        return opened;
    });
}

extern "C" PLX_API void PLX_CloseTablet(void) {
    guarded(error_text::CloseTablet, [&] {
        TabletState &t = tablet();
        if (!t.context) return;
        if (t.context->ownsDevice) platform::closePenDevice(t.context->device);
        t.context.reset();
        t.packetCount = 0;
    });
}

extern "C" PLX_API int32_t PLX_SetTabletOrigin(void) {
    return guarded(error_text::SetTabletOrigin, int32_t(0), [&]() -> int32_t {
        TabletState &t = tablet();
        if (!t.context) return 0;
        int32_t x = 0, y = 0;
        if (!platform::windowOriginOnScreen(t.tabletWindow, x, y)) return 0;
        t.originX = x;
        t.originY = y;
        return 1;
    });
}

extern "C" PLX_API int32_t PLX_ReadTabletPackets(void) {
    return guarded(error_text::ReadTabletPackets, int32_t(0), [&]() -> int32_t {
        TabletState &t = tablet();
        t.packetCount = 0;
        if (!t.context) return 0;
        TabletContext &c = *t.context;
        drainDevice(c);
        // The queue holds 256 packets; older ones beyond that were lost, and the next one says so.
        bool lost = false;
        while (c.queue.size() > size_t(kTabletPacketCapacity)) {
            c.queue.pop_front();
            lost = true;
        }
        if (lost) c.queue.front().status |= platform::kPacketQueueError;
        const int32_t n = int32_t(std::min<size_t>(c.queue.size(), kTabletPacketCapacity));
        for (int32_t i = 0; i < n; ++i) {
            t.packets[i] = c.queue.front();
            c.queue.pop_front();
        }
        t.packetCount = n;
        return n;
    });
}

extern "C" PLX_API void PLX_ResetTabletPressure(void) {
    guarded(error_text::ResetTabletPressure, [&] {
        TabletState &t = tablet();
        t.currentPressure = 10;
        if (!t.context) return;
        TabletContext &c = *t.context;
        drainDevice(c);
        for (int i = 0; i < 1000 && !c.queue.empty(); ++i) c.queue.pop_front();
    });
}

extern "C" PLX_API int32_t PLX_ReadTabletPressure(int32_t packetIndex) {
    return guarded(error_text::ReadTabletPressure, int32_t(0), [&]() -> int32_t {
        TabletState &t = tablet();
        if (!t.context) return t.currentPressure;
        if (validPacket(packetIndex)) {
            int32_t p = scaledPressure(t.packets[packetIndex].pressure);
            if (p == 0) p = 1;
            t.currentPressure = p;
            return p;
        }
        // No packet: a mouse stroke climbs to full pressure in a few steps.
        const int32_t p = t.currentPressure;
        t.currentPressure = std::min(100, p + 25);
        return p;
    });
}

extern "C" PLX_API int32_t PLX_ReadRawTabletPressure(int32_t packetIndex) {
    return guarded(error_text::ReadRawTabletPressure, int32_t(0), [&]() -> int32_t {
        return validPacket(packetIndex) ? scaledPressure(tablet().packets[packetIndex].pressure) : 0;
    });
}

extern "C" PLX_API int32_t PLX_IsPacketInvert(int32_t packetIndex) {
    return guarded(error_text::IsPacketInvert, int32_t(0), [&]() -> int32_t {
        return validPacket(packetIndex) && (tablet().packets[packetIndex].status & platform::kPacketInverted) ? 1 : 0;
    });
}

extern "C" PLX_API int32_t PLX_PacketStatus(int32_t packetIndex) {
    return guarded(error_text::PacketStatus, int32_t(0), [&]() -> int32_t {
        return validPacket(packetIndex) ? int32_t(tablet().packets[packetIndex].status) : 0;
    });
}

extern "C" PLX_API int32_t PLX_ReadTabletX(int32_t packetIndex) {
    return guarded(error_text::ReadTabletX, int32_t(0), [&]() -> int32_t {
        return validPacket(packetIndex)
                   ? int32_t(uint32_t(tablet().packets[packetIndex].x) - uint32_t(tablet().originX))
                   : 0;
    });
}

extern "C" PLX_API int32_t PLX_ReadTabletY(int32_t packetIndex) {
    return guarded(error_text::ReadTabletY, int32_t(0), [&]() -> int32_t {
        return validPacket(packetIndex)
                   ? int32_t(uint32_t(tablet().packets[packetIndex].y) - uint32_t(tablet().originY))
                   : 0;
    });
}
