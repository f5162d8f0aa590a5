#include "ui/GLViewState.h"
#include "ui/Trackball.h"
#include "ui/ViewFile.h"

#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class ViewFileTest : public ::testing::Test {
protected:
    ViewFileTest() : view(&state) {
        state.viewport = Mat2i(0, 0, 400, 400);
        view.updateAspect();
        dir = fs::path(testing::TempDir()) / ("crv-views-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ViewFileTest() override { fs::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A view that differs from the start view in every stored field.
    void moveAway() {
        view.orientation = Quaternion(0.9, 0.1, -0.3, 0.2);
        view.centre = Pnt3d(1.5, -2.25, 3.125);
        view.roll = 33.3;
        view.distance = 7.5;
        view.zNear = 0.075;
        view.zFar = 75;
        view.scale = 0.5;
        view.extentX = 1;
        view.extentY = 0.5;
        view.pointerRadius = 0.42;
    }

    GLViewState state;
    Trackball view;
    fs::path dir;
};

TEST_F(ViewFileTest, StartViewIsOneLineOfFifteenNumbers) {
    EXPECT_EQ(ViewFile::format(view), "0 0 0 1 0 0 0 0 10 0.01 100 1 1 1 0");
}

TEST_F(ViewFileTest, NumbersAreWrittenInTheShortestFormThatReadsBackTheSame) {
    view.orientation = Quaternion(0.70710678, 0.70710678, 0, 0);
    view.zNear = 0.0999;
    view.zFar = 1e-05 + 100;
    view.pointerRadius = 1e-05;
    view.distance = 1234567.0;
    EXPECT_EQ(ViewFile::format(view), "0.70710678 0 0 0.70710678 0 0 0 0 1234567 0.0999 100.00001 1 1 1 1e-05");
}

TEST_F(ViewFileTest, ASavedViewLoadsAsExactlyTheSameView) {
    moveAway();
    // Numbers that six digits would change: distinct clipping distances that they would make
    // equal (a view the loader refuses), a third, the largest double, a tiny scale.
    view.zNear = 0.01000001;
    view.zFar = 0.01000002;
    view.centre = Pnt3d(1.0 / 3.0, 0.1 + 0.2, -1.7976931348623157e308);
    view.extentX = 4.9e-324;
    const ViewFile::Values saved = ViewFile::values(view);
    // Under any name, up to the longest a file may have.
    for (const std::string& name : {std::string("a.vu"), filefaults::longestName(".vu")}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        ASSERT_TRUE(ViewFile::save(file(name), view));
        view.reset();
        view.pointerRadius = 0;
        ASSERT_TRUE(ViewFile::load(file(name), view));
        EXPECT_EQ(ViewFile::values(view), saved);
    }
    // The drag mode and the guide radii are not part of a view.
    EXPECT_EQ(view.dragMode, Trackball::Undecided);
    EXPECT_EQ(view.innerRadius, 0.55);
}

TEST_F(ViewFileTest, ExtensionIsAddedUnlessTheNameHoldsItAnywhere) {
    EXPECT_EQ(ViewFile::withExtension("myview"), "myview.vu");
    EXPECT_EQ(ViewFile::withExtension("a.vu"), "a.vu");
    EXPECT_EQ(ViewFile::withExtension("a.vu.bak"), "a.vu.bak");
    EXPECT_EQ(ViewFile::withExtension("a.VU"), "a.VU.vu");
}

TEST_F(ViewFileTest, UnsoundTextIsRefusedAndTheViewStays) {
    const char* const texts[] = {
        "0 0 0 1 0 0 0 0 10 0.01 100 1 1 1 0 7",               // one too many
        "0 0 0 1 0 0 0 0 10 0.01 100 1 1 1 0 junk",
        "0 0 0 1 0 0 0 nan 10 0.01 100 1 1 1 0",
        "0 0 0 1 0 0 0 0 inf 0.01 100 1 1 1 0",
        "0 0 0 1 0 0 0 0 1e999 0.01 100 1 1 1 0",              // beyond the double range
        "0 0 0 1 0 0 0 0 10,5 0.01 100 1 1 1 0",               // decimal comma
        "0 0 0 1 0 0 0 0 10x 0.01 100 1 1 1 0",
        "0 0 0 0 0 0 0 0 10 0.01 100 1 1 1 0",                 // no orientation
        "0 0 0 1 0 0 0 0 10 100 100 1 1 1 0",                  // near = far
        "0 0 0 1 0 0 0 0 10 200 100 1 1 1 0",                  // near beyond far
        "0 0 0 1 0 0 0 0 10 0 100 1 1 1 0",                    // near at the eye
        "0 0 0 1 0 0 0 0 10 -1 100 1 1 1 0",
        "0 0 0 1 0 0 0 0 10 0.01 100 0 1 1 0",                 // zero scale
        "0 0 0 1 0 0 0 0 10 0.01 100 1 0 1 0",
        "0 0 0 1 0 0 0 0 10 0.01 100 1 1 -1 0",
        // Short files, with the rest of the view below (clipping 0.075 .. 75).
        "0 0 0 0",                                             // no orientation
        "0 0 0 1 0 0 0 0 inf",
        "0 0 0 1 0 0 0 0 10 80",                               // near beyond the kept far
        "0 0 0 1 0 0 0 0 10 0.01 0.001",
        "0 0 0 1 0 0 0 0 10 0.01 100 1 junk",
    };
    moveAway();
    const ViewFile::Values before = ViewFile::values(view);
    for (const char* text : texts) {
        std::string error;
        EXPECT_FALSE(ViewFile::parse(text, view, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(ViewFile::values(view), before) << text;
    }
}

TEST_F(ViewFileTest, SoundTextIsTakenWithAnyBlanks) {
    std::string error;
    ASSERT_TRUE(ViewFile::parse("\n 0 0 0 1\t1 2 3 45 12 0.1 50 0.5 1 0.5 0.3 \n", view, error)) << error;
    EXPECT_EQ(view.centre, Pnt3d(1, 2, 3));
    EXPECT_EQ(view.roll, 45.0);
    EXPECT_EQ(view.distance, 12.0);
    EXPECT_EQ(view.zNear, 0.1);
    EXPECT_EQ(view.zFar, 50.0);
    EXPECT_EQ(view.scale, 0.5);
    EXPECT_EQ(view.extentY, 0.5);
    EXPECT_EQ(view.pointerRadius, 0.3);
    // A zoom may have carried the eye through the pivot: a negative distance is a view.
    EXPECT_TRUE(ViewFile::parse("0 0 0 1 0 0 0 0 -3 0.01 100 1 1 1 0", view, error)) << error;
}

TEST_F(ViewFileTest, AShortFileSetsTheFieldsItHoldsAndKeepsTheOthers) {
    const struct {
        const char* text;
        int count;
    } files[] = {
        {"", 0},
        {"0.5 0.5 0.5 0.5 1 2 3 4 5", 9},  // orientation, centre, roll and distance
        {"0.5 0.5 0.5 0.5 1 2 3 4 5 0.5 60 2 3 4", 14},
    };
    for (const auto& f : files) {
        moveAway();
        const ViewFile::Values before = ViewFile::values(view);
        writeFile(file("short.vu"), f.text);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ViewFile::load(file("short.vu"), view)) << f.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << f.text;
        const ViewFile::Values after = ViewFile::values(view);
        std::istringstream numbers(f.text);
        for (int i = 0; i < ViewFile::valueCount; ++i) {
            double expected = before[i];
            if (i < f.count) numbers >> expected;
            EXPECT_EQ(after[i], expected) << f.text << ", value " << i;
        }
    }
}

TEST_F(ViewFileTest, LoadingARefusedFileSaysSoAndKeepsTheView) {
    writeFile(file("bad.vu"), "0.5 0.5 0.5 0.5 1 2 3 4 inf");
    moveAway();
    const ViewFile::Values before = ViewFile::values(view);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ViewFile::load(file("bad.vu"), view));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_NE(err.find("bad.vu"), std::string::npos) << err;
    EXPECT_EQ(ViewFile::values(view), before);

    writeFile(file("long.vu"), std::string(ViewFile::maximumSize + 10, '1'));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ViewFile::load(file("long.vu"), view));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error: ", 0), 0u);
    EXPECT_EQ(ViewFile::values(view), before);
}

