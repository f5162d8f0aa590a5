/*
 * Builds and transforms an obstacle's boundary velocity maps. computable() bounds their size.
 * assemble() writes a 3 x 3 cross-product block for each sample and centre within the radius.
 * place() multiplies a loaded map on the left by B(M) and on the right by B(N), one cancellable
 * pass each.
 */
#include "vortex/BoundaryMatrix.h"

#include "math/SmoothKernel.h"
#include "math/Vec3d.h"

#include <utility>

bool BoundaryMatrix::computable(std::size_t samples, std::size_t centres) {
    // Counted in doubles so the product cannot wrap; 1000 samples and 1000 centres give 9e6
    // values, under 2^24 = 16777216.
    const double values = 9.0 * double(samples) * double(centres);
    return values <= double(MaxValues);
}

void BoundaryMatrix::assemble(const std::vector<Pnt3d>& samples, const std::vector<Pnt3d>& centres,
                              double radius, MatMNd& a) {
    const int rows = 3 * int(samples.size());
    const int cols = 3 * int(centres.size());
    a.resize(rows, cols);
    // Pairs beyond the radius and each block's diagonal are never written and must read zero.
    a.fill(0.0);
    const double r2 = radius * radius;
    for (std::size_t j = 0; j < centres.size(); ++j)
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Vec3d d = samples[i] - centres[j];
            const double k = smoothKernel(d.length2(), r2);
            if (k == 0.0) continue;
            const Vec3d g = d * k;
            // w x g, written as the matrix that multiplies w.
            const int r = 3 * int(i);
            const int c = 3 * int(j);
            // Row r is the x component of w x g = (wy gz - wz gy, ...), hence gz at column c+1 and
            // -gy at c+2.
            a(r, c + 1) = g.z;
            a(r, c + 2) = -g.y;
            a(r + 1, c) = -g.z;
            a(r + 1, c + 2) = g.x;
            a(r + 2, c) = g.y;
            a(r + 2, c + 1) = -g.x;
        }
}

bool BoundaryMatrix::place(const MatMNd& loaded, const Mat4d& m, const Mat4d& n, MatMNd& placed,
                           const std::function<bool(int)>& keepGoing) {
    const int rows = loaded.rows();
    const int cols = loaded.cols();
    if (rows % 3 != 0 || cols % 3 != 0) {
        placed = MatMNd();
        return true;
    }
    // Velocities turned into the obstacle's frame (N), mapped, strengths turned back (M): each
    // entry takes three products, one pass for each side.
    MatMNd z(rows, cols);
    for (int i = 0; i < rows; ++i) {
        if (!keepGoing(i)) return false;
        const int block = i - i % 3;
        // Row i of the result is row i % 3 of M applied to the three rows of its block.
        const double m0 = m(i % 3, 0), m1 = m(i % 3, 1), m2 = m(i % 3, 2);
        for (int j = 0; j < cols; ++j)
            z(i, j) = m0 * loaded(block, j) + m1 * loaded(block + 1, j) + m2 * loaded(block + 2, j);
    }
    MatMNd t(rows, cols);
    for (int j = 0; j < rows; ++j) {
        if (!keepGoing(rows + j)) return false;
        for (int k = 0; k < cols; ++k) {
            const int block = k - k % 3;
            const int c = k % 3;
            // Each entry mixes its block's three columns of z by column c of N.
            t(j, k) = z(j, block) * n(0, c) + z(j, block + 1) * n(1, c) + z(j, block + 2) * n(2, c);
        }
    }
    placed = std::move(t);
    return true;
}
