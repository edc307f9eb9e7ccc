// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "DropMotion.h"

namespace {

constexpr Extended Micro = 1e-6L;

// Appends a drop at rest and returns its slot.
int AddRestingDrop(Extended X, Extended Y, Extended Radius, int Charges)
{
    AddDrop(X, Y, 0, 0, Charges * ElementaryCharge, Radius);
    return DropCount;
}

// Relaxation time (m + MassGuard) / (-DragFactor * r), from the drop's own radius.
Extended Tau(const TDrop& D)
{
    const Extended R = D.Radius;
    return ((((SphereFactor * R) * R) * R) * OilDensity + MassGuard) / (-DragFactor * R);
}

// Settled velocity (Fe + Fg) / (-DragFactor * r) under the given voltage, positive upward.
Extended SettledSpeed(const TDrop& D, Extended U)
{
    const Extended R = D.Radius;
    const Extended M = (((SphereFactor * R) * R) * R) * OilDensity;
    return (U * static_cast<Extended>(D.Charge) / PlateDistance - M * GravityAcceleration) / (-DragFactor * R);
}

// The step exactly as the motion is defined, without any cached value.
struct ReferenceDrop {
    Extended X, Y, VY, AY;
    std::int32_t ScreenY, PrevScreenY;
    double Charge, Radius;
    Extended CentreDistance;
    bool Outside;
};

ReferenceDrop ReferenceOf(const TDrop& D)
{
    return {D.X, D.Y, D.VY, D.AY, D.ScreenY, D.PrevScreenY, D.Charge, D.Radius, 0, false};
}

void ReferenceStep(ReferenceDrop& D, Extended U, Extended Dt)
{
    const Extended R = D.Radius;
    const Extended M = (((SphereFactor * R) * R) * R) * OilDensity;
    const Extended Fg = (-M) * GravityAcceleration;
    const Extended Fe = (U * static_cast<Extended>(D.Charge)) / PlateDistance;
    const Extended Fd = (DragFactor * R) * D.VY;
    D.AY = ((Fe + Fg) + Fd) / (M + MassGuard);
    D.VY = D.AY * Dt + D.VY;
    D.Y = D.VY * Dt + D.Y;
    D.PrevScreenY = D.ScreenY;
    D.ScreenY = static_cast<std::int32_t>(FieldCentre - Round(D.Y * PixelsPerMetre));
    D.CentreDistance = Sqrt(D.X * D.X + D.Y * D.Y);
    D.Outside = D.CentreDistance > FieldRadius - R;
}

}  // namespace

TEST(Constants, DerivedConstantsAreTheStatedExtendedValues)
{
    EXPECT_EQ(SphereFactor, 4.188790204786390985L);
    EXPECT_NEAR(static_cast<double>(DragFactor), -6 * std::numbers::pi * 1.8e-5, 1e-18);
}

TEST(ComputeTimeStep, SpeedFactorTimesBaseStepTimesDropCount)
{
    const struct {
        const char* Name;
        Extended Factor;
        std::int32_t Count;
        Extended Expected;
    } Cases[] = {
        {"start_value_five_drops", 2.0L, 5, 1e-7L},
        {"slowest_one_drop", 1.0L / 10, 1, 1e-9L},
        {"fastest_most_drops", 6.0L, 45, 2.7e-6L},
        {"no_drops", 2.0L, 0, 0.0L},
    };
    for (const auto& C : Cases)
        EXPECT_NEAR(static_cast<double>(ComputeTimeStep(C.Factor, C.Count)), static_cast<double>(C.Expected),
                    static_cast<double>(C.Expected * 1e-18L))
            << C.Name;
    EXPECT_EQ(ComputeTimeStep(3.7L, 0), 0.0L);
}

class DropMotion : public ModelTest {};

