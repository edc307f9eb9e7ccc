// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh model, a real field of view and a fake window started up as the program starts up.

#include <gtest/gtest.h>

#include "DropMotion.h"
#include "DropTable.h"
#include "Experiment.h"
#include "ExperimentState.h"
#include "FakeWindow.h"
#include "FieldView.h"
#include "Runtime.h"

class ExperimentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (BackBuffer.isNull())
            CreateBackBuffer(FieldSize, FieldSize);
    }

    void SetUp() override
    {
        ResetModelToProgramLoad();
        DecimalSeparator = '.';
        RandSeed = 20240601;
        ResetBackground();
        PresentField();  // start from a screen that shows the empty field
        SetFieldScreen(&Screen);
        Win.Wire(E);
        // What FormCreate and FormActivate do to the model and the voltage controls.
        E.FormCreateState();
        E.FormActivateVoltage();
    }

    void TearDown() override { SetFieldScreen(nullptr); }

    // A drop at rest horizontally, with a chosen vertical speed and a charge of Charges elementary charges.
    static void PlaceDrop(Extended X, Extended Y, Extended VY, double Radius, int Charges = 1)
    {
        AddDrop(X, Y, 0, VY, static_cast<Extended>(Charges) * ElementaryCharge, Radius);
    }

    void StopAfterPass(int Pass)
    {
        Win.At(Pass, [] { StopRequested = true; });
    }

    FakeWindow Win;
    Experiment E{Win};
    RecordingScreen Screen;
};

inline bool IsFieldGray(const QImage& Image, int X, int Y)
{
    return (Image.pixel(X, Y) & 0xFFFFFFu) == FieldGray;
}
