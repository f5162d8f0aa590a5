#pragma once

#include "math/MatMNd.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The linear maps of an obstacle's boundary. Row 3j + a of a boundary matrix holds strength
// component a of centre j, column 3i + b velocity component b at sample i.
class BoundaryMatrix {
public:
    // The largest velocity map whose pseudo-inverse is computed: 2^24 values (128 MiB), a few
    // such matrices during the decomposition. Far beyond any obstacle that can be solved each frame.
    static constexpr std::int64_t MaxValues = std::int64_t(1) << 24;

    // Whether the maps of that many samples and centres stay within MaxValues.
    static bool computable(std::size_t samples, std::size_t centres);

    // The (3 samples) x (3 centres) velocity map: block (i, j) takes a strength w of centre j to
    // K w x (S[i] - X[j]), K the smooth kernel of their distance and the radius; zero beyond it.
    static void assemble(const std::vector<Pnt3d>& samples, const std::vector<Pnt3d>& centres, double radius,
                         MatMNd& a);

    // The boundary matrix in the world: B(M) L B(N), B(Q) the block diagonal of 3 x 3 blocks Q,
    // M the linear part of the obstacle's frame and N that of its inverse. Each pass over the rows
    // asks keepGoing (with a value 0 .. 2 rows) before every row; false from it stops the placement,
    // placed untouched, and the answer is false. A matrix whose counts are not multiples of 3 is
    // placed as the empty matrix.
    static bool place(const MatMNd& loaded, const Mat4d& m, const Mat4d& n, MatMNd& placed,
                      const std::function<bool(int)>& keepGoing);
};
