/*
 * Checks the shared global water state the splash draws from. RecordFrameTime sets FrameTime and
 * AgeStep, and ResizeWaterSimulation rebuilds the size-dependent tables and retires every drop.
 * BuildWaterStrips copies VertexGrid into strips, WaterProjection gives the viewing box and eye
 * position, and DropIntervalAfterKey steps the drop interval. Since all of it is global, each test
 * sets what it reads.
 */
#include "WaterGeometry.h"

#include <gtest/gtest.h>

namespace {

// The difference is taken in unsigned 32-bit arithmetic, so a wrapped counter still works: from
// 0xFFFFFFF8 to 5 is 8 + 5 = 13 ticks.
TEST(WaterGeometryTest, FrameTimeIsUnsignedTickDifferenceAndSetsAgeStep) {
    const struct {
        std::uint32_t start, end, frameTime;
        double ageStep;
    } cases[] = {
        {1000, 1013, 13, 10.0},
        {500, 500, 0, 0.0},
        {0xFFFFFFF8u, 5, 13, 10.0},  // the tick counter wrapped inside the frame
    };
    for (const auto& c : cases) {
        RecordFrameTime(c.start, c.end);
        EXPECT_EQ(FrameTime, c.frameTime);
        EXPECT_DOUBLE_EQ(AgeStep, c.ageStep);
    }
}

// The rebuilt direction table counts in width units, so 300 gives 2 x 300 = 600 across; an age at
// or past both MaxAge and 1024 leaves a slot free and fully faded.
TEST(WaterGeometryTest, ResizeSetsSizeAndRemovesEveryRipple) {
    MaskFloatingPointExceptions();
    ResizeWaterSimulation(436, 256);
    BuildRippleProfile();
    AddDrop(100, 100);
    ResizeWaterSimulation(300, 200);
    EXPECT_EQ(WaterWidth, 300);
    EXPECT_EQ(WaterHeight, 200);
    EXPECT_EQ(DirectionTable[31][0].Distance, 600);
    EXPECT_DOUBLE_EQ(VertexGrid[31][31].X, 300.0);
    for (const DropSlot& drop : Drops) {
        EXPECT_GE(drop.Age, drop.MaxAge);
        EXPECT_GE(drop.Age, 1024);
    }
}

// Strip j pairs grid row j, lower, with row j + 1, upper, column by column, so column i lands at
// indices 2i and 2i + 1.
TEST(WaterGeometryTest, StripsRunBottomToTopWithLowerVertexFirst) {
    ResizeWaterSimulation(436, 256);
    // With a zero age step and no drops after the resize, the update leaves every vertex at rest
    // before one is changed by hand.
    AgeStep = 0;
    UpdateWater();
    VertexGrid[5][7].S = 0.25;  // a displaced coordinate must be passed on as it is
    VertexGrid[5][7].T = -0.125;
    WaterStrips strips;
    BuildWaterStrips(strips);
    for (int j = 0; j < WaterStripCount; ++j) {
        for (int i = 0; i < GridSize; ++i) {
            const StripVertex& lower = strips[j][2 * i];
            const StripVertex& upper = strips[j][2 * i + 1];
            ASSERT_FLOAT_EQ(lower.X, static_cast<float>(VertexGrid[i][j].X));
            ASSERT_FLOAT_EQ(lower.Y, static_cast<float>(VertexGrid[i][j].Y));
            ASSERT_FLOAT_EQ(upper.Y, static_cast<float>(VertexGrid[i][j + 1].Y));
            ASSERT_LT(lower.Y, upper.Y);
        }
    }
    EXPECT_FLOAT_EQ(strips[7][10].S, 0.25f);  // (5, 7) is the lower vertex of column 5, strip 7
    EXPECT_FLOAT_EQ(strips[7][10].T, -0.125f);
    EXPECT_FLOAT_EQ(strips[6][11].T, -0.125f);  // and the upper one of strip 6
    // Index 63 is the upper vertex of column 31 in strip 30, the grid's top-right corner at width
    // and height.
    EXPECT_FLOAT_EQ(strips[30][63].X, 436.0f);
    EXPECT_FLOAT_EQ(strips[30][63].Y, 256.0f);
}

TEST(WaterGeometryTest, ProjectionReachesOneUnitBeyondTheGrid) {
    const OrthoBox box = WaterProjection(436, 256);
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 437);
    EXPECT_EQ(box.Bottom, 0);
    EXPECT_EQ(box.Top, 256);
    EXPECT_EQ(box.Near, -200);
    EXPECT_EQ(box.Far, 200);
    EXPECT_EQ(WaterEyePosition.EyeZ, 200);  // the grid lies on the far plane
    EXPECT_EQ(WaterEyePosition.UpY, 1);
}

// From 500, nine presses of + take 50 off each time, reaching the 50 floor; thirty presses of -
// stop at 1000; other keys change nothing.
TEST(WaterGeometryTest, DropIntervalStaysBetween50And1000InStepsOf50) {
    std::int32_t interval = 500;
    for (int press = 0; press < 9; ++press) {
        interval = DropIntervalAfterKey('+', interval);
    }
    EXPECT_EQ(interval, 50);
    EXPECT_EQ(DropIntervalAfterKey('+', interval), 50);
    for (int press = 0; press < 30; ++press) {
        interval = DropIntervalAfterKey('-', interval);
    }
    EXPECT_EQ(interval, 1000);
    EXPECT_EQ(DropIntervalAfterKey('x', 700), 700);
}

}  // namespace
