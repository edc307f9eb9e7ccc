// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"

#include <climits>
#include <cmath>

// Pins down how drops enter, leave and sit in the one-based global table Drops: what a spray
// draws, how positions become pixels, and what adding and deleting do at the table's edges. The
// spray tests put a known seed into RandSeed, call SprayDrops and read the slots back; the table
// tests fill slots with AddDrop, copy them, change the table and compare. Except for the pixel
// mapping, the tests use the ModelTest fixture, because Drops and DropCount outlive a test.
struct SprayCase {
    const char* Name;
    DrawSeed Draws;
    double X, Y;
    double Charge;
    double Radius;
    int ScreenX, ScreenY;
};

class SprayDraws : public ModelTest {};

// The draws (a, b, c, d) give X = (a - 13) * 2 um, Y = (b - 40) * 0.2 um, c + 1 elementary charges
// and a radius of 30 + d hundredths of a micrometre. At 5 pixels per micrometre around 220,
// left_low with a = 5 lies at -16 um and column 140, and its b = 10 at -6 um and row 250.
TEST_F(SprayDraws, DrawsGivePositionChargeRadiusAndPixels)
{
    // Expected doubles are the values written in the table; the charges are products formed in extended and
    // rounded once (seven charges rounded from a double product would end in ...6c instead of ...6b).
    const SprayCase Cases[] = {
        {"lowest_draws", {0, 0, 0, 0, 0x692AA599u}, -2.6e-5, -8e-6, 0x1.7a4d9fe764ac4p-63, 3e-7, 90, 260},
        {"highest_draws", {25, 79, 9, 79, 0xCCC68BC7u}, 2.4e-5, 7.8e-6, 0x1.d8e107e13dd75p-60, 1.09e-6, 340, 181},
        {"centre_draws", {13, 40, 1, 20, 0x2A99727Fu}, 0.0, 0.0, 0x1.7a4d9fe764ac4p-62, 5e-7, 220, 220},
        {"left_low", {5, 10, 3, 40, 0xFE9E70C0u}, -1.6e-5, -6e-6, 0x1.7a4d9fe764ac4p-61, 7e-7, 140, 250},
        {"seven_charges_rounded_from_extended",
         {20, 70, 6, 60, 0x2D65870Au},
         1.4e-5,
         6e-6,
         0x1.4b03ebea7816bp-60,
         9e-7,
         290,
         190},
    };
    for (const auto& C : Cases) {
        // The reset empties the table for each case, so slot 1 holds the first drop of the batch;
        // the seed is chosen for that drop's four draws only.
        ResetModelToProgramLoad();
        RandSeed = C.Draws.Seed;
        SprayDrops();
        ASSERT_EQ(DropCount, SprayBatch) << C.Name;
        const TDrop& D = Drops[1];
        EXPECT_EQ(static_cast<double>(D.X), C.X) << C.Name;
        EXPECT_EQ(static_cast<double>(D.Y), C.Y) << C.Name;
        // The X check above narrows first and would also accept an unrounded extended product;
        // this one demands the rounded double itself.
        EXPECT_EQ(D.X, static_cast<Extended>(C.X)) << C.Name << ": X is stored as the widened double";
        EXPECT_EQ(D.Charge, C.Charge) << C.Name;
        EXPECT_EQ(D.Radius, C.Radius) << C.Name;
        EXPECT_EQ(D.ScreenX, C.ScreenX) << C.Name;
        EXPECT_EQ(D.ScreenY, C.ScreenY) << C.Name;
        EXPECT_EQ(D.PrevScreenX, D.ScreenX) << C.Name;
        EXPECT_EQ(D.PrevScreenY, D.ScreenY) << C.Name;
        EXPECT_EQ(D.VX, 0.0L) << C.Name;
        EXPECT_EQ(D.VY, 0.0L) << C.Name;
        EXPECT_EQ(D.AX, 0.0L) << C.Name;
        EXPECT_EQ(D.AY, 0.0L) << C.Name;
    }
}

