/*
 * Checks the matrix file format byte for byte: two little-endian 32-bit counts, rows then columns,
 * then each value as a little-endian 64-bit double, column by column. The helpers build the
 * expected bytes by hand, apart from MatrixFile::encode, so that encode, decode from memory and
 * read from a file are all checked against one layout. Input that holds no matrix must be refused
 * with a reason while the destination keeps its old contents, and read tells a file it could not
 * open from one that holds no matrix. Each test works in a fresh folder of its own.
 */
#include "commands/MatrixFile.h"
#include "commands/SafeFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Lowest byte first; a negative count goes through its unsigned two's-complement bits, so -1
// becomes four 0xff bytes.
std::string int32(std::int32_t value) {
    std::string bytes;
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    return bytes;
}

// memcpy takes the double's exact bit pattern, so the sign of -0.0 and any NaN payload reach the
// bytes unchanged; float64(0) is eight zero bytes.
std::string float64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    return bytes;
}

std::string header(std::int32_t rows, std::int32_t cols) { return int32(rows) + int32(cols); }

// count copies of one value, for bodies that match the header's counts or miss them by a value.
std::string values(int count, double value) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += float64(value);
    return bytes;
}

// The size is passed explicitly, so zero bytes inside the string count as data.
bool decode(const std::string& bytes, MatMNd& m, std::string& error) {
    return MatrixFile::decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), m, error);
}

// A double with the bytes of a newline, a carriage return and an end-of-file mark in it.
double controlBytes() {
    const std::uint64_t bits = 0x3ff01a0d0a0d1a0aull;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

class MatrixFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test name keeps tests apart; remove_all first clears whatever an
        // interrupted earlier run left there.
        dir = ::testing::TempDir() + "matrix-file-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        // Binary mode keeps line-end bytes as they are, and operator<< on a std::string writes its
        // full size, zero bytes included.
        out << bytes;
    }
    std::string dir;
};

// The layout of the format, byte for byte: the counts, then the values column by column.
TEST_F(MatrixFileTest, TwoByThreeIsFiftySixBytesColumnByColumn) {
    MatMNd m(2, 3);
    // m(r, c) = 10r + c, so column by column the values are 0, 10, 1, 11, 2, 12, and the file is 8
    // + 6 × 8 = 56 bytes.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = 10 * r + c;
    const std::string bytes = MatrixFile::encode(m);
    EXPECT_EQ(bytes, header(2, 3) + float64(0) + float64(10) + float64(1) + float64(11) + float64(2) + float64(12));
    // An empty matrix is the header alone: two zero counts.
    EXPECT_EQ(MatrixFile::encode(MatMNd()), header(0, 0));
}

TEST_F(MatrixFileTest, RoundTripIsBitEqualThroughMemoryAndThroughAFile) {
    MatMNd m(3, 4);
    // -0.0 equals 0.0 under ==, so the round trip is compared with memcmp rather than value by
    // value.
    const double tricky[] = {controlBytes(), -0.0, 0.0, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), -std::numeric_limits<double>::min(),
                             1.0 / 3.0, -2.5e-300, 6.02214076e23, 1.0, -1.0, 0.1};
    for (int i = 0; i < m.count(); ++i) m[i] = tricky[i];
    const std::string bytes = MatrixFile::encode(m);
    // 8 header bytes plus 12 values of 8 bytes each: 104.
    ASSERT_EQ(bytes.size(), 8u + 8u * 12u);

    MatMNd fromMemory;
    std::string error;
    ASSERT_TRUE(decode(bytes, fromMemory, error)) << error;
    ASSERT_EQ(fromMemory.rows(), 3);
    ASSERT_EQ(fromMemory.cols(), 4);
    EXPECT_EQ(std::memcmp(fromMemory.data(), m.data(), 8 * 12), 0);

    const std::string path = dir + "/m.mat";
    ASSERT_TRUE(SafeFileWriter::write(path, bytes, error)) << error;
    MatMNd fromFile;
    ASSERT_EQ(MatrixFile::read(path, fromFile, error), MatrixFile::Result::Read) << error;
    // Encoding what the file gave back yields the original bytes, so the file path loses nothing
    // either.
    EXPECT_EQ(MatrixFile::encode(fromFile), bytes);
}

