#pragma once

// A dense vector of n doubles that owns its storage. Indices are not checked: the callers
// (the singular value decomposition and the obstacle's solve) index inside loops they bound.
class VecNd {
public:
    VecNd() = default;
    // The elements are left uninitialised: every caller writes them before reading.
    explicit VecNd(int n);
    VecNd(const VecNd& other);
    VecNd(VecNd&& other) noexcept;
    VecNd& operator=(const VecNd& other);
    VecNd& operator=(VecNd&& other) noexcept;
    virtual ~VecNd();

    int size() const { return n_; }
    double& operator[](int i) { return data_[i]; }
    double operator[](int i) const { return data_[i]; }
    double* data() { return data_; }
    const double* data() const { return data_; }

    // Gives the vector n elements; the array is replaced only when it is too short, so the
    // elements kept are not meaningful afterwards unless the length did not change.
    void resize(int n);
    void fill(double value);

private:
    int n_ = 0;
    double* data_ = nullptr;
};
