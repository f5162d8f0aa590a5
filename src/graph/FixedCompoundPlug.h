#pragma once

#include "graph/PlugText.h"
#include "graph/TPlug.h"
#include "graph/ValuePlug.h"
#include "math/Mat2i.h"
#include "math/Mat3d.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

#include <ostream>
#include <type_traits>
#include <utility>

// Where component i of a fixed-size value lies (the element plugs designate these places).
inline double* componentOf(Pnt2d& v, int i) { return &v[i]; }
inline double* componentOf(Pnt3d& v, int i) { return &v[i]; }
inline double* componentOf(Vec3d& v, int i) { return &v[i]; }
inline double* componentOf(Rgb3d& v, int i) { return &v[i]; }
inline double* componentOf(Mat3d& v, int i) { return &v.m[i]; }
inline double* componentOf(TwistLog& v, int i) { return &v.c[i]; }
inline double* componentOf(Mat4d& v, int i) { return &v.m[i]; }
inline int* componentOf(Mat2i& v, int i) { return &v.v[i]; }

// The value-type plugs whose components are element plugs: a fixed count N of components,
// compared and copied one by one (a NaN component always counts as a change).
template <class T, int N>
class FixedCompoundPlug : public ValuePlug<T, TPlug> {
public:
    using ValuePlug<T, TPlug>::ValuePlug;

    int numElements() const override { return N; }

    void* elementData(int i) override {
        if (!this->hasStorage() || i < 0 || i >= N) return nullptr;
        return componentOf(this->value(), i);
    }

    void allocData() override {
        ValuePlug<T, TPlug>::allocData();
        this->rederiveElements();
    }

    static bool sameComponents(const T& a, const T& b) {
        T& x = const_cast<T&>(a);
        T& y = const_cast<T&>(b);
        for (int i = 0; i < N; ++i)
            if (!(*componentOf(x, i) == *componentOf(y, i))) return false;
        return true;
    }

protected:
    // The typed read: brings the value up to date, then evaluates every element plug.
    const T& pull(const T& (Plug::*read)()) {
        if (this->pullInput()) {
            this->value() = (this->input()->*read)();
            this->clearDirty();
        }
        this->evaluateElements();
        return this->value();
    }

    // The typed write: stores and notifies only on a change.
    void store(const T& v) {
        this->noteWrite();
        if (sameComponents(this->value(), v)) return;
        this->value() = v;
        this->setDirty();
    }

    // Where the value text puts blanks: after every component (the matrices and the values of
    // three doubles), or only between components (points in the plane and twists).
    enum class Blanks { AfterEach, Between };

    // The components in the value text.
    void writeComponents(std::ostream& out, Blanks blanks) const {
        T& v = const_cast<T&>(this->value());
        for (int i = 0; i < N; ++i) {
            if (blanks == Blanks::Between && i > 0) out << ' ';
            PlugText::writeComponent(out, *componentOf(v, i));
            if (blanks == Blanks::AfterEach) out << ' ';
        }
    }

    // Reads all N components before storing any: a damaged value text changes nothing.
    bool readComponents(std::istream& in) {
        Component n[N];
        if (!PlugText::readComponents(in, n, N)) return false;
        for (int i = 0; i < N; ++i) *componentOf(this->value(), i) = n[i];
        return true;
    }

private:
    using Component = std::remove_pointer_t<decltype(componentOf(std::declval<T&>(), 0))>;
};