// Outside input that does not hold a matrix is refused with a reason, and the matrix read
// before stays as it was, from memory as from a file.
TEST_F(MatrixFileTest, HostileFilesAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 3 × 6 needs 18 values, so 17 is short and 18 plus one byte is long; 65536 × 65537 =
    // 4295032832, which a 32-bit product would wrap to 65536; 0 × 5 expects no values, so 8 bytes
    // are extra.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than the header", std::string("\x02\x00\x00", 3)},
        {"negative rows", header(-1, 3) + values(3, 1.0)},
        {"negative columns", header(3, -2)},
        {"both counts the largest int", header(2147483647, 2147483647) + values(4, 1.0)},
        {"a product beyond the limit", header(1 << 14, 1 << 14) + values(4, 1.0)},
        {"a product that wraps in 32 bits", header(65536, 65537) + values(4, 1.0)},
        {"shorter than its counts", header(3, 6) + values(17, 1.0)},
        {"longer than its counts", header(3, 6) + values(18, 1.0) + "x"},
        {"counts of zero with values", header(0, 5) + values(1, 1.0)},
        {"a value that is not a number", header(1, 2) + float64(1.0) + float64(nan)},
        {"an infinite value", header(2, 1) + float64(-inf) + float64(1.0)},
    };
    // The sentinel: after every refusal the matrix must still be 1 × 1 and hold 42, so no partial
    // decode reached it.
    MatMNd kept(1, 1);
    kept[0] = 42.0;
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decode(c.bytes, kept, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        const std::string path = dir + "/hostile.mat";
        writeFile(path, c.bytes);
        // Cleared so that a non-empty error below shows that read set a reason of its own.
        error.clear();
        EXPECT_EQ(MatrixFile::read(path, kept, error), MatrixFile::Result::Refused) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        ASSERT_EQ(kept.rows(), 1) << c.what;
        ASSERT_EQ(kept.cols(), 1) << c.what;
        EXPECT_EQ(kept[0], 42.0) << c.what;
    }
    // A file of exactly its promised length is read: all ones, 3 x 6, 8 + 144 bytes; unless the
    // reader asks for other counts.
    std::string error;
    writeFile(dir + "/ones.mat", header(3, 6) + values(18, 1.0));
    // The same 18 values with rows and columns swapped: the expected shape is compared count by
    // count, not as a product.
    const MatrixFile::Shape transposed{6, 3};
    EXPECT_EQ(MatrixFile::read(dir + "/ones.mat", kept, error, &transposed), MatrixFile::Result::Refused);
    EXPECT_EQ(kept[0], 42.0);
    const MatrixFile::Shape fits{3, 6};
    ASSERT_EQ(MatrixFile::read(dir + "/ones.mat", kept, error, &fits), MatrixFile::Result::Read) << error;
    EXPECT_EQ(kept.rows(), 3);
    EXPECT_EQ(kept.cols(), 6);
    for (int i = 0; i < kept.count(); ++i) EXPECT_EQ(kept[i], 1.0);
}

TEST_F(MatrixFileTest, AFileThatCannotBeOpenedIsToldFromOneThatIsNoMatrix) {
    MatMNd m;
    std::string error;
    // A missing file is NotOpened with no message, so a caller can treat it as absent rather than
    // broken.
    EXPECT_EQ(MatrixFile::read(dir + "/absent.mat", m, error), MatrixFile::Result::NotOpened);
    EXPECT_TRUE(error.empty());
    // A folder opens but is refused as no matrix, with a reason.
    EXPECT_EQ(MatrixFile::read(dir, m, error), MatrixFile::Result::Refused);
    EXPECT_FALSE(error.empty());
}

// Asked whether the target can be written (before a bake computes), the writer leaves nothing
// behind and the target untouched.
TEST_F(MatrixFileTest, ACheckBeforeWritingLeavesNoTrace) {
    const std::string target = dir + "/kept.mat";
    writeFile(target, "old");
    {
        std::string error;
        ASSERT_TRUE(SafeFileWriter::check(target, error)) << error;
        ASSERT_TRUE(SafeFileWriter::check(dir + "/new.mat", error)) << error;
    }
    std::ifstream in(target, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "old");
    int files = 0;
    // is_regular_file adds 1 or 0; a single file means neither check left a temporary or made
    // new.mat.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
