// The behaviour every plug-in editor shares; each plug-in's test program
// instantiates these tests with its own EditorCase:
//   INSTANTIATE_TEST_SUITE_P(Reverb, EditorCommon, testing::Values(reverbCase()));
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor_test_support.h"

class EditorCommon : public testing::TestWithParam<edtest::EditorCase> {
protected:
    void SetUp() override {
        clearHostCalls();
        effect = GetParam().make();
        ASSERT_NE(effect, nullptr);
    }

    std::unique_ptr<EffectBase> effect;
};
