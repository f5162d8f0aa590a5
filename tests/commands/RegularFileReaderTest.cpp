#include "commands/RegularFileReader.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Status = RegularFileReader::Status;

// A file is read whole up to its bound, the largest bound of all meaning none; one byte beyond
// the bound is too large.
TEST(RegularFileReaderTest, AFileIsReadWithinItsBound) {
    const std::string path = scratch::path("regular-file-reader.txt");
    std::ofstream(path, std::ios::binary) << "12345";
    const struct {
        std::size_t bound;
        Status status;
    } cases[] = {{SIZE_MAX, Status::Read}, {SIZE_MAX - 1, Status::Read}, {6, Status::Read},
                 {5, Status::Read},        {4, Status::TooLarge},       {0, Status::TooLarge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        std::string content = "earlier";
        EXPECT_EQ(RegularFileReader::read(path, c.bound, content), c.status);
        EXPECT_EQ(content, c.status == Status::Read ? "12345" : "");
    }
    std::remove(path.c_str());
}

}  // namespace
