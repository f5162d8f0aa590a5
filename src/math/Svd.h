#pragma once

#include "math/MatMNd.h"
#include "math/VecNd.h"

// Singular value decomposition a = U * diag(w) * V^T (Golub-Reinsch). With m x n input a, on
// return a holds U (m x n, orthonormal columns where w is nonzero), w the n singular values
// in column order (not sorted, not thresholded, made non-negative on convergence) and v the
// n x n matrix V itself, not its transpose. w and v are given those shapes if they lack them.
// A singular value still unconverged at its 30th sweep is reported with the line
// "no convergence in 30 svdcmp iterations" on the error stream and left as it is.
void svdcmp(MatMNd& a, VecNd& w, MatMNd& v);
