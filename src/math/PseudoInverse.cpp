/*
 * Computes the pseudo-inverse of a dense matrix from its singular value decomposition, dropping
 * directions whose singular values fall under a relative threshold.
 */
#include "math/PseudoInverse.h"

#include "math/Svd.h"
#include "math/VecNd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool allFinite(const MatMNd& a) {
    for (int i = 0; i < a.count(); ++i)
        if (!std::isfinite(a[i])) return false;
    return true;
}

}  // namespace

void pseudoInverse(const MatMNd& a, MatMNd& p) {
    const int m = a.rows();
    const int n = a.cols();
    if (m == 0 || n == 0 || !allFinite(a)) {
        // An empty or non-finite input still gets the transposed shape, n x m, filled with zeros.
        p.resize(n, m);
        p.fill(0.0);
        return;
    }
    // The copy is what svdcmp works on in place; afterwards u serves as U, and is transposed into
    // U^T below.
    MatMNd u = a;
    VecNd w;
    MatMNd v;
    svdcmp(u, w, v);
    double largest = 0.0;
    for (int k = 0; k < n; ++k) largest = std::max(largest, w[k]);
    // The threshold scales with the largest singular value, so an all-zero matrix has threshold 0
    // and every direction is dropped.
    const double threshold = largest * std::max(m, n) * std::numeric_limits<double>::epsilon();
    // V diag(1 / w), column by column, the dropped directions zeroed.
    for (int k = 0; k < n; ++k) {
        const double inverse = w[k] > threshold ? 1.0 / w[k] : 0.0;
        for (int r = 0; r < n; ++r) v(r, k) *= inverse;
    }
    u.transpose();
    p.setProduct(v, u);
}