TEST_F(DropMotion, CachedStepIsBitIdenticalToTheWrittenOrder)
{
    RandSeed = 20261215u;
    SprayDrops();
    SprayDrops();
    // X with bits beyond a double's, so X * X needs the whole pair.
    AddRestingDrop(24 * Micro + 0x1p-80L, 0, 1.09e-6L, 10);
    AddRestingDrop(0, 0, 0, 1);       // zero radius: only MassGuard divides, and a -0 lift at -0 V
    AddRestingDrop(0, 0, 1e-200, 3);  // mass and weight below double's range: the plain step
    // Creeping outward through the last 3e-17 m before the rim: steps decided without the root, steps in the band
    // where the root decides, then outside.
    const double RimR = 5e-7;
    const Extended RimX = 1.3e-5L + 0x1p-75L;
    const Extended Rim = FieldRadius - static_cast<Extended>(RimR);
    AddDrop(RimX, -Sqrt((Rim - 3e-17L) * (Rim - 3e-17L) - RimX * RimX), 0, -1e-3L, 2 * ElementaryCharge, RimR);
    const int Creeper = DropCount;
    ReferenceDrop Ref[DropCapacity + 1];
    for (int I = 1; I <= DropCount; ++I)
        Ref[I] = ReferenceOf(Drops[I]);

    // Voltage changes between passes, returns to earlier values, and drops are deleted in between. Long phases let
    // the drops settle to a velocity that no step changes; then a velocity is written from outside, and the drop
    // settles at the same one again. Even passes go through StepDrop, odd ones through the run loop's step.
    const struct {
        Extended U;
        Extended Dt;
        int Passes;
        int DeleteSlot;
        int DisturbedSlot;  // its velocity halved before the phase
    } Phases[] = {{95, 1e-16L, 400, 0, 0},  {84, 1e-7L, 100, 3, 0},  {85, 2.4e-7L, 100, 0, 0}, {-0.0L, 1e-7L, 50, 0, 0},
                  {0, 1e-7L, 150, 1, 0},    {500, 5e-8L, 100, 0, 0}, {85, 1e-7L, 50, 0, 0},    {0, 2.4e-7L, 3000, 0, 0},
                  {0, 2.4e-7L, 3000, 0, 2}, {0, 0, 5, 0, 0}};
    int InsideWithoutRoot = 0, InsideByRoot = 0, OutsideSeen = 0, StillSteps = 0;
    for (const auto& P : Phases) {
        if (P.DeleteSlot != 0) {
            DeleteDrop(P.DeleteSlot);
            for (int I = P.DeleteSlot; I <= DropCount; ++I)
                Ref[I] = Ref[I + 1];
        }
        if (P.DisturbedSlot != 0) {
            Drops[P.DisturbedSlot].VY = Ref[P.DisturbedSlot].VY = Ref[P.DisturbedSlot].VY / 2;
        }
        Voltage = P.U;
        TimeStep = P.Dt;
        for (int Pass = 0; Pass < P.Passes; ++Pass) {
            const Extended Dt = TimeStep;
            for (int I = 1; I <= DropCount; ++I) {
                const bool ThroughStepDrop = Pass % 2 == 0;
                const StepResult Got = ThroughStepDrop ? StepDrop(I) : StepResult{0, StepLeavesField(Drops[I], Dt)};
                const Extended VelocityBefore = Ref[I].VY;
                ReferenceStep(Ref[I], P.U, P.Dt);
                StillSteps += std::memcmp(&VelocityBefore, &Ref[I].VY, 10) == 0 ? 1 : 0;
                const TDrop& D = Drops[I];
                ASSERT_TRUE(std::memcmp(&D.AY, &Ref[I].AY, 10) == 0 && std::memcmp(&D.VY, &Ref[I].VY, 10) == 0 &&
                            std::memcmp(&D.Y, &Ref[I].Y, 10) == 0 && D.ScreenY == Ref[I].ScreenY &&
                            D.PrevScreenY == Ref[I].PrevScreenY &&
                            (!ThroughStepDrop || Got.CentreDistance() == Ref[I].CentreDistance) &&
                            CentreDistance(D) == Ref[I].CentreDistance && Got.Outside == Ref[I].Outside)
                    << "voltage " << static_cast<double>(P.U) << ", pass " << Pass << ", slot " << I;
                if (I == Creeper && &P == &Phases[0]) {
                    if (Got.Outside)
                        ++OutsideSeen;
                    else if (D.XSquared + D.Y * D.Y < D.InsideSquared)
                        ++InsideWithoutRoot;
                    else
                        ++InsideByRoot;
                }
            }
        }
    }
    EXPECT_GT(InsideWithoutRoot, 0);
    EXPECT_GT(InsideByRoot, 0);
    EXPECT_GT(OutsideSeen, 0);
    EXPECT_GT(StillSteps, 10000);
}

