// The level controls' numbers: volume percent both ways, peaks in dBFS, the
// meter's scale and its full-scale test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/LevelScale.h"

using namespace level_scale;

TEST(LevelScaleTest, VolumePercentRoundsBothWaysAndStaysInRange)
{
    struct Case {
        std::int64_t minimum, maximum, value;
        int percent;
    };
    // The value 32112 is 48.9998 percent of 65535, so 49 shows rounding where cutting off would
    // give 48. Values outside the range, 70000 and -5, are held at its ends.
    const Case cases[] = {
        {0, 65535, 0, 0},        {0, 65535, 65535, 100},   {0, 65535, 32768, 50},
        {0, 65535, 32112, 49},   {0, 65535, 70000, 100},   {0, 65535, -5, 0},
        {100, 200, 150, 50},     {5, 5, 5, 0},             // an empty range reads 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(VolumePercent(c.minimum, c.maximum, c.value), c.percent);
    }
    // Every percent comes back as itself.
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(VolumePercent(0, 65535, VolumeFromPercent(0, 65535, percent)), percent) << percent;
    // Percentages are held to 0 to 100 before they are scaled, and the minimum counts: 50 percent
    // of 100 to 200 is 150.
    EXPECT_EQ(VolumeFromPercent(0, 65535, 100), 65535);
    EXPECT_EQ(VolumeFromPercent(0, 65535, 150), 65535);
    EXPECT_EQ(VolumeFromPercent(0, 65535, -1), 0);
    EXPECT_EQ(VolumeFromPercent(100, 200, 50), 150);
}

TEST(LevelScaleTest, PeaksReadInDbBelowFullScaleOnAMeterWithAFoot)
{
    EXPECT_DOUBLE_EQ(PeakDb(32767, 32767), 0.0);
    // Twenty times the decimal logarithm of the ratio: a half gives -6.02 and a tenth -20. Silence
    // and a full scale of 0 both give minus infinity.
    EXPECT_NEAR(PeakDb(16384, 32767), -6.02, 0.01);
    EXPECT_NEAR(PeakDb(3277, 32767), -20.0, 0.01);
    EXPECT_EQ(PeakDb(0, 32767), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(PeakDb(10, 0), -std::numeric_limits<double>::infinity());

    struct Case {
        double db;
        double fraction;
        const char* text;
    };
    // The fraction is 1 + dB / 50, held to 0 to 1: -6.02 gives 0.8796. The text must not show
    // "-0.0" for -0.04, and from -50 down it names the foot instead of a number.
    const Case cases[] = {
        {0.0, 1.0, "0.0 dBFS"},         {-0.04, 0.9992, "0.0 dBFS"},
        {-6.02, 0.8796, "-6.0 dBFS"},   {-25.0, 0.5, "-25.0 dBFS"},
        {-49.9, 0.002, "-49.9 dBFS"},   {-50.0, 0.0, "below -50 dBFS"},
        {-80.0, 0.0, "below -50 dBFS"}, {-std::numeric_limits<double>::infinity(), 0.0, "below -50 dBFS"},
        {3.0, 1.0, "0.0 dBFS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_NEAR(MeterFraction(c.db), c.fraction, 0.0001);
        EXPECT_EQ(PeakText(c.db), c.text);
    }
}

TEST(LevelScaleTest, FullScaleIsAPeakOfEitherEndOfSixteenBits)
{
    // The server's peaks of 16-bit sound, as the mixer gives them (of 32767):
    // +32767 reads 32766, -32768 reads 32767.
    EXPECT_TRUE(IsFullScale(32767, 32767));
    // One step below the top still counts, which is what lets a peak of +32767 register.
    EXPECT_TRUE(IsFullScale(32766, 32767));
    EXPECT_FALSE(IsFullScale(32765, 32767));
    EXPECT_FALSE(IsFullScale(16000, 32767));
    EXPECT_TRUE(IsFullScale(100, 100));
    EXPECT_FALSE(IsFullScale(98, 100));
    // With a full scale of 0 there is nothing to reach, although the peak equals it.
    EXPECT_FALSE(IsFullScale(0, 0));
}
