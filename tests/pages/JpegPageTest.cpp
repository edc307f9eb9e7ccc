// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegPage.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>
#include "CaseName.h"

// What the frame headers of a JPEG say, read with libjpeg directly and independently of DecodeJpeg.
struct JpegHeader {
    // Stays false unless jpeg_read_header returned, so callers check it before they use the other
    // fields.
    bool Ok = false;
    int Width = 0;
    int Height = 0;
    int Components = 0;
    int Precision = 0;
    bool Progressive = false;
    bool ArithmeticCoding = false;
    J_COLOR_SPACE ColorSpace = JCS_UNKNOWN;
    // Column 0 holds the horizontal factor and column 1 the vertical one, with a row for each of
    // the first three components.
    int Sampling[3][2] = {};
};

// Base has to stay the first member: libjpeg hands back only a pointer to it, and HeaderErrorExit
// casts that pointer to the whole struct to reach Escape.
struct HeaderErrors {
    jpeg_error_mgr Base;
    std::jmp_buf Escape;
};

// libjpeg does not expect error_exit to return, and its standard version ends the process. Jumping
// back into ReadHeader turns a broken header into an ordinary result.
static void HeaderErrorExit(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<HeaderErrors*>(Info->err)->Escape, 1);
}

// Reads the markers up to the first scan and decodes no pixels. A libjpeg error at any step gives
// a default JpegHeader with Ok false.
static JpegHeader ReadHeader(const QByteArray& Data)
{
    JpegHeader Header;
    jpeg_decompress_struct Info;
    HeaderErrors Errors;
    Info.err = jpeg_std_error(&Errors.Base);
    Errors.Base.error_exit = HeaderErrorExit;
    // The jump target is set before the decompressor is created, because creation can report
    // errors too. After a jump a changed local such as Header has no dependable value, so a fresh
    // one is returned.
    if (setjmp(Errors.Escape)) {
        jpeg_destroy_decompress(&Info);
        return JpegHeader();
    }
    jpeg_create_decompress(&Info);
    // libjpeg reads straight from this buffer without copying it, so Data must stay alive until
    // the decompressor is destroyed.
    jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(Data.constData()),
                 static_cast<unsigned long>(Data.size()));
    jpeg_read_header(&Info, TRUE);
    Header.Ok = true;
    Header.Width = static_cast<int>(Info.image_width);
    Header.Height = static_cast<int>(Info.image_height);
    Header.Components = Info.num_components;
    Header.Precision = Info.data_precision;
    Header.Progressive = Info.progressive_mode;
    Header.ArithmeticCoding = Info.arith_code;
    Header.ColorSpace = Info.jpeg_color_space;
    // Extra components, such as the fourth of a CMYK file, are dropped here; Header.Components
    // still tells the real number.
    for (int C = 0; C < Info.num_components && C < 3; ++C) {
        Header.Sampling[C][0] = Info.comp_info[C].h_samp_factor;
        Header.Sampling[C][1] = Info.comp_info[C].v_samp_factor;
    }
    // Frees comp_info as well, so the sampling factors had to be copied first.
    jpeg_destroy_decompress(&Info);
    return Header;
}

// Offset of the first byte of entropy-coded data: just past the start-of-scan segment.
static qsizetype ScanDataStart(const QByteArray& Data)
{
    // The explicit length 2 makes a two-byte pattern. The result is -1 when the marker is absent
    // or its length field would run past the end.
    const qsizetype Sos = Data.indexOf(QByteArray("\xFF\xDA", 2));
    if (Sos < 0 || Sos + 4 > Data.size())
        return -1;
    // The length is big-endian and counts its own two bytes but not the marker. A scan of three
    // components has length 12, so a marker at 600 gives 600 + 2 + 12 = 614. The casts keep bytes
    // of 0x80 and above from turning negative.
    const int Length = (static_cast<unsigned char>(Data[Sos + 2]) << 8) | static_cast<unsigned char>(Data[Sos + 3]);
    return Sos + 2 + Length;
}

// Each channel must be within the tolerance by itself: against white with tolerance 6, a value of
// 249 passes and 248 fails.
static bool Near(QColor Actual, int R, int G, int B, int Tolerance)
{
    return std::abs(Actual.red() - R) <= Tolerance && std::abs(Actual.green() - G) <= Tolerance &&
           std::abs(Actual.blue() - B) <= Tolerance;
}

// Counts pixels of a rectangle close to a colour; JPEG blurs edges, so the tolerance is generous.
static int CountNear(const QImage& Picture, QRect Area, int R, int G, int B, int Tolerance)
{
    int Count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (Near(Picture.pixelColor(X, Y), R, G, B, Tolerance))
                ++Count;
    return Count;
}