TEST_F(ViewFileTest, AMissingFileIsFalseWithoutAMessage) {
    const ViewFile::Values before = ViewFile::values(view);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ViewFile::load(file("none.vu"), view));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ViewFile::values(view), before);
}

TEST_F(ViewFileTest, SavingReplacesAnOldFileWholeAndLeavesNoTemporary) {
    writeFile(file("v.vu"), "old content that is longer than any view line could ever be, surely");
    ASSERT_TRUE(ViewFile::save(file("v.vu"), view));
    EXPECT_EQ(readFile(file("v.vu")), "0 0 0 1 0 0 0 0 10 0.01 100 1 1 1 0");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ViewFileTest, AFailedWriteSaysSoAndKeepsTheOldFile) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ViewFile::save(file("no-such-dir/v.vu"), view));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: cannot write view file ", 0), 0u) << err;

    // A directory in the way of the rename: the write fails and what was there stays.
    fs::create_directories(file("taken.vu"));
    fs::path inside = dir / "taken.vu" / "keep";
    writeFile(inside.string(), "kept");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ViewFile::save(file("taken.vu"), view));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error: ", 0), 0u);
    EXPECT_EQ(readFile(inside.string()), "kept");
}

// View → Load of what is not a regular file is refused at once, as the scene and mesh readers
// refuse it: a FIFO without a writer is not waited on.
TEST_F(ViewFileTest, LoadingWhatIsNotARegularFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(file("fifo.vu").c_str(), 0600), 0);
    fs::create_directories(file("folder.vu"));
    moveAway();
    const ViewFile::Values before = ViewFile::values(view);
    const filefaults::Watchdog watchdog(60, "loading a view from a FIFO");
    for (const std::string& path : {file("fifo.vu"), file("folder.vu")}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ViewFile::load(path, view));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: " + path + " is not a regular file.\n");
        EXPECT_EQ(ViewFile::values(view), before);
    }
}

// Saving over a FIFO is refused; it stays a FIFO.
TEST_F(ViewFileTest, SavingOverAFifoIsRefused) {
    ASSERT_EQ(mkfifo(file("fifo.vu").c_str(), 0600), 0);
    const filefaults::Watchdog watchdog(60, "saving a view over a FIFO");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ViewFile::save(file("fifo.vu"), view));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot write view file " + file("fifo.vu") + ": not a regular file\n");
    struct stat st;
    ASSERT_EQ(lstat(file("fifo.vu").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file size limit fails the save like a full disk and leaves the old file whole; the program
// is not ended by it.
TEST_F(ViewFileTest, ASizeLimitFailsTheSaveAndKeepsTheOldFile) {
    writeFile(file("v.vu"), "0 0 0 1 0 0 0 0 10 0.01 100 1 1 1 0");
    moveAway();
    filefaults::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    const bool saved = ViewFile::save(file("v.vu"), view);
    const std::string output = limit.end();
    EXPECT_FALSE(saved);
    EXPECT_EQ(output, "Error: cannot write view file " + file("v.vu") + ": File too large\n");
    EXPECT_EQ(readFile(file("v.vu")), "0 0 0 1 0 0 0 0 10 0.01 100 1 1 1 0");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
