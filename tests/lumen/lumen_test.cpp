// The lumen module: the flow solution against closed forms, lumina of masks and label
// images, non-square pixels, and what the image readers take from PNG and TIFF files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lumen/lumen_flow.h"
#include "tests/lumen/lumen_shapes.h"
#include "tests/lumen/test_images.h"

namespace {

namespace fs = std::filesystem;

// Relative error as a signed fraction: a measured 10.1 against an exact 10 gives +0.01, 9.9 gives
// -0.01. The tests compare its absolute value with a tolerance.
double relativeError(double value, double exact) { return value / exact - 1; }

// Tolerances from the README's accuracy table (shape centred on the grid).
struct ClosedFormCase {
    // Carries both the drawing predicate and the closed-form diameter, so one value serves for
    // drawing and for checking.
    ClosedFormShape shape;
    // Upper bound on the absolute relative error of the circularized diameter.
    double tolerance;
};

// Each shape is drawn centred with a two-pixel wall, measured at 1 x 1 um pixels so that
// micrometres equal pixels, and compared with its exact equal-conductance diameter.
TEST(LumenFlow, MatchesClosedForms) {
    // Tolerances tighten as a shape gets more pixels across, because the staircase edge is a
    // smaller part of the outline.
    const ClosedFormCase cases[] = {
        {circleShape(10), 0.01},       {circleShape(40), 0.004},           {circleShape(80), 0.002},
        {ellipseShape(40, 20), 0.004}, {ellipseShape(200, 100), 0.002},    {rectangleShape(10, 10), 0.01},
        {rectangleShape(40, 40), 0.001}, {rectangleShape(60, 20), 0.002}, {triangleShape(20), 0.025},
        {triangleShape(80), 0.005},
        // Below ten pixels across the grid is coarse: a 2 x 2 square comes out 15 % wide.
        {rectangleShape(2, 2), 0.16},
    };
    for (const ClosedFormCase& c : cases) {
        // std::to_string prints six decimals, so a failure names the case as, for example, "circle
        // 10.000000 x 10.000000".
        SCOPED_TRACE(c.shape.name + " " + std::to_string(c.shape.width) + " x " + std::to_string(c.shape.height));
        const LuminaImage image = drawShape(c.shape);
        // A drawn shape must be exactly one component. ASSERT ends the test here, so index 0 below
        // is never read from an empty list.
        ASSERT_EQ(image.lumina.size(), 1u);
        // With false as the last argument, a later test expects a NaN circularized diameter, so
        // true is passed wherever the diameter is checked.
        const LumenMeasure m = measureLumen(image, 0, {1.0, 1.0}, true);
        EXPECT_LT(std::abs(relativeError(m.circularizedMicrometres, c.shape.exactDiameter)), c.tolerance) << m.circularizedMicrometres;
    }
}

// Pixel size {1.0, 2.0} means 1 um across and 2 um down, so drawn shapes stretch vertically by
// two.
TEST(LumenFlow, NonSquarePixelsMatchTheStretchedShape) {
    // 40 x 40 pixels of 1 x 2 um are a 40 x 80 um rectangle; 60 x 30 pixels of 1 x 2 um
    // drawn as an ellipse are a 60 um circle.
    const LuminaImage square = drawShape(rectangleShape(40, 40));
    // Drawn at 1 um per pixel, so its pixel diameter is the expected diameter in micrometres.
    const double rectangle = rectangleShape(40, 80).exactDiameter;
    EXPECT_LT(std::abs(relativeError(measureLumen(square, 0, {1.0, 2.0}, true).circularizedMicrometres, rectangle)), 0.001);
    const LuminaImage ellipse = drawShape(ellipseShape(60, 30));
    // 30 rows of 2 um give 60 um down, the same as 60 um across, so the exact diameter is that of
    // a 60 um circle.
    EXPECT_LT(std::abs(relativeError(measureLumen(ellipse, 0, {1.0, 2.0}, true).circularizedMicrometres, 60.0)), 0.004);
    // Scaling both sides scales d and nothing else.
    EXPECT_NEAR(measureLumen(square, 0, {0.5, 1.0}, true).circularizedMicrometres,
                measureLumen(square, 0, {1.0, 2.0}, true).circularizedMicrometres / 2, 1e-9);
}

TEST(LumenFlow, GeometryOfARectangleIsExact) {
    // 30 x 10 pixels at 0.5 um give 15 x 5 um. Strict inequalities with pixel centres at
    // half-integers take exactly 30 columns and 10 rows, so the area is 300 x 0.25 = 75 um².
    const LumenMeasure m = measureLumen(drawShape(rectangleShape(30, 10)), 0, {0.5, 0.5}, true);
    EXPECT_DOUBLE_EQ(m.areaSquareMicrometres, 75.0);
    // The box is ceil(30) + 4 = 34 pixels wide. The centroid sits at pixel 17, so its distance
    // from the left edge is 17 x 0.5 = 8.5 um.
    EXPECT_NEAR(m.xMicrometres, 17 * 0.5, 1e-12);  // box of 34 x 14 pixels, the rectangle centred
    // A uniform side of length L has variance L²/12, and the ellipse with the same second moments
    // has a full axis of 4 sigma: 4 x sqrt(15²/12) ≈ 17.32 um. The minor axis follows in the same
    // way from 5 um, ≈ 5.77 um.
    EXPECT_NEAR(m.ellipseMajorMicrometres, 4 * std::sqrt(15.0 * 15.0 / 12), 1e-9);
    EXPECT_NEAR(m.ellipseMinorMicrometres, 4 * std::sqrt(5.0 * 5.0 / 12), 1e-9);
    // With false, a 3 x 3 square is expected to give NaN instead of a circularized diameter.
    EXPECT_TRUE(std::isnan(measureLumen(drawShape(rectangleShape(3, 3)), 0, {1, 1}, false).circularizedMicrometres));
}

// Every outline recurs three times, small ones (remembered by shape) and large ones.
TEST(LumenFlow, ResultsDoNotDependOnTheThreads) {
    // The image holds 60 boxes in 12 columns and 5 rows. Widths are 3, 9, 15 or 21 and heights 4
    // to 32 in steps of 7, always below the 24 and 38 pixel pitches, so no two boxes touch. The
    // width repeats every 4 boxes and the height every 5, so the 20 width-height pairs each occur
    // three times.
    LuminaCollector collector(PixelReading::mask, false);
    TestPixels p = blankPixels(300, 200);
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t left = 5 + (i % 12) * 24, top = 5 + (i / 12) * 38;
        fillBox(p, left, top, left + 3 + (i % 4) * 6, top + 4 + (i % 5) * 7, 1);
    }
    collector.begin(p.width, p.height);
    // Values are stored row by row, so &p.at(0, y) is the start of row y.
    for (int32_t y = 0; y < p.height; ++y) collector.row(y, &p.at(0, y));
    const LuminaImage image = collector.finish();
    // Every lumen is selected for measurement.
    const std::vector<bool> all(image.lumina.size(), true);
    // The single-thread run is the reference the multi-thread runs must match.
    const auto one = measureLumina(image, {0.4, 0.5}, all, 1);
    for (const unsigned threads : {2u, 3u, 8u}) {
        const auto many = measureLumina(image, {0.4, 0.5}, all, threads);
        ASSERT_EQ(many.size(), one.size());
        // Comparing bytes fails on any difference, even in the last bit of a double.
        EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(LumenMeasure)), 0) << threads << " threads";
    }
    // A remembered outline gives the bits its own solve gives, wherever it lies.
    for (std::size_t l = 0; l < one.size(); ++l) {
        // Each lumen measured on its own must give the same bytes as in the batch, whether its
        // outline repeats an earlier one or not.
        const LumenMeasure alone = measureLumen(image, l, {0.4, 0.5}, true);
        EXPECT_EQ(std::memcmp(&alone, &one[l], sizeof alone), 0) << "lumen " << l;
    }
}