TEST_F(SprayDraws, StoredRadiiLieJustBelowHalfPixels)
{
    // d = 0, 20, 40, 60: the stored double radius is a little below 0.30, 0.50, 0.70, 0.90 micrometres.
    const struct {
        const char* Name;
        DrawSeed Draws;
        Extended HalfPixel;
    } Cases[] = {
        {"d0_below_1_5", {0, 0, 0, 0, 0x692AA599u}, 1.5L},
        {"d20_below_2_5", {13, 40, 1, 20, 0x2A99727Fu}, 2.5L},
        {"d40_below_3_5", {5, 10, 3, 40, 0xFE9E70C0u}, 3.5L},
        {"d60_below_4_5", {20, 70, 6, 60, 0x2D65870Au}, 4.5L},
    };
    for (const auto& C : Cases) {
        ResetModelToProgramLoad();
        RandSeed = C.Draws.Seed;
        SprayDrops();
        // Widening before the multiplication keeps the shortfall; a product rounded to double
        // could land on the tie itself. Under rounding to even, 1.5 and 3.5 would give 2 and 4,
        // while values just below give 1 and 3.
        const Extended Pixels = static_cast<Extended>(Drops[1].Radius) * PixelsPerMetre;
        EXPECT_LT(Pixels, C.HalfPixel) << C.Name;
        EXPECT_GT(Pixels, C.HalfPixel - 1e-12L) << C.Name;
    }
}

TEST_F(ModelTest, OneSprayTakesTwentyDrawsInOrder)
{
    // Draws (a, b, c, d) of seed 20261215, worked out from the generator's definition outside the program.
    const int Draws[10][4] = {{18, 35, 2, 14}, {9, 36, 6, 69}, {17, 55, 7, 17}, {4, 73, 3, 7},   {12, 11, 5, 15},
                              {14, 29, 0, 19}, {8, 43, 3, 4},  {20, 69, 5, 64}, {20, 62, 4, 52}, {8, 17, 9, 62}};
    RandSeed = 20261215u;
    TableCleared = true;
    SprayDrops();
    EXPECT_FALSE(TableCleared);
    EXPECT_EQ(DropCount, 5);
    // The generator's end state counts the draws: five drops take four each, and one draw more or
    // less would leave another seed.
    EXPECT_EQ(RandSeed, 826553019u) << "one spray takes exactly twenty draws";
    SprayDrops();
    EXPECT_FALSE(TableCleared);
    ASSERT_EQ(DropCount, 10);
    EXPECT_EQ(RandSeed, 3381765463u);
    for (int I = 0; I < 10; ++I) {
        const TDrop& D = Drops[I + 1];
        const auto [A, B, C, Dd] = Draws[I];
        EXPECT_EQ(D.ScreenX, 220 + 10 * (A - 13)) << "slot " << I + 1;
        EXPECT_EQ(D.ScreenY, 260 - B) << "slot " << I + 1;
        // Charge and radius are stored as rounded doubles, so both are brought to whole units
        // first. Slot 1 with c = 2 and d = 14 must give 3 charges and a radius of 44.
        EXPECT_EQ(std::lround(D.Charge / 1.602176462e-19), C + 1) << "slot " << I + 1;
        EXPECT_EQ(std::lround(D.Radius * 1e8), 30 + Dd) << "slot " << I + 1;
    }
}

TEST(PixelMapping, HalfwayProductsGoToTheEvenPixel)
{
    const struct {
        const char* Name;
        Extended Product;
        int Offset;  // Round(product)
    } Cases[] = {
        {"half_to_zero", 0.5L, 0},
        {"one_and_half_to_two", 1.5L, 2},
        {"two_and_half_to_two", 2.5L, 2},
        {"minus_half_to_zero", -0.5L, 0},
        {"minus_one_and_half_to_minus_two", -1.5L, -2},
        {"minus_two_and_half_to_minus_two", -2.5L, -2},
    };
    for (const auto& C : Cases) {
        // A position whose product with PixelsPerMetre is exactly the halfway value.
        Extended M = C.Product / PixelsPerMetre;
        // The division rounds, so the product may miss the tie by a few units in the last place.
        // NextAfter moves to the neighbouring position on the side that closes the gap; its second
        // argument gives only the direction.
        for (int Tries = 0; Tries < 8 && M * PixelsPerMetre != C.Product; ++Tries)
            M = NextAfter(M, M * PixelsPerMetre < C.Product ? M + 1 : M - 1);
        ASSERT_EQ(M * PixelsPerMetre, C.Product) << C.Name << ": no exact halfway position found";
        EXPECT_EQ(PixelColumn(M), FieldCentre + C.Offset) << C.Name;
        // Rows grow downwards, so the offset changes sign: a product of 1.5 gives column 222 and
        // row 218.
        EXPECT_EQ(PixelRow(M), FieldCentre - C.Offset) << C.Name;
        // One step past the tie decides by distance again.
        Extended Away = M;
        // Neighbouring positions can share one rounded product, so a single step may not leave the
        // tie.
        while (Away * PixelsPerMetre == C.Product)
            Away = NextAfter(Away, C.Product > 0 ? Away + 1 : Away - 1);
        // Adding half and truncating gives the integer further from zero: 2.5 becomes 3, whereas
        // the tie itself went to 2.
        const int Beyond = C.Product > 0 ? static_cast<int>(C.Product + 0.5L) : static_cast<int>(C.Product - 0.5L);
        EXPECT_EQ(PixelColumn(Away), FieldCentre + Beyond) << C.Name;
    }
}

