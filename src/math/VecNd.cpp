/*
 * Owns a heap array of n_ doubles: a copy allocates its own array, a move hands the pointer over,
 * and the destructor frees it. resize reallocates only to grow.
 */
#include "math/VecNd.h"

#include <algorithm>
#include <utility>

VecNd::VecNd(int n) : n_(std::max(n, 0)), data_(n_ > 0 ? new double[n_] : nullptr) {}

VecNd::VecNd(const VecNd& other) : VecNd(other.n_) {
    std::copy(other.data_, other.data_ + std::max(other.n_, 0), data_);
}

VecNd::VecNd(VecNd&& other) noexcept
    : n_(std::exchange(other.n_, 0)), data_(std::exchange(other.data_, nullptr)) {}

VecNd& VecNd::operator=(const VecNd& other) {
    if (this != &other) {
        resize(other.n_);
        std::copy(other.data_, other.data_ + std::max(other.n_, 0), data_);
    }
    return *this;
}

VecNd& VecNd::operator=(VecNd&& other) noexcept {
    // Swapping gives other the old array, which its destructor then frees.
    std::swap(n_, other.n_);
    std::swap(data_, other.data_);
    return *this;
}

VecNd::~VecNd() { delete[] data_; }

void VecNd::resize(int n) {
    if (n > n_) {
        delete[] data_;
        data_ = new double[n];
    }
    n_ = std::max(n, 0);
}

void VecNd::fill(double value) { std::fill(data_, data_ + n_, value); }