// ------------------------------------------------------------ lumina

LuminaImage collect(const TestPixels& p, PixelReading reading, bool invert = false) {
    LuminaCollector collector(reading, invert);
    collector.begin(p.width, p.height);
    // Hands the collector each row in order, as a pointer into the row-major values.
    for (int32_t y = 0; y < p.height; ++y) collector.row(y, p.values.data() + y * p.width);
    return collector.finish();
}

// In a mask reading, any non-zero value is lumen, so the U drawn with 9 counts like the 255
// pixels.
TEST(Lumina, MaskComponentsAreJoinedBySidesOnly) {
    TestPixels p = blankPixels(12, 8);
    fillBox(p, 1, 1, 3, 3, 255);  // a square ...
    fillBox(p, 3, 3, 5, 5, 255);  // ... and one touching it at a corner only
    fillBox(p, 7, 1, 8, 6, 255);  // an L: one lumen
    fillBox(p, 7, 5, 11, 6, 255);
    // The U's top row starts at (8, 1), beside the L's column at (7, 1), so the U and the L form
    // one component.
    fillBox(p, 10, 1, 11, 4, 9);  // a U closing over a wall pixel: one lumen
    fillBox(p, 8, 1, 11, 2, 9);
    const LuminaImage image = collect(p, PixelReading::mask);
    ASSERT_EQ(image.lumina.size(), 3u);
    EXPECT_EQ(image.lumina[0].pixels, 4u);
    // Counted pixel by pixel: the column has 5, the bar 4 minus the shared corner, the U side 3,
    // and the U top 3 minus its shared corner, so 5 + 3 + 3 + 2 = 13.
    EXPECT_EQ(image.lumina[1].pixels, 5u + 3 + 3 + 2);  // overlaps counted once
    EXPECT_EQ(image.lumina[2].pixels, 4u);
    EXPECT_EQ(image.lumina[2].label, 3u);
    // The first square spans columns and rows 1 to 2, so it never reaches the border.
    EXPECT_FALSE(image.lumina[0].touchesEdge);
    const LuminaImage inverted = collect(p, PixelReading::mask, true);
    // Inverted, the zero background becomes lumen and it reaches the border from row 0.
    EXPECT_TRUE(inverted.lumina[0].touchesEdge);
}