TEST_F(DropMotion, ZeroTimeStepChangesNothing)
{
    const int K = AddRestingDrop(3 * Micro, 1.3 * Micro, 5e-7L, 2);
    Drops[K].VY = -4e-5L;
    const TDrop Before = Drops[K];
    Voltage = 0;
    TimeStep = ComputeTimeStep(2.0L, 0);
    const StepResult R = StepDrop(K);
    EXPECT_EQ(Drops[K].VY, Before.VY);
    EXPECT_EQ(Drops[K].Y, Before.Y);
    EXPECT_EQ(Drops[K].ScreenY, Before.ScreenY);
    EXPECT_EQ(Drops[K].PrevScreenY, Before.ScreenY);
    EXPECT_EQ(Drops[K].X, Before.X);
    EXPECT_EQ(Drops[K].ScreenX, Before.ScreenX);
    EXPECT_FALSE(R.Outside);
    // The acceleration of the step is still worked out: falling faster than it settles, drag slows it.
    EXPECT_GT(Drops[K].AY, 0.0L);
}

TEST_F(DropMotion, SettledFallSpeedsAtZeroVolt)
{
    const struct {
        const char* Name;
        Extended Radius;
        double MicrometresPerSecond;
        double Tolerance;
        double TauMicroseconds;
    } Cases[] = {
        {"smallest_0_30um", 3e-7L, 9.54, 0.01, 0.97},
        {"medium_0_50um", 5e-7L, 26.5, 0.05, 2.70},
        {"largest_1_09um", 1.09e-6L, 126, 0.5, 12.8},
    };
    Voltage = 0;
    TimeStep = 1e-7L;
    for (const auto& C : Cases) {
        ResetModelToProgramLoad();
        Voltage = 0;
        TimeStep = 1e-7L;
        const int K = AddRestingDrop(0, 0, C.Radius, 2);
        for (int I = 0; I < 20000; ++I)
            StepDrop(K);
        const Extended V = Drops[K].VY;
        EXPECT_NEAR(static_cast<double>(-V / Micro), C.MicrometresPerSecond, C.Tolerance) << C.Name;
        // Stokes: v = -2 r^2 rho g / (9 eta).
        const Extended R = C.Radius;
        const Extended Stokes = -2 * R * R * OilDensity * GravityAcceleration / (9 * AirViscosity);
        EXPECT_NEAR(static_cast<double>(V / Stokes), 1.0, 1e-12) << C.Name;
        EXPECT_NEAR(static_cast<double>(Tau(Drops[K]) / Micro), C.TauMicroseconds, 0.05) << C.Name;
        EXPECT_LT(Drops[K].Y, 0.0L) << C.Name;
    }
}

TEST_F(DropMotion, FloatingVoltageAndDriftAtTheNearestWholeVolts)
{
    const int K = AddRestingDrop(0, 0, 5e-7L, 2);
    const Extended Floating = Drops[K].Mass * GravityAcceleration * PlateDistance / Drops[K].Charge;
    EXPECT_NEAR(static_cast<double>(Floating), 84.19, 0.005);

    const struct {
        const char* Name;
        Extended U;
        double MicrometresPerSecond;  // positive upward
        double Tolerance;
    } Cases[] = {
        {"84V_sinks_slowly", 84, -0.058, 0.001},
        {"85V_rises", 85, 0.257, 0.001},
        {"0V_falls", 0, -26.5, 0.05},
    };
    for (const auto& C : Cases) {
        Drops[K].VY = 0;
        Voltage = C.U;
        TimeStep = 1e-7L;
        for (int I = 0; I < 3000; ++I)
            StepDrop(K);
        EXPECT_NEAR(static_cast<double>(Drops[K].VY / Micro), C.MicrometresPerSecond, C.Tolerance) << C.Name;
        EXPECT_NEAR(static_cast<double>(Drops[K].VY / SettledSpeed(Drops[K], C.U)), 1.0, 1e-9) << C.Name;
    }
    // At 84 V the drift is about 0.29 pixels per simulated second.
    EXPECT_NEAR(static_cast<double>(-SettledSpeed(Drops[K], 84) * PixelsPerMetre), 0.29, 0.005);
}

