/*
 * Writes and reads the obstacle matrix format: encode lays out the two counts and then the values,
 * byte by byte, in little-endian order. decode (from memory) and read (from a file) take the same
 * path: parse the header, check the counts against the length, allocate, copy the bytes, fix the
 * host byte order and check that every value is finite. Each reader builds its result in a local
 * matrix and moves it into the caller's only once every check has passed, so a refusal leaves the
 * caller's matrix untouched.
 */
#include "commands/MatrixFile.h"

#include "commands/FileDescriptor.h"
#include "commands/RegularFileReader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <utility>

namespace {

// Two 32-bit counts, rows then columns, come before the values.
constexpr std::size_t HeaderBytes = 8;

// Stores 1 in a 16-bit integer and looks at its lowest-addressed byte, which is 1 only on a
// little-endian host.
bool hostIsLittleEndian() {
    const std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Lowest byte first whatever the host: 3 becomes 03 00 00 00, and -1, through its unsigned bits,
// becomes ff ff ff ff.
void putInt32(std::string& out, std::int32_t value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xffu));
}

// The inverse of putInt32: the first byte is the least significant, and the unsigned bits are cast
// back, so ff ff ff ff gives -1.
std::int32_t getInt32(const unsigned char* bytes) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// Turns values read as raw bytes of little-endian doubles into doubles of this host.
void fromLittleEndian(double* values, std::int64_t count) {
    // On a little-endian host the raw bytes already are the doubles; elsewhere each value's bytes
    // are put back together with the first byte as least significant, which reverses them.
    if (hostIsLittleEndian()) return;
    for (std::int64_t k = 0; k < count; ++k) {
        unsigned char b[8];
        std::memcpy(b, &values[k], 8);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= std::uint64_t(b[i]) << (8 * i);
        std::memcpy(&values[k], &bits, 8);
    }
}

// The checks of the counts against the length, made before anything is allocated.
bool checkCounts(std::int32_t rows, std::int32_t cols, std::uint64_t size, std::string& error) {
    if (rows < 0 || cols < 0) {
        error = "the matrix has a negative count (" + std::to_string(rows) + " x " + std::to_string(cols) + ")";
        return false;
    }
    // Both counts fit 32 bits, so their product cannot overflow 64 bits; checking it against
    // MaxValues first also keeps 8 x values far from overflow below.
    const std::int64_t values = std::int64_t(rows) * std::int64_t(cols);
    if (values > MatrixFile::MaxValues) {
        error = "the matrix of " + std::to_string(rows) + " x " + std::to_string(cols) + " values is too large";
        return false;
    }
    // A 2 x 3 matrix promises 8 + 8 x 6 = 56 bytes; a file of any other length is refused, so
    // trailing bytes are never ignored.
    const std::uint64_t promised = HeaderBytes + 8 * std::uint64_t(values);
    if (size != promised) {
        error = "the file holds " + std::to_string(size) + " bytes where its counts " + std::to_string(rows) +
                " x " + std::to_string(cols) + " promise " + std::to_string(promised);
        return false;
    }
    return true;
}

bool checkFinite(const MatMNd& m, std::string& error) {
    // Stops at the first NaN or infinity and names its index in storage order.
    for (int k = 0; k < m.count(); ++k)
        if (!std::isfinite(m[k])) {
            error = "value " + std::to_string(k) + " is not a finite number";
            return false;
        }
    return true;
}

// Retries a read interrupted by a signal and goes on after short reads; end of file (0) or any
// other error gives false.
bool readAll(int fd, unsigned char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string MatrixFile::encode(const MatMNd& matrix) {
    std::string out;
    // Reserving the exact final size, 8 header bytes plus 8 per value, avoids regrowth.
    out.reserve(HeaderBytes + 8 * std::size_t(matrix.count()));
    putInt32(out, matrix.rows());
    putInt32(out, matrix.cols());
    for (int k = 0; k < matrix.count(); ++k) {
        std::uint64_t bits;
        const double value = matrix[k];
        // Copying the double into an integer keeps its exact IEEE bits, which the shifts then
        // write lowest byte first, like the counts.
        std::memcpy(&bits, &value, 8);
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xffu));
    }
    return out;
}

bool MatrixFile::decode(const unsigned char* bytes, std::size_t size, MatMNd& matrix, std::string& error) {
    // A null buffer is refused with the same reason as a short one.
    if (size < HeaderBytes || bytes == nullptr) {
        error = "the file is shorter than its 8-byte header";
        return false;
    }
    const std::int32_t rows = getInt32(bytes);
    const std::int32_t cols = getInt32(bytes + 4);
    if (!checkCounts(rows, cols, size, error)) return false;
    MatMNd read(rows, cols);
    // checkCounts has already matched size to the counts, so exactly 8 x count bytes follow the
    // header; an empty matrix copies nothing.
    if (read.count() > 0) std::memcpy(read.data(), bytes + HeaderBytes, 8 * std::size_t(read.count()));
    fromLittleEndian(read.data(), read.count());
    if (!checkFinite(read, error)) return false;
    matrix = std::move(read);
    return true;
}

MatrixFile::Result MatrixFile::read(const std::string& path, MatMNd& matrix, std::string& error,
                                    const Shape* expected) {
    // error stays empty on NotOpened, as the header promises.
    error.clear();
    // The counts bound what is read, once they are checked against the length.
    FileDescriptor file;
    std::size_t length = 0;
    // No size bound is given to the opener: the counts limit the length instead, through
    // checkCounts.
    const RegularFileReader::Status status =
        RegularFileReader::open(path, std::numeric_limits<std::size_t>::max(), file, length);
    if (status == RegularFileReader::Status::CannotOpen) return Result::NotOpened;
    if (status != RegularFileReader::Status::Read) {
        error = "the file " + RegularFileReader::reason(status, 0, "matrix file");
        return Result::Refused;
    }
    const std::uint64_t size = length;
    unsigned char header[HeaderBytes];
    // The length seen at open must cover the header before the header is read.
    if (size < HeaderBytes || !readAll(file.get(), header, HeaderBytes)) {
        error = "the file is shorter than its 8-byte header";
        return Result::Refused;
    }
    const std::int32_t rows = getInt32(header);
    const std::int32_t cols = getInt32(header + 4);
    if (!checkCounts(rows, cols, size, error)) return Result::Refused;
    // Refusing another shape before the values are allocated spares reading a file that could not
    // be used anyway.
    if (expected != nullptr && (rows != expected->rows || cols != expected->cols)) {
        error = "the matrix of " + std::to_string(rows) + " x " + std::to_string(cols) + " values is not the " +
                std::to_string(expected->rows) + " x " + std::to_string(expected->cols) + " needed";
        return Result::Refused;
    }
    MatMNd read(rows, cols);
    // Cleared so that a read stopped by end of file, which sets no errno, can be told apart from a
    // failing one.
    errno = 0;
    if (read.count() > 0 &&
        !readAll(file.get(), reinterpret_cast<unsigned char*>(read.data()), 8 * std::size_t(read.count()))) {
        error = std::string("the values cannot be read: ") + (errno ? std::strerror(errno) : "the file ended early");
        return Result::Refused;
    }
    fromLittleEndian(read.data(), read.count());
    if (!checkFinite(read, error)) return Result::Refused;
    matrix = std::move(read);
    return Result::Read;
}
