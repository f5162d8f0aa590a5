/*
 * Construction, copying, moving, reshaping and multiplication of the column-major matrix. Negative
 * sizes become zero, and a matrix with no elements holds no array. Move assignment swaps, so the
 * source takes the old array and frees it when it goes. setProduct checks the shapes, then hands
 * the work to multiplyInto, going through a temporary when an operand is this matrix.
 */
#include "math/MatMNd.h"

#include <algorithm>
#include <cstdio>
#include <utility>

MatMNd::MatMNd(int rows, int cols)
    : rows_(std::max(rows, 0)),
      cols_(std::max(cols, 0)),
      data_(rows_ > 0 && cols_ > 0 ? new double[rows_ * cols_] : nullptr) {}

// The sized constructor allocates, then count() elements are copied; for an empty source that is
// zero elements from a null array.
MatMNd::MatMNd(const MatMNd& other) : MatMNd(other.rows_, other.cols_) {
    std::copy(other.data_, other.data_ + other.count(), data_);
}

MatMNd::MatMNd(MatMNd&& other) noexcept
    : rows_(std::exchange(other.rows_, 0)),
      cols_(std::exchange(other.cols_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

MatMNd& MatMNd::operator=(const MatMNd& other) {
    if (this != &other) {
        // resize keeps the current array when it is large enough, so repeated copies into one
        // matrix need not allocate.
        resize(other.rows_, other.cols_);
        std::copy(other.data_, other.data_ + other.count(), data_);
    }
    return *this;
}

MatMNd& MatMNd::operator=(MatMNd&& other) noexcept {
    std::swap(rows_, other.rows_);
    std::swap(cols_, other.cols_);
    std::swap(data_, other.data_);
    return *this;
}

MatMNd::~MatMNd() { delete[] data_; }

void MatMNd::resize(int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    // Only growth past the current count reallocates: a 3x4 matrix (12) reshaped to 2x5 (10) keeps
    // its array of 12.
    if (rows * cols > count()) {
        delete[] data_;
        data_ = new double[rows * cols];
    }
    rows_ = rows;
    cols_ = cols;
}

void MatMNd::fill(double value) { std::fill(data_, data_ + count(), value); }

MatMNd MatMNd::identity(int n) {
    MatMNd result(n, n);
    result.fill(0.0);
    // For n <= 0 the matrix is empty, and the fill and the loop do nothing.
    for (int i = 0; i < n; ++i) result(i, i) = 1.0;
    return result;
}

void MatMNd::transpose() {
    // Built apart, since writing in place would overwrite elements not yet read whenever rows and
    // columns differ.
    MatMNd flipped(cols_, rows_);
    for (int c = 0; c < cols_; ++c)
        for (int r = 0; r < rows_; ++r) flipped(c, r) = (*this)(r, c);
    *this = std::move(flipped);
}

bool MatMNd::setProduct(const MatMNd& left, const MatMNd& right) {
    if (left.cols_ != right.rows_) {
        std::fputs("Error: incompatible size.\n", stderr);
        return false;
    }
    // Resizing may free the array an operand lives in: multiply aside when they overlap.
    if (&left == this || &right == this) {
        MatMNd product;
        product.multiplyInto(left, right);
        *this = std::move(product);
    } else {
        multiplyInto(left, right);
    }
    return true;
}

void MatMNd::multiplyInto(const MatMNd& left, const MatMNd& right) {
    // This resize comes before either operand is read, which setProduct allows only when neither
    // operand is this matrix.
    resize(left.rows_, right.cols_);
    // Column by column, adding one column of left at a time: every element still sums its
    // terms from 0 in the order l = 0, 1, ..., while the inner loop runs along contiguous memory.
    const int inner = left.cols_;
    for (int c = 0; c < cols_; ++c) {
        double* column = data_ + rows_ * c;
        std::fill(column, column + rows_, 0.0);
        for (int l = 0; l < inner; ++l) {
            const double factor = right(l, c);
            const double* leftColumn = left.data_ + left.rows_ * l;
            for (int r = 0; r < rows_; ++r) column[r] += leftColumn[r] * factor;
        }
    }
}