TEST_F(DropMotion, StepLengthAgainstRelaxationTime)
{
    // Each step scales the velocity's distance from its settled value by 1 - TimeStep / tau.
    const struct {
        const char* Name;
        Extended StepPerTau;
        bool Swings;
        bool Grows;
    } Cases[] = {
        {"below_tau_relaxes_without_overshoot", 0.5L, false, false},
        {"just_below_tau", 0.95L, false, false},
        {"between_tau_and_2tau_damped_swings", 1.5L, true, false},
        {"above_2tau_growing_swings", 2.5L, true, true},
    };
    for (const auto& C : Cases) {
        ResetModelToProgramLoad();
        const int K = AddRestingDrop(0, 0, 5e-7L, 2);
        Voltage = 0;
        TimeStep = C.StepPerTau * Tau(Drops[K]);
        const Extended Settled = SettledSpeed(Drops[K], 0);
        Extended Prev = Drops[K].VY - Settled;
        const Extended Factor = 1 - C.StepPerTau;
        // Stop before the distance shrinks into the rounding noise of the velocity.
        for (int I = 0; I < 12 && Abs(Prev) > Abs(Settled) * 1e-7L; ++I) {
            StepDrop(K);
            const Extended Dev = Drops[K].VY - Settled;
            EXPECT_NEAR(static_cast<double>(Dev / Prev), static_cast<double>(Factor), 1e-9) << C.Name << " step " << I;
            EXPECT_EQ((Dev > 0) != (Prev > 0), C.Swings) << C.Name << " step " << I;
            EXPECT_EQ(Abs(Dev) > Abs(Prev), C.Grows) << C.Name << " step " << I;
            Prev = Dev;
        }
    }
}

TEST_F(DropMotion, SmallDropsGoUnstableAtTheLongestStep)
{
    const struct {
        const char* Name;
        Extended Radius;
        bool Stable;
    } Cases[] = {
        {"0_30um_unstable", 3e-7L, false},
        {"0_35um_unstable", 3.5e-7L, false},
        {"0_36um_stable", 3.6e-7L, true},
        {"1_09um_stable", 1.09e-6L, true},
    };
    for (const auto& C : Cases) {
        ResetModelToProgramLoad();
        const int K = AddRestingDrop(0, 0, C.Radius, 1);
        Voltage = 0;
        TimeStep = ComputeTimeStep(6.0L, 45);
        EXPECT_EQ(2 * Tau(Drops[K]) > TimeStep, C.Stable) << C.Name;
        int Steps = 0;
        while (Steps < 1000 && !StepDrop(K).Outside)
            ++Steps;
        if (C.Stable)
            EXPECT_EQ(Steps, 1000) << C.Name << " left the field";
        else
            EXPECT_LT(Steps, 1000) << C.Name << " stayed in the field";
    }
}

TEST_F(DropMotion, SmallestDropLeavesAfterAboutTwentySixLongSteps)
{
    const int K = AddRestingDrop(0, 0, 3e-7L, 1);
    Voltage = 0;
    TimeStep = 2.7e-6L;
    int Steps = 1;
    while (!StepDrop(K).Outside && Steps < 100)
        ++Steps;
    EXPECT_GE(Steps, 24);
    EXPECT_LE(Steps, 28);
    // It leaves by swinging ever wider, not by falling: a steady fall would take minutes of simulated time.
    EXPECT_GT(Abs(Drops[K].VY), 1e-3L);
}