struct PageCase {
    const char* Name;
    InfoPage Page;
    int Width;
    int Height;
};

// Each page runs through both tests below: one reads its header with libjpeg alone, the other
// decodes it with DecodeJpeg.
class EmbeddedPage : public testing::TestWithParam<PageCase> {};

TEST_P(EmbeddedPage, HeaderIsBaselineEightBitYCbCrWithTwoByTwoChroma)
{
    const PageCase& Case = GetParam();
    const QByteArray Data = EmbeddedPageData(Case.Page);
    ASSERT_FALSE(Data.isEmpty());
    const JpegHeader Header = ReadHeader(Data);
    ASSERT_TRUE(Header.Ok);
    EXPECT_EQ(Header.Width, Case.Width);
    EXPECT_EQ(Header.Height, Case.Height);
    EXPECT_EQ(Header.Precision, 8);
    EXPECT_EQ(Header.Components, 3);
    EXPECT_EQ(Header.ColorSpace, JCS_YCbCr);
    EXPECT_FALSE(Header.Progressive);
    EXPECT_FALSE(Header.ArithmeticCoding);
    // The start-of-frame marker of a baseline Huffman JPEG is SOF0.
    EXPECT_TRUE(Data.contains(QByteArray("\xFF\xC0", 2)));
    // Luma is sampled 2x2 and both chroma components 1x1, so chroma is stored at half the width
    // and half the height.
    EXPECT_EQ(Header.Sampling[0][0], 2);
    EXPECT_EQ(Header.Sampling[0][1], 2);
    for (int C = 1; C < 3; ++C) {
        EXPECT_EQ(Header.Sampling[C][0], 1) << "component " << C;
        EXPECT_EQ(Header.Sampling[C][1], 1) << "component " << C;
    }
}

TEST_P(EmbeddedPage, DecodesToItsSizeAsDarkTextOnWhite)
{
    const PageCase& Case = GetParam();
    // PageSize and the decoded picture are held to the same literal numbers, so the two cannot
    // drift apart unnoticed.
    EXPECT_EQ(PageSize(Case.Page), QSize(Case.Width, Case.Height));
    const QImage Picture = DecodeJpeg(EmbeddedPageData(Case.Page));
    ASSERT_FALSE(Picture.isNull());
    EXPECT_EQ(Picture.format(), QImage::Format_RGB888);
    EXPECT_EQ(Picture.size(), QSize(Case.Width, Case.Height));

    // White margins at the four corners.
    const int W = Case.Width;
    const int H = Case.Height;
    // The points lie two pixels in from the edges: for a width of 746, W - 3 is column 743 of 0 to
    // 745.
    for (QPoint P : {QPoint(2, 2), QPoint(W - 3, 2), QPoint(2, H - 3), QPoint(W - 3, H - 3), QPoint(W / 2, 3)})
        EXPECT_TRUE(Near(Picture.pixelColor(P), 255, 255, 255, 6)) << "pixel " << P.x() << "," << P.y();

    // Mostly white paper with a fair share of dark ink: text, not an empty or grey page.
    const QRect All(0, 0, W, H);
    const int White = CountNear(Picture, All, 255, 255, 255, 12);
    // Tolerance 60 around 26 accepts channels from 0 to 86, which takes in the softened edges of
    // the letters.
    const int Dark = CountNear(Picture, All, 26, 26, 26, 60);
    // Multiplying before dividing keeps the integer limit exact. For 746 x 641 = 478186 pixels,
    // more than 334730 must be white and more than 4781 dark.
    EXPECT_GT(White, W * H * 7 / 10);
    EXPECT_GT(Dark, W * H / 100);
}

INSTANTIATE_TEST_SUITE_P(Pages, EmbeddedPage,
                         testing::Values(PageCase{"Information", InfoPage::Information, 746, 641},
                                         PageCase{"Instructions", InfoPage::Instructions, 746, 301},
                                         PageCase{"Constants", InfoPage::Constants, 746, 243}),
                         CaseName());

