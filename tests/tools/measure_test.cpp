// quorvalen-measure end to end: masks and label images written here are measured, the
// data files read back through quorvalen-report, and every refusal checked to say one
// line and leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lumen/test_images.h"
#include "tests/tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// A mask of lumina of varied size in rows, none touching the border, and one cut by it.
TestPixels sampleMask(int lumina) {
    const int32_t across = 20;
    TestPixels p = blankPixels(across * 24 + 4, (lumina / across + 1) * 30 + 4);
    for (int i = 0; i < lumina; ++i) {
        const int32_t x = 3 + (i % across) * 24, y = 3 + (i / across) * 30;
        fillBox(p, x, y, x + 2 + i % 19, y + 3 + (i * 7) % 24, 255);
    }
    fillBox(p, 0, p.height - 3, 10, p.height, 255);  // cut by the border
    return p;
}

class MeasureTest : public ToolTest {
protected:
    MeasureTest() : ToolTest(QUORVALEN_MEASURE_PATH, "measure-test") {
        // In the sanitizer build: the overlay's text lookup fills fontconfig's caches, kept
        // for the life of the process (the file says why).
        setenv("LSAN_OPTIONS", "suppressions=" QUORVALEN_SOURCE_DIR "/tests/tools/lsan.supp:print_suppressions=0", 1);
    }

    std::string maskFile(const std::string& name, const TestPixels& p) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(writeGreyPng(path, p));
        return path;
    }

    std::vector<std::string> datFiles(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".dat") names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MeasureTest, WritesCirclesThatTheReportReads) {
    const std::string mask = maskFile("oak.png", sampleMask(50));
    const RunResult r = run({"--pixel-size", "0.5um", "--per-lumen", (dir / "lumina.csv").string(), "--output", dir.string(), mask});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "oak.dat").string() + "\n");
    EXPECT_EQ(r.err, "quorvalen-measure: " + mask + ": note: 1 lumina touch the image's border and are not counted (--keep-edge counts them)\n");
    const RunResult report = runProgram(QUORVALEN_REPORT_PATH, {"--per-conduit", (dir / "oak.dat").string()});
    ASSERT_EQ(report.status, 0) << report.err;
    const auto conduits = splitLines(report.out);
    const auto lumina = splitLines(readWhole(dir / "lumina.csv"));
    ASSERT_EQ(lumina.size(), 52u);  // the header, 50 counted, 1 at the border
    EXPECT_EQ(lumina[0], "image,label,xMicrometres,yMicrometres,pixels,areaSquareMicrometres,touchesEdge,coarse,excluded,"
                         "equivalentCircleMicrometres,ellipseMajorMicrometres,ellipseMinorMicrometres,"
                         "ellipseCircularizedMicrometres,circularizedMicrometres");
    ASSERT_EQ(conduits.size(), 51u);
    // The report's circles are the table's exact diameters, in the same order.
    std::size_t conduit = 1;
    for (std::size_t i = 1; i < lumina.size(); ++i) {
        const auto row = csvFields(lumina[i]);
        if (!row[8].empty()) {
            EXPECT_EQ(row[8], "edge");
            EXPECT_EQ(row[6], "true");
            continue;
        }
        const auto fields = csvFields(conduits[conduit++]);
        EXPECT_EQ(fields[2], "circle");
        EXPECT_NEAR(std::stod(fields[10]), std::stod(row[13]), 1e-4 * std::stod(row[13]));
    }
}

TEST_F(MeasureTest, OverlayShowsTheImageAndItsScale) {
    const std::string mask = maskFile("o.png", sampleMask(40));
    const std::string overlay = (dir / "overlay.png").string();
    const RunResult r = run({"--pixel-size=0.5um", "--min-area=20px", "--output", dir.string(), "--overlay", overlay, mask});
    ASSERT_EQ(r.status, 0) << r.err;
    // A PNG of the image's width and its height plus the strip of the scale.
    const std::string png = readWhole(overlay);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto bigEndian = [&](std::size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    const TestPixels p = sampleMask(40);
    EXPECT_EQ(bigEndian(16), static_cast<uint32_t>(p.width));
    EXPECT_EQ(bigEndian(20), static_cast<uint32_t>(p.height + 56));
    // Without --force an existing overlay is not replaced, and nothing is measured.
    const RunResult again = run({"--pixel-size=0.5um", "--output", dir.string(), "--overlay", overlay, mask});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "quorvalen-measure: " + overlay + " exists: --force replaces it\n");
}

