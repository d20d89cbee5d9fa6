// A canvas whose blend settings start and end at their defaults, for the compositing tests.
#pragma once
#include "canvas_fixture.h"
#include "composite/blend_settings.h"

class CompositeTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        blendSettings() = BlendSettings{};
    }
    void TearDown() override {
        blendSettings() = BlendSettings{};
        CanvasTest::TearDown();
    }
};
