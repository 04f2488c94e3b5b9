/*
 * Checks the ripple simulation for the usual 436 x 256 window. Drops live in fixed slots, and a
 * slot is busy while Age is below MaxAge. UpdateWater advances each slot's age by the rounded
 * AgeStep, then moves each vertex's S and T off their rest values S0 and T0. Each drop pushes
 * along the direction from its cell by the profile value at the phase, age minus distance, faded
 * by (1 - age / 1024) squared, as the push tests work out.
 */
#include "Water.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The window's usual client size.
class WaterTest : public ::testing::Test {
  protected:
    // Every table is global, so each test starts from freshly built ones and a zero age step.
    void SetUp() override {
        MaskFloatingPointExceptions();
        WaterWidth = 436;
        WaterHeight = 256;
        AgeStep = 0;
        BuildDirectionTable();
        BuildRippleProfile();
        BuildVertexGrid();
    }

    // Every slot busy with a drop in the given cell and age, long-lived.
    static void FillSlots(int cellX, int cellY, int age) {
        for (DropSlot& drop : Drops) {
            // A MaxAge of 100000 keeps each slot busy for any age the tests use.
            drop = DropSlot{cellX, cellY, age, 100000};
        }
    }
};

// Halves go to the even neighbour, values beyond the int32 range saturate, and NaN gives
// INT32_MIN; masking first keeps the conversion from trapping.
TEST(RoundToIntTest, RoundsHalvesToEvenAndSaturates) {
    MaskFloatingPointExceptions();
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {{0.5, 0},          {1.5, 2},           {2.5, 2},         {-0.5, 0},
                 {-1.5, -2},        {2.4, 2},           {2.6, 3},         {12.3, 12},
                 {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {NAN, INT32_MIN}, {INFINITY, INT32_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
    }
}

TEST_F(WaterTest, RippleProfileMatchesReferenceValues) {
    const struct {
        int k;
        double value;
    } cases[] = {{1, 0.0000713}, {10, 0.017143},  {25, 0.084836}, {47, 0.148094},
                 {50, 0.147010}, {100, 0.000649}, {149, 0.061099}};
    for (const auto& c : cases) {
        EXPECT_NEAR(RippleProfile[c.k], c.value, 5e-7) << "k = " << c.k;
    }
    EXPECT_EQ(RippleProfile[0], 0.0);
    EXPECT_EQ(RippleProfile[1023], 0.0);
}

// The peak at 47 is the phase the push tests use, so a neighbour gets the strongest displacement.
TEST_F(WaterTest, RippleProfilePeaksJustBehindTheFront) {
    int peak = 0;
    for (int k = 0; k < ProfileLength; ++k) {
        if (RippleProfile[k] > RippleProfile[peak]) {
            peak = k;
        }
    }
    EXPECT_EQ(peak, 47);
}

// Distances count width units, 2 x 436 = 872 across 31 cells. One cell is therefore 872 / 31 ≈
// 28.1, rounded to 28, and the far corner is 872 x 1.414 ≈ 1233. The directions are unit vectors:
// (3, 4) becomes (0.6, 0.8).
TEST_F(WaterTest, DirectionTableDistancesScaleWithWidthOnly) {
    EXPECT_EQ(DirectionTable[1][0].Distance, 28);
    EXPECT_EQ(DirectionTable[16][16].Distance, 636);
    EXPECT_EQ(DirectionTable[31][0].Distance, 872);
    EXPECT_EQ(DirectionTable[0][31].Distance, 872);
    EXPECT_EQ(DirectionTable[31][31].Distance, 1233);
    EXPECT_EQ(DirectionTable[0][0].DirX, 0.0);
    EXPECT_EQ(DirectionTable[0][0].DirY, 0.0);
    EXPECT_NEAR(DirectionTable[3][4].DirX, 0.6, 1e-12);
    EXPECT_NEAR(DirectionTable[3][4].DirY, 0.8, 1e-12);

    WaterHeight = 10;  // the height plays no part
    BuildDirectionTable();
    EXPECT_EQ(DirectionTable[31][31].Distance, 1233);
}

TEST_F(WaterTest, DropLifetimeUsesFarthestCorner) {
    EXPECT_EQ(DropLifetime(0, 0), 787);
    EXPECT_EQ(DropLifetime(16, 16), 479);
    EXPECT_EQ(DropLifetime(31, 31), 768);
    WaterWidth = 500;
    EXPECT_EQ(DropLifetime(0, 0), 878);
}

// Building the grid also retires every slot, with an age past any fade and MaxAge 0; S0 and T0 run
// from 0 to 1 in steps of 1/31.
TEST_F(WaterTest, VertexGridSpansTheAreaAndSilencesAllSlots) {
    EXPECT_EQ(Diagonal, 506);  // sqrt(436^2 + 256^2) = 505.6
    for (const DropSlot& drop : Drops) {
        EXPECT_EQ(drop.Age, Diagonal + 1024);
        EXPECT_EQ(drop.MaxAge, 0);
    }
    EXPECT_EQ(VertexGrid[0][0].X, 0.0);
    EXPECT_DOUBLE_EQ(VertexGrid[31][31].X, 436.0);
    EXPECT_DOUBLE_EQ(VertexGrid[31][31].Y, 256.0);
    EXPECT_DOUBLE_EQ(VertexGrid[31][0].S0, 1.0);
    EXPECT_DOUBLE_EQ(VertexGrid[0][31].T0, 1.0);
    EXPECT_DOUBLE_EQ(VertexGrid[10][20].S0, 10 / 31.0);
    EXPECT_DOUBLE_EQ(VertexGrid[10][20].T0, 20 / 31.0);
}

TEST_F(WaterTest, UpdateWithoutDropsLeavesEveryVertexAtRest) {
    AgeStep = 12.3;
    UpdateWater();
    for (const auto& column : VertexGrid) {
        for (const WaterVertex& vertex : column) {
            EXPECT_EQ(vertex.S, vertex.S0);
            EXPECT_EQ(vertex.T, vertex.T0);
        }
    }
}

// Free slots age too. AddDrop starts age at 28, equal here to one cell's distance, and the steps
// round half to even, so 2.5 adds 2 and 3.5 adds 4.
TEST_F(WaterTest, UpdateAdvancesEveryAgeByRoundedStep) {
    const struct {
        double step;
        int added;
    } cases[] = {{0, 0}, {12.3, 12}, {2.5, 2}, {3.5, 4}};
    for (const auto& c : cases) {
        BuildVertexGrid();
        AddDrop(100, 100);  // one busy slot; the others stay free
        AgeStep = c.step;
        UpdateWater();
        EXPECT_EQ(Drops[0].Age, 28 + c.added) << c.step;
        EXPECT_EQ(Drops[5].Age, Diagonal + 1024 + c.added) << c.step;
    }
}

// The drop's own cell has distance 0 and direction (0, 0), so it never moves. Vertices the front
// has not reached get phase 0, where the profile is 0.
TEST_F(WaterTest, DropPushesPassedVerticesOutwardsButNotItsOwnCell) {
    FillSlots(10, 10, 0);
    Drops[0] = DropSlot{10, 10, 28 + 47, 1000};  // phase 47 one cell to the right
    // Still busy, but past age 1024, so these slots add nothing.
    for (int d = 1; d < DropSlotCount; ++d) {
        Drops[d].Age = 5000;  // faded
    }
    UpdateWater();
    const double fade = std::pow(1 - 75 / 1024.0, 2);
    EXPECT_EQ(VertexGrid[10][10].S, VertexGrid[10][10].S0);
    EXPECT_EQ(VertexGrid[10][10].T, VertexGrid[10][10].T0);
    // right neighbour: phase 75 - 28 = 47, pushed along +x only
    EXPECT_NEAR(VertexGrid[11][10].S - VertexGrid[11][10].S0, RippleProfile[47] * fade, 1e-12);
    EXPECT_EQ(VertexGrid[11][10].T, VertexGrid[11][10].T0);
    // left neighbour: the same amount towards -x
    EXPECT_NEAR(VertexGrid[9][10].S - VertexGrid[9][10].S0, -RippleProfile[47] * fade, 1e-12);
    // below: towards -y
    EXPECT_NEAR(VertexGrid[10][9].T - VertexGrid[10][9].T0, -RippleProfile[47] * fade, 1e-12);
    // far away: the front has not arrived (phase clamped to 0)
    EXPECT_EQ(VertexGrid[30][30].S, VertexGrid[30][30].S0);
}

// With every slot holding the same drop the pushes add up, giving twelve times the single push of
// the test above.
TEST_F(WaterTest, ContributionsOfSlotsAddUpAndFadeToNothingAt1024) {
    FillSlots(0, 0, 28 + 47);
    UpdateWater();
    const double fade = std::pow(1 - 75 / 1024.0, 2);
    EXPECT_NEAR(VertexGrid[1][0].S - VertexGrid[1][0].S0, 12 * RippleProfile[47] * fade, 1e-12);

    // At age 1024 the fade (1 - 1024 / 1024) squared is 0.
    FillSlots(0, 0, 1024);
    UpdateWater();
    EXPECT_EQ(VertexGrid[1][0].S, VertexGrid[1][0].S0);
}

// A cell is the rounded x * 32 / width, clamped to 0..31. For example, 436 gives 32, clamped to
// 31, and y 4 gives 4 * 32 / 256 = 0.5, which rounds to 0.
TEST_F(WaterTest, AddDropMapsPixelsToCellsOnA32Scale) {
    const struct {
        int x, y, cellX, cellY;
    } cases[] = {
        {436, 4, 31, 0},   // 32 clamped; 0.5 rounds to even 0
        {218, 12, 16, 2},  // 1.5 rounds to 2
        {0, 20, 0, 2},     // 2.5 rounds to even 2
        {5000, 256, 31, 31},
        {-50, -50, 0, 0},  // outside the water: the edge cell, never outside the table
    };
    for (const auto& c : cases) {
        BuildVertexGrid();
        AddDrop(c.x, c.y);
        EXPECT_EQ(Drops[0].CellX, c.cellX) << c.x;
        EXPECT_EQ(Drops[0].CellY, c.cellY) << c.y;
        EXPECT_EQ(Drops[0].Age, 28);
        EXPECT_EQ(Drops[0].MaxAge, DropLifetime(c.cellX, c.cellY));
    }
}

// While all slots are busy a drop is dropped silently. Once slots free up, the lowest free index
// is taken first, here 0, then 2.
TEST_F(WaterTest, AddDropTakesLowestFreeSlotAndIgnoresRequestWhenAllBusy) {
    FillSlots(3, 3, 50);
    const auto before = Drops;
    AddDrop(200, 100);
    for (int d = 0; d < DropSlotCount; ++d) {
        EXPECT_EQ(Drops[d].CellX, before[d].CellX);
        EXPECT_EQ(Drops[d].Age, before[d].Age);
    }

    Drops[2].Age = Drops[2].MaxAge;  // free: age reached its lifetime
    Drops[0].Age = Drops[0].MaxAge + 7;
    AddDrop(218, 12);
    EXPECT_EQ(Drops[0].CellX, 16);
    EXPECT_EQ(Drops[0].Age, 28);
    EXPECT_EQ(Drops[2].CellX, 3);
    AddDrop(218, 12);
    EXPECT_EQ(Drops[2].CellX, 16);
}

// The age stops at INT32_MAX, far past 1024, so the saturated slot pushes nothing.
TEST_F(WaterTest, AgesSaturateInsteadOfWrappingNegative) {
    FillSlots(0, 0, INT32_MAX - 5);
    AgeStep = 100;
    UpdateWater();
    EXPECT_EQ(Drops[0].Age, INT32_MAX);
    EXPECT_EQ(VertexGrid[1][0].S, VertexGrid[1][0].S0);
}

// A zero size makes the pixel-to-cell scale divide by zero; masked, that gives infinity or NaN
// instead of a trap, and the cell must still land inside the grid.
TEST(WaterFloatingPointTest, DivisionByZeroGivesInfinityOnceMasked) {
    MaskFloatingPointExceptions();
    volatile double zero = 0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    WaterWidth = 0;  // outside the contract, but must not crash
    WaterHeight = 0;
    BuildDirectionTable();
    BuildVertexGrid();
    AddDrop(10, 10);
    UpdateWater();
    EXPECT_GE(Drops[0].CellX, 0);
    EXPECT_LT(Drops[0].CellX, GridSize);
}

}  // namespace