TEST_F(DropMotion, RimTestIsStrict)
{
    const struct {
        const char* Name;
        Extended X, Y, Radius;
        bool Outside;
    } Cases[] = {
        {"x24um_r1_09_inside_at_33_7", 24 * Micro, -33.7 * Micro, 1.09e-6L, false},
        {"x24um_r1_09_outside_at_33_8", 24 * Micro, -33.8 * Micro, 1.09e-6L, true},
        {"x24um_r1_09_outside_upward", 24 * Micro, 33.8 * Micro, 1.09e-6L, true},
        {"centre_r0_50_inside_at_41_99", 0, -41.99 * Micro, 5e-7L, false},
        {"centre_r0_50_outside_at_42_01", 0, -42.01 * Micro, 5e-7L, true},
        {"centre_r0_30_inside_at_42_19", 0, 42.19 * Micro, 3e-7L, false},
        {"centre_r0_30_outside_at_42_21", 0, 42.21 * Micro, 3e-7L, true},
    };
    Voltage = 0;
    TimeStep = 0;
    for (const auto& C : Cases) {
        ResetModelToProgramLoad();
        const int K = AddRestingDrop(C.X, C.Y, C.Radius, 1);
        EXPECT_EQ(StepDrop(K).Outside, C.Outside) << C.Name;
    }
    // X = 0, r = 0.50 um leaves near pixel row 430 going down.
    ResetModelToProgramLoad();
    EXPECT_EQ(PixelRow(-42.0L * Micro), 430);
}

TEST_F(DropMotion, ExactlyAtTheRimIsStillInside)
{
    Voltage = 0;
    TimeStep = 0;
    const double R = 5e-7;
    const Extended Rim = FieldRadius - static_cast<Extended>(R);
    const int K = AddRestingDrop(0, -Rim, R, 2);
    const StepResult At = StepDrop(K);
    ASSERT_EQ(At.CentreDistance(), Rim);
    EXPECT_FALSE(At.Outside);

    const int L = AddRestingDrop(0, -NextAfter(Rim, 1.0L), R, 2);
    const StepResult Past = StepDrop(L);
    ASSERT_GT(Past.CentreDistance(), Rim);
    EXPECT_TRUE(Past.Outside);
}

TEST_F(DropMotion, PrevScreenYHoldsTheRowBeforeEveryStep)
{
    const int K = AddRestingDrop(0, 0, 1.09e-6L, 2);
    Voltage = 0;
    TimeStep = 2.7e-6L;
    int Changed = 0, Unchanged = 0;
    for (int I = 0; I < 20000; ++I) {
        const std::int32_t Before = Drops[K].ScreenY;
        StepDrop(K);
        EXPECT_EQ(Drops[K].PrevScreenY, Before) << "step " << I;
        EXPECT_EQ(Drops[K].ScreenY, PixelRow(Drops[K].Y)) << "step " << I;
        EXPECT_EQ(Drops[K].PrevScreenX, Drops[K].ScreenX);
        (Drops[K].ScreenY != Before ? Changed : Unchanged) += 1;
    }
    // About 126 um/s for 54 ms of simulated time is some 6.8 um, 34 rows: both kinds of step occurred.
    EXPECT_GT(Changed, 25);
    EXPECT_GT(Unchanged, 1000);
}

TEST_F(DropMotion, InformationPageFormulasRecoverTheDrop)
{
    const int K = AddRestingDrop(0, 0, 5e-7L, 2);
    TimeStep = 1e-7L;
    Voltage = 0;
    for (int I = 0; I < 2000; ++I)
        StepDrop(K);
    const double V = static_cast<double>(-Drops[K].VY);
    const double U = static_cast<double>(Drops[K].Mass * GravityAcceleration * PlateDistance / Drops[K].Charge);
    const double Eta = 1.8e-5, Rho = 875.3, G = 9.81, D = 0.006;
    const double R = std::sqrt(9 * Eta * V / (2 * Rho * G));
    const double Q = 18 * std::numbers::pi * D * std::sqrt(Eta * Eta * Eta / (2 * Rho * G)) * std::sqrt(V * V * V) / U;
    EXPECT_NEAR(R, 5e-7, 5e-7 * 1e-6);
    EXPECT_NEAR(Q / 1.602176462e-19, 2.0, 1e-6);
    // With the floating voltage rounded to the whole volts a pupil can set, the charge is still close to 2 e.
    const double Q84 =
        18 * std::numbers::pi * D * std::sqrt(Eta * Eta * Eta / (2 * Rho * G)) * std::sqrt(V * V * V) / 84;
    EXPECT_NEAR(Q84 / 1.602176462e-19, 2.0, 0.01);
}