TEST(InformationPage, SketchesShowTheApparatusPlateColoursInTheLowerRight)
{
    const QImage Picture = DecodeJpeg(EmbeddedPageData(InfoPage::Information));
    ASSERT_FALSE(Picture.isNull());
    // Integer halves give columns 373 to 745 and rows 320 to 639. Elsewhere is the upper half,
    // rows 0 to 319, so the lower left quarter is not looked at.
    const QRect LowerRight(746 / 2, 641 / 2, 746 / 2, 641 / 2);
    const QRect Elsewhere(0, 0, 746, 641 / 2);
    // Red RGB(254,73,73) and blue RGB(73,73,254): checks the plates and that the channels are not swapped.
    EXPECT_GT(CountNear(Picture, LowerRight, 254, 73, 73, 24), 300);
    EXPECT_GT(CountNear(Picture, LowerRight, 73, 73, 254, 24), 300);
    // No pixel at all may match in the upper half, so coloured artwork placed there would break
    // this test.
    EXPECT_EQ(CountNear(Picture, Elsewhere, 254, 73, 73, 24), 0);
    EXPECT_EQ(CountNear(Picture, Elsewhere, 73, 73, 254, 24), 0);
}

TEST(PageSize, GivesTheThreePageSizes)
{
    EXPECT_EQ(PageSize(InfoPage::Information), QSize(746, 641));
    EXPECT_EQ(PageSize(InfoPage::Instructions), QSize(746, 301));
    EXPECT_EQ(PageSize(InfoPage::Constants), QSize(746, 243));
}

// Make is a plain function pointer, so the lambdas in the table cannot capture; what they need
// from the intact page comes in through Good.
struct BrokenCase {
    const char* Name;
    QByteArray (*Make)(const QByteArray& Good);
};

// Works on its own copy and overwrites bytes halfway through the scan data, leaving the headers
// whole. With the scan at 600 and 10600 bytes in all, the pattern starts at 5600. Data must
// contain a start-of-scan segment.
static QByteArray Corrupt(QByteArray Data, QByteArray Pattern)
{
    const qsizetype Start = ScanDataStart(Data);
    const qsizetype Middle = Start + (Data.size() - Start) / 2;
    Data.replace(Middle, Pattern.size(), Pattern);
    return Data;
}

static const BrokenCase BrokenCases[] = {
    {"Empty", [](const QByteArray&) { return QByteArray(); }},
    {"TruncatedToFirstHalf", [](const QByteArray& Good) { return Good.left(Good.size() / 2); }},
    {"TruncatedInsideHeaders", [](const QByteArray& Good) { return Good.left(ScanDataStart(Good) - 10); }},
    {"TruncatedJustBeforeEnd", [](const QByteArray& Good) { return Good.left(Good.size() - 200); }},
    {"MarkerInMiddleOfScanData",
     [](const QByteArray& Good) { return Corrupt(Good, QByteArray("\xFF\xD9\xFF\xD9", 4)); }},
    // Stuffed 0xFF bytes: a run of one-bits longer than any Huffman code. Corruption that still forms valid codes
    // decodes to a garbled picture; JPEG carries no checksum to catch it.
    {"BadHuffmanCodesInMiddleOfScanData",
     [](const QByteArray& Good) {
         // In scan data FF 00 stands for one FF byte, so the 32 pairs give 256 one-bits in a row,
         // while a JPEG Huffman code has at most 16 bits.
         QByteArray Ones;
         for (int I = 0; I < 32; ++I)
             Ones.append(QByteArray("\xFF\x00", 2));
         return Corrupt(Good, Ones);
     }},
    {"Garbage",
     [](const QByteArray&) {
         // A fixed seed makes the same noise in each run, so a failure can be repeated. The
         // unsigned product wraps by definition, and the top byte is taken because the low bits of
         // such a generator repeat soonest.
         QByteArray Noise(4096, '\0');
         unsigned Seed = 12345;
         for (char& C : Noise) {
             Seed = Seed * 134775813u + 1u;
             C = static_cast<char>(Seed >> 24);
         }
         return Noise;
     }},
    {"GarbageAfterStartOfImage", [](const QByteArray&) { return QByteArray("\xFF\xD8\xFF\xE0junkjunkjunk", 16); }},
    {"PngSignature", [](const QByteArray&) { return QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16); }},
};

class BrokenData : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenData, GivesANullPictureAndPrintsNothing)
{
    const QByteArray Good = EmbeddedPageData(InfoPage::Information);
    ASSERT_FALSE(Good.isEmpty());
    const QByteArray Bad = GetParam().Make(Good);
    // A Make function that changed nothing would feed in the intact page and make the checks below
    // meaningless.
    ASSERT_NE(Bad, Good);
    // libjpeg's standard error manager writes its messages to stderr, so the capture shows whether
    // any of them still get through.
    testing::internal::CaptureStderr();
    const QImage Picture = DecodeJpeg(Bad);
    const std::string Printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Picture.isNull());
    EXPECT_EQ(Printed, "");
    // The decoder is left in a sound state: good data still decode afterwards.
    EXPECT_FALSE(DecodeJpeg(Good).isNull());
}

