// Scanner acquisition over SANE. TWAIN's availability query becomes "a SANE device can be listed";
// its source dialog becomes a setting the host makes (a device name, the first listed device by
// default) together with device options by name; the acquisition reads one colour picture at the
// device's resolution into the new-RGBA buffer with alpha 255.
#include <string>
#include <utility>

#include "exchange/new_rgba.h"
#include "platform/scanner.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
struct ScannerSettings {
    std::string device;  // empty: the first listed device
    platform::ScanOptions options;
};
ScannerSettings gScanner;
}  // namespace

extern "C" PLX_API int32_t PLX_IsTwain(void) {
    return guarded(error_text::IsTwain, 0, [] { return platform::scannerChooseDevice(std::string()).empty() ? 0 : 1; });
}

extern "C" PLX_API int32_t PLX_TwainSelectSource(void) {
    return guarded(error_text::TwainSelectSource, 0,
                   [] { return platform::scannerChooseDevice(gScanner.device).empty() ? 0 : 1; });
}

extern "C" PLX_API int32_t PLX_TwainAcquire(void) {
    return guarded(error_text::TwainAcquire, 0, []() -> int32_t {
        codec::Picture picture;
        std::string detail;
        switch (platform::scanOnePicture(gScanner.device, gScanner.options, picture, detail)) {
            case platform::ScanResult::NoDevice: return 0;
            case platform::ScanResult::Failed: setLastError(error_text::TwainAcquire); return 0;
            case platform::ScanResult::Picture: break;
        }
        return installNewRGBA(std::move(picture)) ? 1 : 0;
    });
}

extern "C" PLX_API void PLX_TwainSetSource(const char *deviceName) {
    guarded(error_text::TwainSetSource, [&] { gScanner.device = deviceName ? deviceName : ""; });
}

extern "C" PLX_API int32_t PLX_TwainSetOption(const char *name, const char *value) {
    return guarded(error_text::TwainSetOption, 0, [&]() -> int32_t {
        if (!name) {
            gScanner.options.clear();
            return 1;
        }
        if (!*name || !value || gScanner.options.size() >= 64) return 0;
        for (auto &option : gScanner.options)
            if (option.first == name) {
                option.second = value;
                return 1;
            }
        gScanner.options.emplace_back(name, value);
        return 1;
    });
}