TEST_F(DropMotion, StepOutsideTheTableIsIgnored)
{
    const int K = AddRestingDrop(0, 0, 5e-7L, 2);
    const TDrop Before = Drops[K];
    Voltage = 0;
    TimeStep = 1e-7L;
    const std::int32_t BadIndexes[] = {0, -1, 2, DropCapacity + 1};
    for (std::int32_t Index : BadIndexes) {
        const StepResult R = StepDrop(Index);
        EXPECT_FALSE(R.Outside) << "index " << Index;
    }
    EXPECT_TRUE(SameVisibleFields(Drops[K], Before));
}

TEST_F(DropMotion, RimTestWithoutRootAgreesWithTheRootNearTheRim)
{
    // Steps well inside skip the square root; around the rim the decision must be exactly the root's.
    Voltage = 0;
    TimeStep = 0;
    for (const double R : {3e-7, 5e-7, 1.09e-6}) {
        const Extended Rim = FieldRadius - static_cast<Extended>(R);
        for (const Extended X : {0.0L, 2.4e-5L}) {
            const Extended Y0 = Sqrt(Rim * Rim - X * X);
            for (const Extended Scale : {1.0L - 0x1p-38L, 1.0L - 0x1p-40L, 1.0L - 0x1p-41L, 1.0L - 0x1p-42L,
                                         1.0L - 0x1p-60L, 1.0L, 1.0L + 0x1p-60L, 1.0L + 0x1p-40L}) {
                for (Extended Y = Y0 * Scale, K = 0; K < 4; ++K, Y = NextAfter(Y, 1.0L)) {
                    const int I = AddRestingDrop(X, -Y, R, 1);
                    const StepResult Got = StepDrop(I);
                    const Extended Root = Sqrt(X * X + Y * Y);
                    EXPECT_EQ(Got.Outside, Root > Rim) << "r " << R << " x " << static_cast<double>(X);
                    EXPECT_EQ(Got.CentreDistance(), Root);
                    DeleteDrop(I);
                }
            }
        }
    }
}

// The whole simulation as numbers: every drop's X, Y, VY and AY, all ten bytes, after every pass of five sprays run
// at changing voltages, folded into one FNV-1a digest. The value is this program's on every platform and compiler it
// builds with (Linux with GCC, Windows with MinGW-w64 run under Wine): a platform whose extended arithmetic, rounding
// or library functions differ anywhere shows here.
TEST_F(DropMotion, DigestOfFiveSpraysIsTheSameOnEveryPlatform)
{
    std::uint64_t Digest = 14695981039346656037ull;
    const auto Fold = [&Digest](const Extended& Value) {
        const auto* Bytes = reinterpret_cast<const unsigned char*>(&Value);
        for (std::size_t I = 0; I < ExtendedBytes; ++I)
            Digest = (Digest ^ Bytes[I]) * 1099511628211ull;
    };
    RandSeed = 19700101u;
    long Steps = 0;
    for (int Round = 0; Round < 5; ++Round) {
        SprayDrops();
        for (int Pass = 0; Pass < 40000 && DropCount > 0; ++Pass) {
            Voltage = static_cast<Extended>((Pass / 5000 * 67 + Round * 31) % 501);
            TimeStep = ComputeTimeStep(SpeedFactor, DropCount);
            for (int I = DropCount; I >= 1; --I) {
                const StepResult Step = StepDrop(I);
                ++Steps;
                Fold(Drops[I].X);
                Fold(Drops[I].Y);
                Fold(Drops[I].VY);
                Fold(Drops[I].AY);
                if (Step.Outside)
                    DeleteDrop(I);
            }
        }
    }
    EXPECT_GT(Steps, 100000);
    EXPECT_EQ(Digest, 0xb6607394033ba745u) << std::hex << Digest << std::dec << " after " << Steps << " steps";
}
