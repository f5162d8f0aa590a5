#pragma once

#include "math/MatMNd.h"

// The Moore-Penrose pseudo-inverse of an m x n matrix a, an n x m matrix p, from its singular
// value decomposition: p = V diag(1 / w) U^T. A singular value at or below
// max(w) * max(m, n) * machine epsilon counts as zero (its direction is dropped), so a
// rank-deficient or degenerate matrix gives finite values, never 1 / 0; a zero matrix gives zero.
// A matrix that holds a value that is not finite gives zero as well.
void pseudoInverse(const MatMNd& a, MatMNd& p);