// Three drops told apart by their place and charge.
static void AddThreeDrops()
{
    for (int I = 1; I <= 3; ++I)
        AddDrop(I * 1e-6L, 0, 0, 0, I * ElementaryCharge, 5e-7L);
}

TEST_F(ModelTest, DeleteClosesTheGapInOrder)
{
    AddThreeDrops();
    // Copies, since DeleteDrop shifts later drops into the slots these came from.
    const TDrop Second = Drops[2];
    const TDrop Third = Drops[3];

    DeleteDrop(1);
    EXPECT_EQ(DropCount, 2);
    EXPECT_TRUE(SameVisibleFields(Drops[1], Second));
    EXPECT_TRUE(SameVisibleFields(Drops[2], Third));

    DeleteDrop(2);
    EXPECT_EQ(DropCount, 1);
    EXPECT_TRUE(SameVisibleFields(Drops[1], Second));
}

TEST_F(ModelTest, DeletingTheLastSlotMovesNothing)
{
    AddThreeDrops();
    const TDrop First = Drops[1];
    const TDrop Second = Drops[2];
    DeleteDrop(3);
    EXPECT_EQ(DropCount, 2);
    EXPECT_TRUE(SameVisibleFields(Drops[1], First));
    EXPECT_TRUE(SameVisibleFields(Drops[2], Second));
}

TEST_F(ModelTest, DeleteOutsideTheTableIsIgnored)
{
    AddThreeDrops();
    TDrop Before[4];
    for (int I = 1; I <= 3; ++I)
        Before[I] = Drops[I];
    // Just outside both ends of the slots in use, the limits of the table itself, and the extremes
    // of the type.
    const std::int32_t BadIndexes[] = {0, -1, 4, DropCapacity, DropCapacity + 1, INT_MAX, INT_MIN};
    for (std::int32_t Index : BadIndexes) {
        DeleteDrop(Index);
        EXPECT_EQ(DropCount, 3) << "index " << Index;
        for (int I = 1; I <= 3; ++I)
            EXPECT_TRUE(SameVisibleFields(Drops[I], Before[I])) << "index " << Index << ", slot " << I;
    }
    ResetModelToProgramLoad();
    DeleteDrop(1);
    EXPECT_EQ(DropCount, 0) << "deleting from an empty table";
}

TEST_F(ModelTest, AddToAFullTableIsIgnored)
{
    for (int I = 1; I <= DropCapacity; ++I)
        AddDrop(0, I * 1e-7L, 0, 0, ElementaryCharge, 3e-7L);
    ASSERT_EQ(DropCount, DropCapacity);
    const TDrop Last = Drops[DropCapacity];
    AddDrop(1e-6L, 1e-6L, 0, 0, 2 * ElementaryCharge, 5e-7L);
    EXPECT_EQ(DropCount, DropCapacity);
    EXPECT_TRUE(SameVisibleFields(Drops[DropCapacity], Last));
    // The table still works at capacity: deleting frees exactly one slot for the next drop.
    DeleteDrop(1);
    AddDrop(1e-6L, 1e-6L, 0, 0, 2 * ElementaryCharge, 5e-7L);
    EXPECT_EQ(DropCount, DropCapacity);
    EXPECT_EQ(Drops[DropCapacity].ScreenX, 225);
}

TEST_F(ModelTest, AddDropStoresArgumentsAndRoundsChargeAndRadiusToDouble)
{
    const Extended Charge = 3 * ElementaryCharge;
    const Extended Radius = 0.0000003L + 7 * 0.00000001L;
    AddDrop(2.2e-6L, -1.2e-6L, 0.25L, -0.5L, Charge, Radius);
    const TDrop& D = Drops[1];
    // The literals are extended, so a position narrowed to double on the way in would fail here,
    // while charge and radius must be narrowed.
    EXPECT_EQ(D.X, 2.2e-6L);
    EXPECT_EQ(D.Y, -1.2e-6L);
    EXPECT_EQ(D.VX, 0.25L);
    EXPECT_EQ(D.VY, -0.5L);
    EXPECT_EQ(D.Charge, static_cast<double>(Charge));
    EXPECT_EQ(D.Radius, static_cast<double>(Radius));
    EXPECT_EQ(D.ScreenX, 231);
    EXPECT_EQ(D.ScreenY, 226);
    EXPECT_EQ(D.PrevScreenX, 231);
    EXPECT_EQ(D.PrevScreenY, 226);
}