TEST(Lumina, TouchingLabelsAreSeparateLumina) {
    // Two 20 x 20 labels side by side: each is its own square, the wall between them.
    TestPixels p = blankPixels(44, 24);
    // Columns 2 to 21 hold label 7 and columns 22 to 41 hold label 3. The two labels share a side
    // but differ in value.
    fillBox(p, 2, 2, 22, 22, 7);
    fillBox(p, 22, 2, 42, 22, 3);
    const LuminaImage image = collect(p, PixelReading::labels);
    ASSERT_EQ(image.lumina.size(), 2u);
    // Labels come out sorted by value, so label 3 comes first even though it lies to the right.
    EXPECT_EQ(image.lumina[0].label, 3u);  // in label order
    EXPECT_EQ(image.lumina[1].label, 7u);
    const double square = rectangleShape(20, 20).exactDiameter;
    for (std::size_t l = 0; l < 2; ++l) {
        // Each label is solved with the other label acting as wall, so each matches a lone 20 x 20
        // square.
        EXPECT_LT(std::abs(relativeError(measureLumen(image, l, {1, 1}, true).circularizedMicrometres, square)), 0.003);
    }
    // Read as a mask, they are one 40 x 20 lumen.
    EXPECT_EQ(collect(p, PixelReading::mask).lumina.size(), 1u);
}

// ------------------------------------------------------------ reading files

