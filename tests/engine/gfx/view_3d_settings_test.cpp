/*
 * Checks how View3DSettings::set() corrects the sample count and render scale it is given, when it
 * warns, and when version() moves. The settings are static, so the fixture puts the defaults back
 * after each test.
 */
#include "engine/gfx/view_3d_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"

using engine::View3DSettings;

namespace {

class View3DSettingsTest : public testing::Test {
protected:
    void TearDown() override { View3DSettings::set({}); }
    engine::LogCapture _log;
};

// What set() keeps of each asked value, and whether it warns.
TEST_F(View3DSettingsTest, KeepsValidValuesAndFallsBackOnOthers) {
    struct Caso {
        int samples;
        float scale;
        int kept_samples;
        float kept_scale;
        bool warns;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Sample counts drop to the nearest supported one: 3 becomes 2 and 16 becomes 8, with a
    // warning, while 1 becomes 0 silently. Scales are held between 0.25 and 1, but NaN and
    // infinity give 0.5.
    const Caso casos[] = {
        {4, 0.8f, 4, 0.8f, false},  {8, 1.0f, 8, 1.0f, false},         {0, 0.25f, 0, 0.25f, false},
        {1, 1.0f, 0, 1.0f, false},  {3, 1.0f, 2, 1.0f, true},          {16, 1.0f, 8, 1.0f, true},
        {-2, 1.0f, 0, 1.0f, true},  {2, 0.1f, 2, 0.25f, true},         {2, 3.0f, 2, 1.0f, true},
        {2, -0.5f, 2, 0.25f, true}, {4, std::nanf(""), 4, 0.5f, true}, {4, inf, 4, 0.5f, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, scale " << c.scale);
        // Gives each case the same starting point. It comes before the log is cleared, so only the
        // next call's warnings count.
        View3DSettings::set({0, 0.5f});
        _log.clear();
        View3DSettings::set({c.samples, c.scale});
        EXPECT_EQ(View3DSettings::get().msaa_samples, c.kept_samples);
        EXPECT_FLOAT_EQ(View3DSettings::get().render_scale, c.kept_scale);
        EXPECT_EQ(_log.warnings().size(), c.warns ? 1u : 0u);
    }
}

TEST_F(View3DSettingsTest, VersionMovesOnlyWhenAValueChanges) {
    View3DSettings::set({4, 1.0f});
    const unsigned v = View3DSettings::version();
    View3DSettings::set({4, 1.0f});
    EXPECT_EQ(View3DSettings::version(), v);
    View3DSettings::set({4, 0.8f});
    EXPECT_EQ(View3DSettings::version(), v + 1);
}

}  // namespace
