#pragma once

#include <algorithm>
#include <cstddef>

// A heap grid of width x height records, record (i, j) at i + width * j, or no array at all.
// Records are plain values; no resizing keeps their contents.
template <class T>
class DTable {
public:
    DTable() : width_(0), height_(0), data_(nullptr) {}
    DTable(const DTable& o) : width_(0), height_(0), data_(nullptr) { *this = o; }
    DTable& operator=(const DTable& o) {
        if (this == &o) return *this;
        allocate(o.width_, o.height_);
        if (o.data_) std::copy(o.data_, o.data_ + o.size(), data_);
        return *this;
    }
    virtual ~DTable() { delete[] data_; }

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t size() const { return std::size_t(width_) * std::size_t(height_); }

    T& operator()(int i, int j) { return data_[i + std::size_t(width_) * j]; }
    const T& operator()(int i, int j) const { return data_[i + std::size_t(width_) * j]; }
    T* data() { return data_; }
    const T* data() const { return data_; }

    // Grows the array only when it is too small; a smaller table reuses the old one.
    void resize(int w, int h) {
        if (w == width_ && h == height_) return;
        const std::size_t wanted = std::size_t(w) * std::size_t(h);
        if (size() < wanted || !data_) {
            delete[] data_;
            data_ = nullptr;
            width_ = w;
            height_ = h;
            data_ = wanted ? new T[wanted] : nullptr;
            return;
        }
        width_ = w;
        height_ = h;
    }

    // Always a fresh array of w x h records, as reading a table from a file needs.
    void allocate(int w, int h) {
        delete[] data_;
        data_ = nullptr;
        width_ = w;
        height_ = h;
        const std::size_t wanted = size();
        if (wanted) data_ = new T[wanted];
    }

private:
    int width_;
    int height_;
    T* data_;
};