TEST_F(MeasureTest, EdgeAndMinimumAreaChooseTheLumina) {
    const std::string mask = maskFile("m.png", sampleMask(30));
    struct Case {
        std::vector<std::string> options;
        std::size_t circles;
    };
    // Lumina of 2 + i % 19 by 3 + 7i % 24 pixels: 6, 21, 24 and 30 pixels are the smallest;
    // the one at the border has 30.
    const Case cases[] = {
        {{}, 30},
        {{"--keep-edge"}, 31},
        {{"--min-area", "20px"}, 30 - 1},
        {{"--min-area", "5um2"}, 30 - 1},  // 0.5 um pixels: 20 pixels
        {{"--keep-edge", "--min-area=31px"}, 31 - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args{"--pixel-size=0.5um", "--force", "--output", dir.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(mask);
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(splitLines(readWhole(dir / "m.dat"))[2], std::to_string(c.circles));
    }
}

TEST_F(MeasureTest, ThreadsDoNotChangeABit) {
    const std::string mask = maskFile("many.png", sampleMask(300));
    std::string first;
    for (const char* jobs : {"-j1", "-j2", "--jobs=5"}) {
        SCOPED_TRACE(jobs);
        const fs::path out = dir / jobs;
        fs::create_directories(out);
        const RunResult r = run({jobs, "--pixel-size", "0.3um,0.4um", "--name", "x", "--output", out.string(), "--per-lumen", (out / "t.csv").string(), mask});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string both = readWhole(out / "x.dat") + readWhole(out / "t.csv");
        if (first.empty()) first = both;
        EXPECT_EQ(both, first);
    }
}

TEST_F(MeasureTest, SplitsIntoFilesNumberedForTheShell) {
    // 2400 one-pixel lumina every other pixel: three files; 10200: eleven, two digits.
    struct Case {
        int32_t side;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {100, {"dots-01.dat", "dots-02.dat", "dots-03.dat"}},
        {205, {"dots-01.dat", "dots-02.dat", "dots-03.dat", "dots-04.dat", "dots-05.dat", "dots-06.dat", "dots-07.dat",
               "dots-08.dat", "dots-09.dat", "dots-10.dat", "dots-11.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        TestPixels p = blankPixels(c.side, c.side / 2 * 2 + 1);
        for (int32_t y = 1; y + 1 < p.height; y += 2) {
            for (int32_t x = 1; x + 1 < p.width; x += 2) p.at(x, y) = 1;
        }
        const RunResult r = run({"--pixel-size", "1um", "--output", (dir / "out").string(), maskFile("dots.png", p)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(datFiles(dir / "out"), c.names);
        EXPECT_EQ(splitLines(readWhole(dir / "out" / c.names[0]))[2], "1000");
    }
}

TEST_F(MeasureTest, TouchingLabelsAndTiffCalibration) {
    TestPixels p = blankPixels(44, 24);
    fillBox(p, 2, 2, 22, 22, 700);
    fillBox(p, 22, 2, 42, 22, 3);
    ASSERT_TRUE(writeTiff((dir / "labels.tif").string(), p,
                          TiffTags{16, PHOTOMETRIC_MINISBLACK, RESUNIT_CENTIMETER, 20000, 20000, "", false, false, 1}));
    const RunResult r = run({"--labels", "--output", dir.string(), "--per-lumen", (dir / "t.csv").string(), (dir / "labels.tif").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = splitLines(readWhole(dir / "t.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(csvFields(rows[1])[1], "3");
    EXPECT_EQ(csvFields(rows[2])[1], "700");
    EXPECT_EQ(csvFields(rows[1])[5], "100");  // 20 x 20 pixels of 0.5 um
}

// An ImageJ "Text Image" (File > Save As > Text Image): one row of tab-separated values a
// line.
TestPixels textImage(const fs::path& path) {
    std::vector<std::vector<uint32_t>> rows;
    for (const std::string& line : splitLines(readWhole(path))) {
        std::istringstream values(line);
        rows.emplace_back();
        for (uint32_t v; values >> v;) rows.back().push_back(v);
    }
    TestPixels p = blankPixels(static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) p.at(x, y) = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    }
    return p;
}

// Binary masks of a training course, saved as text images by ImageJ (tests/fixtures/real,
// SOURCES.md says whose): a blob, and the blob dilated and eroded by one pixel. Each is one
// lumen, coarse (a few pixels across). The expected figures were computed apart from the
// program (tests/fixtures/real/expected_figures.py: the five-point scheme with the wall on
// the pixel faces, solved by Gaussian elimination; the pixel moments with each pixel a unit
// square).
TEST_F(MeasureTest, TextImagesOfATrainingCourseMeasureAsComputedApart) {
    const fs::path real = fs::path(QUORVALEN_SOURCE_DIR) / "tests" / "fixtures" / "real";
    const struct {
        const char* text;
        const char* pixels;
        double equalArea;  // micrometres, 1 um pixels
        double ellipse;    // the blobs are symmetric: major = minor
        double circularized;
    } cases[] = {
        {"morpho_filter_blob.txt", "21", 5.170882945826411, 5.219012860502955, 5.279206748016427},
        {"morpho_filter_blob_dilate.txt", "45", 7.569397566060481, 7.630348761506398, 7.605508749896331},
        {"morpho_filter_blob_erode.txt", "5", 2.5231325220201604, 2.780887148615228, 2.6934110483980764},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string mask = maskFile("blob.png", textImage(real / c.text));
        const RunResult r = run({"--pixel-size", "1um", "--output", (dir / "out").string(), "--per-lumen",
                                 (dir / "out" / "lumina.csv").string(), mask});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto rows = splitLines(readWhole(dir / "out" / "lumina.csv"));
        ASSERT_EQ(rows.size(), 2u);
        const auto row = csvFields(rows[1]);
        EXPECT_EQ(row[4], c.pixels);
        EXPECT_EQ(row[7], "true");  // coarse
        EXPECT_EQ(row[8], "");      // counted
        const struct {
            std::size_t column;
            double expected;
        } figures[] = {{9, c.equalArea}, {10, c.ellipse}, {11, c.ellipse}, {13, c.circularized}};
        // The table writes six significant digits; the data file each diameter's 32-bit value.
        for (const auto& f : figures) EXPECT_NEAR(std::stod(row[f.column]), f.expected, 5e-6) << f.column;
        const auto dat = splitLines(readWhole(dir / "out" / "blob.dat"));
        ASSERT_GE(dat.size(), 5u);
        EXPECT_EQ(dat[2], "1");  // one circle
        EXPECT_NEAR(std::stod(dat[3]), c.circularized, 1e-6 * c.circularized);
    }
}

TEST_F(MeasureTest, BadInputsSayOneLineAndWriteNothing) {
    const std::string good = maskFile("good.png", sampleMask(4));
    const std::string goodBytes = readWhole(good);
    TestPixels full = blankPixels(30, 20);
    fillBox(full, 0, 0, 30, 20, 255);
    TestPixels empty = blankPixels(30, 20);
    TestPixels labels = blankPixels(256, 256);
    for (uint32_t i = 0; i < 65536; ++i) labels.values[i] = i;
    std::string huge = goodBytes.substr(0, 33);
    huge.replace(16, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message;  // the start of the one line after the program's name
    };
    const Case cases[] = {
        {"not an image", {"--pixel-size=1um", writeFile("a.png", "Set\n1\n0\n0\n0\n")}, 1, "a.png: not a PNG or TIFF image"},
        {"truncated PNG", {"--pixel-size=1um", writeFile("t.png", goodBytes.substr(0, goodBytes.size() - 40))}, 1, "t.png: not a readable PNG"},
        {"empty file", {"--pixel-size=1um", writeFile("e.png", "")}, 1, "e.png: the file is empty"},
        {"huge header", {"--pixel-size=1um", writeFile("h.png", huge)}, 1, "h.png: not a readable PNG"},
        {"no lumen", {"--pixel-size=1um", maskFile("n.png", empty)}, 1, "n.png: no lumen: every pixel is wall"},
        {"one lumen fills the image", {"--pixel-size=1um", maskFile("f.png", full)}, 1, "f.png: warning: more than half"},
        {"no pixel size", {good}, 1, "good.png: the pixel size is unknown"},
        {"pixel size 0", {"--pixel-size", "0um", good}, 2, "the pixel size '0um' must be greater than 0"},
        {"negative pixel size", {"--pixel-size", "-1um", good}, 2, "the pixel size '-1um' must be greater than 0"},
        {"pixel size without unit", {"--pixel-size", "0.5", good}, 2, "the pixel size '0.5' has no unit"},
        {"unknown option", {"--frobnicate", good}, 2, "unknown option '--frobnicate'"},
        {"no image", {"--pixel-size=1um"}, 2, "no image given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--output", (dir / "out").string()};
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, c.status);
        const std::string start = "quorvalen-measure: " + (c.status == 1 ? (dir / "").string() : std::string()) + c.message;
        EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
        EXPECT_TRUE(datFiles(dir / "out").empty());
        EXPECT_EQ(r.out, "");
    }
    // The whole-image lumen is cut by the border: after the warning, the reason.
    const RunResult f = run({"--pixel-size=1um", "--output", (dir / "out").string(), (dir / "f.png").string()});
    EXPECT_NE(f.err.find("f.png: no lumen to measure: 1 touch the image's border"), std::string::npos) << f.err;
    // 65535 labels, each one pixel: all are measured (and flagged coarse).
    ASSERT_TRUE(writeGreyPng((dir / "l.png").string(), labels, 16));
    const RunResult l = run({"--labels", "--pixel-size=1um", "--output", (dir / "out").string(), "--per-lumen",
                             (dir / "l.csv").string(), (dir / "l.png").string()});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(datFiles(dir / "out").size(), 65u);
    EXPECT_EQ(splitLines(readWhole(dir / "l.csv")).size(), 65536u);
}

}  // namespace
