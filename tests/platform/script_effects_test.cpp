/*
 * Runs script effects over small RGBA byte pictures held in plain vectors. Each test opens a
 * session with beginScriptEffects, adds effects, sets their values by effect index, applies them
 * to the picture in place and closes the session with endScriptEffects. The tests pin the turning
 * direction, the settings that must leave every byte alone, and the refusals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/script_effects.h"

namespace {
std::vector<uint8_t> picture(int32_t w, int32_t h) { return std::vector<uint8_t>(size_t(w) * h * 4, 0); }
uint8_t *at(std::vector<uint8_t> &p, int32_t w, int32_t x, int32_t y) { return &p[(size_t(y) * w + x) * 4]; }

TEST(ScriptEffects, RotateTurnsAboutTheCentre) {
    const int32_t w = 5, h = 5;
    auto p = picture(w, h);
    // The picture starts as all zeros, so this single alpha byte is the only mark to follow from
    // (4, 2) to (2, 0).
    at(p, w, 4, 2)[3] = 255;  // right of the centre
    platform::beginScriptEffects();
    ASSERT_TRUE(platform::addEffect(51, 1));
    platform::setEffectValue(0, 3, 90.0);
    platform::setEffectValue(0, 4, 100.0);
    ASSERT_TRUE(platform::runEffectsOnPicture(p.data(), w, h));
    platform::endScriptEffects();
    // A quarter turn counter-clockwise (y down) moves it above the centre.
    EXPECT_EQ(at(p, w, 2, 0)[3], 255);
    EXPECT_EQ(at(p, w, 4, 2)[3], 0);
}

TEST(ScriptEffects, ZeroAngleAndZeroStrengthChangeNothing) {
    const int32_t w = 7, h = 3;
    auto p = picture(w, h);
    // The 84 bytes are all different, because multiples of 7 do not repeat modulo 256 this early,
    // so any moved pixel shows.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7);
    const auto original = p;
    platform::beginScriptEffects();
    ASSERT_TRUE(platform::addEffect(51, 2));
    platform::setEffectValue(0, 3, 0.0);
    platform::setEffectValue(0, 4, 100.0);
    // Effect 0 has full strength but no angle; effect 1 has an angle but no strength.
    platform::setEffectValue(1, 3, 33.0);
    platform::setEffectValue(1, 4, 0.0);
    ASSERT_TRUE(platform::runEffectsOnPicture(p.data(), w, h));
    platform::endScriptEffects();
    EXPECT_EQ(p, original);
}

TEST(ScriptEffects, UnknownEffectsAndScriptsAreRefused) {
    platform::beginScriptEffects();
    EXPECT_FALSE(platform::addEffect(7, 1));
    EXPECT_FALSE(platform::addEffect(51, 0));
    platform::setEffectValue(5, 3, 1.0);  // no such effect: ignored
    EXPECT_FALSE(platform::runEffectsOnPicture(nullptr, 4, 4));
    EXPECT_FALSE(platform::loadEffectScript("/etc/hostname"));
    int32_t w = -1, h = -1;
    EXPECT_FALSE(platform::readEffectScriptSize("/etc/hostname", w, h));
    // A refused read leaves the caller's sizes as they were.
    EXPECT_EQ(w, -1);
    platform::endScriptEffects();
}
}  // namespace
