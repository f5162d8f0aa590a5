#pragma once

// A dense rows x columns matrix of doubles that owns its storage, column by column: element
// (r, c) at index r + rows * c, the layout of the obstacle's ".mat" files, so a file's values
// are read and written as one run. Indices are not checked.
class MatMNd {
public:
    MatMNd() = default;
    // The elements are left uninitialised: every caller writes them before reading.
    MatMNd(int rows, int cols);
    MatMNd(const MatMNd& other);
    MatMNd(MatMNd&& other) noexcept;
    MatMNd& operator=(const MatMNd& other);
    MatMNd& operator=(MatMNd&& other) noexcept;
    virtual ~MatMNd();

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int count() const { return rows_ * cols_; }
    bool empty() const { return count() == 0; }

    double& operator()(int r, int c) { return data_[r + rows_ * c]; }
    double operator()(int r, int c) const { return data_[r + rows_ * c]; }
    double& operator[](int i) { return data_[i]; }
    double operator[](int i) const { return data_[i]; }
    double* data() { return data_; }
    const double* data() const { return data_; }

    // Gives the matrix a new shape. The array is replaced only when the new element count
    // exceeds rows * cols as they stood (a matrix that is refilled every frame keeps its
    // storage); the elements are not meaningful afterwards unless the shape did not change.
    void resize(int rows, int cols);
    void fill(double value);
    static MatMNd identity(int n);

    // Replaces the matrix by its cols x rows transpose.
    void transpose();

    // this = left * right. When the inner sizes differ, writes "Error: incompatible size." to
    // the error stream, leaves this matrix unchanged and returns false. Either operand may be
    // this matrix itself.
    bool setProduct(const MatMNd& left, const MatMNd& right);

private:
    void multiplyInto(const MatMNd& left, const MatMNd& right);

    int rows_ = 0;
    int cols_ = 0;
    double* data_ = nullptr;
};