INSTANTIATE_TEST_SUITE_P(Pages, BrokenData, testing::ValuesIn(BrokenCases), CaseName());

TEST(TJPEGImage, DecodesOnFirstUseAndKeepsThePicture)
{
    TJPEGImage Image(EmbeddedPageData(InfoPage::Constants));
    EXPECT_FALSE(Image.Decoded());
    const QImage& First = Image.Picture();
    EXPECT_TRUE(Image.Decoded());
    ASSERT_FALSE(First.isNull());
    // The key is stored before the second call, because First and Second refer to the same object.
    // Comparing the two afterwards would match even if the picture had been decoded again in
    // place.
    const qint64 Key = First.cacheKey();
    const QImage& Second = Image.Picture();
    // Same object, same image data: no second decode.
    EXPECT_EQ(&First, &Second);
    EXPECT_EQ(Second.cacheKey(), Key);
    EXPECT_EQ(Second.size(), QSize(746, 243));
}

TEST(TJPEGImage, KeepsAFailedDecodeAsABlankPage)
{
    const QByteArray Good = EmbeddedPageData(InfoPage::Instructions);
    TJPEGImage Image(Good.left(Good.size() / 2));
    EXPECT_FALSE(Image.Decoded());
    testing::internal::CaptureStderr();
    // Asking twice checks that the null result stays as it is. Decoded() must then be true, so it
    // reports that decoding was tried, not that it succeeded.
    EXPECT_TRUE(Image.Picture().isNull());
    EXPECT_TRUE(Image.Picture().isNull());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Image.Decoded());
}

// The radius and charge formulas printed on the information page, evaluated with the constants printed on the
// constants page, give back the radius and charge of a drop whose floating voltage and fall speed follow from
// the force balances.
TEST(PageFormulas, RadiusAndChargeFromFloatingVoltageAndFallSpeed)
{
    // All values are in SI units, so D is 6 mm and Eta is in pascal seconds.
    constexpr double Rho = 875.3;
    constexpr double G = 9.81;
    constexpr double D = 6e-3;
    constexpr double Eta = 1.8e-5;
    constexpr double E = 1.602176634e-19;
    const double Pi = std::acos(-1.0);
    struct TDropCase {
        const char* Name;
        double Radius;
        int Charges;
    } Cases[] = {{"SmallestDropOneCharge", 0.30e-6, 1},
                 {"HalfMicronTwoCharges", 0.50e-6, 2},
                 {"LargestDropTenCharges", 1.09e-6, 10}};
    for (const TDropCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const double Q = Case.Charges * E;
        const double Mass = Rho * 4.0 / 3.0 * Pi * std::pow(Case.Radius, 3);
        // Floating means that the electric force Q * U / D equals the weight Mass * G, solved here
        // for U.
        const double FloatingVoltage = Mass * G * D / Q;
        // Steady fall means that Stokes drag 6 * Pi * Eta * r * v equals the weight; with the mass
        // of a sphere this gives v = 2 r^2 Rho G / (9 Eta).
        const double FallSpeed = 2.0 * Case.Radius * Case.Radius * Rho * G / (9.0 * Eta);
        const double R = std::sqrt(9.0 * Eta * FallSpeed / (2.0 * Rho * G));
        // This is Mass * G * D / U with the radius from the line above put in, so only measured
        // voltage and speed remain besides constants.
        const double Charge = 18.0 * Pi * D * std::sqrt(std::pow(Eta, 3) / (2.0 * Rho * G)) *
                              std::sqrt(std::pow(FallSpeed, 3)) / FloatingVoltage;
        // The checks compare ratios because the quantities are tiny: a charge near 1e-19 would
        // meet an absolute tolerance of 1e-12 whatever the formula gave.
        EXPECT_NEAR(R / Case.Radius, 1.0, 1e-12);
        EXPECT_NEAR(Charge / Q, 1.0, 1e-12);
    }
    // The worked example: 0.50 um, two charges float at about 84.19 V and fall at about 26.5 um/s.
    const double Mass = Rho * 4.0 / 3.0 * Pi * std::pow(0.5e-6, 3);
    EXPECT_NEAR(Mass * G * D / (2 * E), 84.19, 0.01);
    // 0.25e-12 is the square of the radius 0.5e-6, and the factor 1e6 turns metres per second into
    // micrometres per second.
    EXPECT_NEAR(2.0 * 0.25e-12 * Rho * G / (9.0 * Eta) * 1e6, 26.5, 0.05);
}
