/*
 * Fuzzes matrix file decoding and checks the round trip: an accepted matrix is encoded, decoded
 * again and must encode to the same bytes, or the process aborts.
 */
#include "MatrixFileTarget.h"

#include "commands/MatrixFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int MatrixFileTarget::run(const std::uint8_t* data, std::size_t size) {
    MatMNd matrix;
    std::string error;
    // A rejected input returns 0, not -1, so libFuzzer still keeps it in the corpus.
    if (!MatrixFile::decode(data, size, matrix, error)) return 0;
    const std::string bytes = MatrixFile::encode(matrix);
    MatMNd again;
    if (!MatrixFile::decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), again, error) ||
        MatrixFile::encode(again) != bytes) {
        std::fprintf(stderr, "A matrix that was read is not read back the same once written (%s)\n", error.c_str());
        std::abort();
    }
    return 0;
}