class ImageFiles : public ::testing::Test {
protected:
    // Each test gets an empty directory named after itself. remove_all clears files left by an
    // earlier run first.
    void SetUp() override {
        dir = fs::path(QUORVALEN_BINARY_DIR) / "lumen-test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Reads the whole file. An unopenable file yields an empty vector, because both iterators are
    // then at the end.
    static std::vector<uint8_t> bytesOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // finish() is called only when the caller wants the lumina. The reading result holds the
    // problem, the pixel size and the notes.
    ImageReading read(const fs::path& path, PixelReading reading, LuminaImage* lumina = nullptr) {
        const std::vector<uint8_t> bytes = bytesOf(path);
        LuminaCollector collector(reading, false);
        ImageReading result = readSegmentedImage(bytes, reading, collector);
        if (lumina != nullptr) *lumina = collector.finish();
        return result;
    }
    fs::path dir;
};

// Draws a 10 x 10 square at (2, 2) holding 100 pixels and a 10 x 14 box at (20, 4) holding 140
// pixels. Columns 12 to 19 stay wall between them. Separate values let the label cases check both
// labels.
TestPixels twoSquares(uint32_t first, uint32_t second) {
    TestPixels p = blankPixels(40, 20);
    fillBox(p, 2, 2, 12, 12, first);
    fillBox(p, 20, 4, 30, 18, second);
    return p;
}

// Expected sizes, traced: 2540 pixels per inch is 25400 um / 2540 = 10 um, and 1270 gives 20 um.
// 20000 per centimetre is 10000 / 20000 = 0.5 um, with y copied from x by writeTiff. ImageJ's unit
// line wins over the TIFF unit, so 1000 per mm gives 1 um. A pixel unit, or no unit at all, gives
// 0.
TEST_F(ImageFiles, PixelSizeFromTiffTags) {
    struct Case {
        const char* what;
        TiffTags tags;
        double x, y;  // micrometres; 0: unknown
    };
    const Case cases[] = {
        {"inch", {.resolutionUnit = RESUNIT_INCH, .xResolution = 2540, .yResolution = 1270}, 10, 20},
        {"centimetre", {.resolutionUnit = RESUNIT_CENTIMETER, .xResolution = 20000}, 0.5, 0.5},
        {"ImageJ micron", {.resolutionUnit = RESUNIT_NONE, .xResolution = 4, .description = "ImageJ=1.54f\nunit=micron\n"}, 0.25, 0.25},
        {"ImageJ escaped micro sign", {.resolutionUnit = RESUNIT_NONE, .xResolution = 2, .description = "ImageJ=1.54f\nunit=\\u00B5m\nmin=0\n"}, 0.5, 0.5},
        {"ImageJ mm over inch tags", {.resolutionUnit = RESUNIT_INCH, .xResolution = 1000, .description = "ImageJ=1.54f\nunit=mm\n"}, 1, 1},
        {"ImageJ uncalibrated", {.resolutionUnit = RESUNIT_NONE, .xResolution = 1, .description = "ImageJ=1.54f\nunit=pixel\n"}, 0, 0},
        {"no unit", {.resolutionUnit = RESUNIT_NONE, .xResolution = 300}, 0, 0},
        {"no tags", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same file.
        const fs::path path = dir / "mask.tif";
        ASSERT_TRUE(writeTiff(path, twoSquares(255, 255), c.tags));
        const ImageReading r = read(path, PixelReading::mask);
        ASSERT_EQ(r.problem, "");
        EXPECT_NEAR(r.pixelSize.xMicrometres, c.x, 1e-9);
        EXPECT_NEAR(r.pixelSize.yMicrometres, c.y, 1e-9);
    }
}

// The same two boxes are written in each layout, and every layout must give two lumina of 240
// pixels in total. Label cases also check the label values: above 255 for 16 bits, and above 65535
// for 32 bits.
TEST_F(ImageFiles, EveryLayoutGivesTheSameLumina) {
    struct Case {
        const char* what;
        bool png;
        TiffTags tags;
        PixelReading reading;
        uint32_t first, second;
        const char* note;
    };
    const Case cases[] = {
        {"8-bit grey PNG", true, {.bits = 8}, PixelReading::mask, 255, 1, ""},
        {"16-bit label PNG", true, {.bits = 16}, PixelReading::labels, 40000, 2, ""},
        {"1-bit TIFF", false, {.bits = 1}, PixelReading::mask, 1, 1, ""},
        {"1-bit TIFF, 0 white", false, {.bits = 1, .photometric = PHOTOMETRIC_MINISWHITE}, PixelReading::mask, 1, 1, "inverted"},
        {"16-bit label TIFF", false, {.bits = 16}, PixelReading::labels, 65535, 300, ""},
        {"32-bit label TIFF", false, {.bits = 32}, PixelReading::labels, 4000000000u, 5, ""},
        {"tiled TIFF", false, {.bits = 8, .tiled = true}, PixelReading::mask, 9, 200, ""},
        {"BigTIFF", false, {.bits = 16, .bigTiff = true}, PixelReading::labels, 2, 1, ""},
        {"stack", false, {.bits = 8, .pages = 3}, PixelReading::mask, 1, 1, "a stack of 3 pages: the first is measured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPixels p = twoSquares(c.first, c.second);
        if (std::string(c.note) == "inverted") {
            // After inversion the boxes are stored as 0, white under MINISWHITE, and the
            // surroundings as 1. The expected lumina are unchanged, so the reader takes white as
            // lumen here.
            for (uint32_t& v : p.values) v = v == 0 ? 1 : 0;  // 1 is black: the wall
        }
        const fs::path path = dir / (c.png ? "image.png" : "image.tif");
        // The PNG writer reuses the bits field, which is 8 or 16 for the PNG cases.
        ASSERT_TRUE(c.png ? writeGreyPng(path, p, c.tags.bits) : writeTiff(path, p, c.tags));
        LuminaImage image;
        const ImageReading r = read(path, c.reading, &image);
        ASSERT_EQ(r.problem, "");
        ASSERT_EQ(image.lumina.size(), 2u);
        EXPECT_EQ(image.lumina[0].pixels + image.lumina[1].pixels, 100u + 140u);
        if (c.reading == PixelReading::labels) {
            // Lumina are expected in label order, whichever box was drawn with the smaller value.
            EXPECT_EQ(image.lumina[0].label, std::min(c.first, c.second));
            EXPECT_EQ(image.lumina[1].label, std::max(c.first, c.second));
        }
        if (std::string(c.note).starts_with("a stack")) {
            // Only the stack case checks notes: exactly one note, with the expected wording.
            ASSERT_EQ(r.notes.size(), 1u);
            EXPECT_EQ(r.notes[0], c.note);
        }
    }
}

TEST_F(ImageFiles, BadBytesAreRefusedWithAReason) {
    const fs::path png = dir / "good.png";
    ASSERT_TRUE(writeGreyPng(png, twoSquares(255, 255)));
    const fs::path tif = dir / "good.tif";
    ASSERT_TRUE(writeTiff(tif, twoSquares(255, 255), {}));
    const std::vector<uint8_t> pngBytes = bytesOf(png), tifBytes = bytesOf(tif);
    // A PNG header claiming 100000 x 100000 pixels over nothing.
    std::vector<uint8_t> hugePng(pngBytes.begin(), pngBytes.begin() + 33);
    const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};
    // After the 8-byte PNG signature and the chunk's 4-byte length and 4-byte type, the header's
    // width is at byte 16 and its height at byte 20. The first 33 bytes are the signature plus
    // that whole header chunk.
    std::copy(side, side + 4, hugePng.begin() + 16);
    std::copy(side, side + 4, hugePng.begin() + 20);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        PixelReading reading;
        const char* problem;
    };
    // Text whose first bytes match neither the PNG nor the TIFF signature.
    const std::string text = "Set\n0.000001\n0\n0\n0\n";
    const Case cases[] = {
        {"empty", {}, PixelReading::mask, "the file is empty"},
        {"not an image", {text.begin(), text.end()}, PixelReading::mask, "not a PNG or TIFF image"},
        {"truncated PNG", {pngBytes.begin(), pngBytes.begin() + static_cast<long>(pngBytes.size() / 2)}, PixelReading::mask, "not a readable PNG"},
        {"PNG header alone", {pngBytes.begin(), pngBytes.begin() + 12}, PixelReading::mask, "not a readable PNG"},
        {"huge PNG header", hugePng, PixelReading::mask, "not a readable PNG"},
        {"truncated TIFF", {tifBytes.begin(), tifBytes.begin() + 60}, PixelReading::mask, "not a readable TIFF"},
        {"TIFF magic alone", {tifBytes.begin(), tifBytes.begin() + 4}, PixelReading::mask, "not a readable TIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LuminaCollector collector(c.reading, false);
        const ImageReading r = readSegmentedImage(c.bytes, c.reading, collector);
        // Only the start of the reason is fixed, so details may follow it.
        EXPECT_TRUE(r.problem.starts_with(c.problem)) << r.problem;
    }
}

}  // namespace
