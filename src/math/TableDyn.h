#pragma once

#include <algorithm>

// A heap table of rows x columns records, record (r, c) at r * columns + c. Records are
// plain values and a fresh table is not initialised.
template <class T>
class TableDyn {
public:
    TableDyn() : rows_(0), columns_(0), data_(nullptr) {}
    TableDyn(int rows, int columns)
        : rows_(rows), columns_(columns), data_(new T[std::size_t(rows) * std::size_t(columns)]) {}
    // Copies own their array: a shared one would be freed twice.
    TableDyn(const TableDyn& o) : TableDyn(o.rows_, o.columns_) {
        std::copy(o.data_, o.data_ + size(), data_);
    }
    TableDyn& operator=(const TableDyn& o) {
        if (this == &o) return *this;
        T* fresh = new T[std::size_t(o.rows_) * std::size_t(o.columns_)];
        std::copy(o.data_, o.data_ + o.size(), fresh);
        delete[] data_;
        data_ = fresh;
        rows_ = o.rows_;
        columns_ = o.columns_;
        return *this;
    }
    virtual ~TableDyn() { delete[] data_; }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    std::size_t size() const { return std::size_t(rows_) * std::size_t(columns_); }

    T& operator()(int r, int c) { return data_[std::size_t(r) * columns_ + c]; }
    const T& operator()(int r, int c) const { return data_[std::size_t(r) * columns_ + c]; }
    T* data() { return data_; }
    const T* data() const { return data_; }

private:
    int rows_;
    int columns_;
    T* data_;
};
