// SPDX-License-Identifier: GPL-3.0-or-later
// The simulation's numbers whatever precision the FPU was left in: a DLL can set the x87 unit to a 53-bit
// significand (Windows starts 64-bit programs so, and graphics drivers set it), which would change every drop's path.
#include <cstring>
#include <string>

#include "ExperimentFixture.h"

namespace {

constexpr std::uint16_t Significand53 = 0x0200;

void SetX87Precision(std::uint16_t Precision)
{
    const std::uint16_t Word = static_cast<std::uint16_t>((X87ControlWord() & ~0x0300) | Precision);
    asm volatile("fldcw %0" : : "m"(Word));
}

void AppendBytes(std::string& Out, const Extended& Value)
{
    Out.append(reinterpret_cast<const char*>(&Value), ExtendedBytes);
}

}  // namespace

class PrecisionTest : public ExperimentTest {
protected:
    void TearDown() override
    {
        UseExtendedPrecision();
        ExperimentTest::TearDown();
    }

    // Every drop's X, Y and VY at each of the first Passes pumps of a spray's run, byte for byte; LowerAt(pump) says
    // whether that pump leaves the FPU at 53 bits, as a DLL loaded by a handler would.
    std::string RunRecorded(int Passes, bool (*LowerAt)(int))
    {
        std::string Record;
        Win.Pumps = 0;
        Win.EveryPump = [&](int Pump) {
            for (int I = 1; I <= DropCount; ++I) {
                AppendBytes(Record, Drops[I].X);
                AppendBytes(Record, Drops[I].Y);
                AppendBytes(Record, Drops[I].VY);
            }
            if (LowerAt(Pump))
                SetX87Precision(Significand53);
            if (Pump >= Passes)
                StopRequested = true;
        };
        E.Button2Click();
        return Record;
    }
};

TEST_F(PrecisionTest, DropsMoveTheSameWhateverPrecisionTheFpuWasLeftIn)
{
    const std::string Reference = RunRecorded(400, [](int) { return false; });
    ASSERT_GT(Reference.size(), 400u * 3 * ExtendedBytes);

    struct Case {
        const char* Name;
        bool (*LowerAt)(int);
    };
    const Case Cases[] = {
        {"53 bits in every pump", [](int) { return true; }},
        {"53 bits in the pump of pass 100", [](int Pump) { return Pump == 100; }},
    };
    for (const Case& C : Cases) {
        TearDown();
        SetUp();
        // Compared whole, not printed: a difference is thousands of bytes.
        EXPECT_TRUE(RunRecorded(400, C.LowerAt) == Reference) << C.Name;
        EXPECT_EQ(X87ControlWord() & 0x0F00, 0x0300) << C.Name;
    }
}

// The check above can fail: at 53 bits the same step of the same drop gives other bits.
TEST_F(PrecisionTest, AStepAt53BitsGivesOtherNumbers)
{
    PlaceDrop(0.0001L, 0.0002L, -0.00003L, 1.2e-6);
    TDrop AtFull = Drops[1];
    TDrop AtDouble = Drops[1];
    const Extended Dt = ComputeTimeStep(SpeedFactor, DropCount);
    AdvanceDrop(AtFull, Dt);
    SetX87Precision(Significand53);
    AdvanceDrop(AtDouble, Dt);
    UseExtendedPrecision();
    EXPECT_NE(std::memcmp(&AtFull.Y, &AtDouble.Y, ExtendedBytes) | std::memcmp(&AtFull.VY, &AtDouble.VY, ExtendedBytes),
              0);
}
