// Page geometry: real numbers, points, rectangles and 2-D affine matrices, in points (1/72 inch).
// Page coordinates grow to the right and downwards, so a rectangle's Top is above its Bottom
// when Top < Bottom.
#pragma once

#include <cmath>

#include "HostAPI.h"
#include "PMTypes.h"

class IPMStream;

using PMReal = double;

// Tolerance of the approximate comparisons: well below anything visible on a page.
constexpr PMReal kPMRealTolerance = 1e-4;

// Nearest integer, halves away from zero; clamped to the int32 range, NaN gives 0.
HOST_API int32 ToInt32(PMReal value);
inline PMReal Round(PMReal value) { return std::round(value); }
inline bool PMRealApproxEqual(PMReal a, PMReal b, PMReal tolerance = kPMRealTolerance) {
    return std::fabs(a - b) <= tolerance;
}

class HOST_API PMPoint {
public:
    constexpr PMPoint() = default;
    constexpr PMPoint(PMReal x, PMReal y) : fX(x), fY(y) {}

    constexpr PMReal X() const { return fX; }
    constexpr PMReal Y() const { return fY; }
    void X(PMReal x) { fX = x; }
    void Y(PMReal y) { fY = y; }
    void SetX(PMReal x) { fX = x; }
    void SetY(PMReal y) { fY = y; }

    PMPoint& operator+=(const PMPoint& p) { fX += p.fX; fY += p.fY; return *this; }
    PMPoint& operator-=(const PMPoint& p) { fX -= p.fX; fY -= p.fY; return *this; }
    friend constexpr PMPoint operator+(PMPoint a, PMPoint b) { return PMPoint(a.fX + b.fX, a.fY + b.fY); }
    friend constexpr PMPoint operator-(PMPoint a, PMPoint b) { return PMPoint(a.fX - b.fX, a.fY - b.fY); }
    friend constexpr bool operator==(PMPoint a, PMPoint b) { return a.fX == b.fX && a.fY == b.fY; }
    friend constexpr bool operator!=(PMPoint a, PMPoint b) { return !(a == b); }
    bool ApproxEqual(const PMPoint& p, PMReal tolerance = kPMRealTolerance) const {
        return PMRealApproxEqual(fX, p.fX, tolerance) && PMRealApproxEqual(fY, p.fY, tolerance);
    }

    void ReadWrite(IPMStream* stream);

private:
    PMReal fX = 0;
    PMReal fY = 0;
};

class HOST_API PMRect {
public:
    constexpr PMRect() = default;
    constexpr PMRect(PMReal left, PMReal top, PMReal right, PMReal bottom)
        : fLeft(left), fTop(top), fRight(right), fBottom(bottom) {}
    constexpr PMRect(const PMPoint& leftTop, const PMPoint& rightBottom)
        : fLeft(leftTop.X()), fTop(leftTop.Y()), fRight(rightBottom.X()), fBottom(rightBottom.Y()) {}

    constexpr PMReal Left() const { return fLeft; }
    constexpr PMReal Top() const { return fTop; }
    constexpr PMReal Right() const { return fRight; }
    constexpr PMReal Bottom() const { return fBottom; }
    void Left(PMReal v) { fLeft = v; }
    void Top(PMReal v) { fTop = v; }
    void Right(PMReal v) { fRight = v; }
    void Bottom(PMReal v) { fBottom = v; }
    constexpr PMReal Width() const { return fRight - fLeft; }
    constexpr PMReal Height() const { return fBottom - fTop; }
    constexpr PMPoint LeftTop() const { return PMPoint(fLeft, fTop); }
    constexpr PMPoint RightBottom() const { return PMPoint(fRight, fBottom); }
    constexpr PMPoint Center() const { return PMPoint((fLeft + fRight) / 2, (fTop + fBottom) / 2); }
    // No area: width or height zero or negative.
    constexpr bool IsEmpty() const { return !(fRight > fLeft && fBottom > fTop); }

    // Edges count as inside.
    bool Contains(const PMPoint& p) const {
        return p.X() >= fLeft && p.X() <= fRight && p.Y() >= fTop && p.Y() <= fBottom;
    }
    // True when the two share area; rectangles that only touch do not intersect.
    bool Intersects(const PMRect& r) const;
    // The common area; an empty rectangle when there is none.
    PMRect Intersection(const PMRect& r) const;
    // The smallest rectangle enclosing both; an empty rectangle adds nothing.
    PMRect Union(const PMRect& r) const;

    // Moves the left-top corner to `p`, keeping the size.
    void MoveTo(const PMPoint& p);
    void MoveRel(PMReal dx, PMReal dy);
    // Moves every edge inwards by dx (left and right) and dy (top and bottom); negative grows.
    void Inset(PMReal dx, PMReal dy);

    friend constexpr bool operator==(const PMRect& a, const PMRect& b) {
        return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
    }
    friend constexpr bool operator!=(const PMRect& a, const PMRect& b) { return !(a == b); }
    bool ApproxEqual(const PMRect& r, PMReal tolerance = kPMRealTolerance) const;

    void ReadWrite(IPMStream* stream);

private:
    PMReal fLeft = 0;
    PMReal fTop = 0;
    PMReal fRight = 0;
    PMReal fBottom = 0;
};

// 2-D affine transform [a b c d tx ty]: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// Translate, Scale, Rotate and Concat append: the new operation applies after the existing one.
class HOST_API PMMatrix {
public:
    constexpr PMMatrix() = default;  // identity
    constexpr PMMatrix(PMReal a, PMReal b, PMReal c, PMReal d, PMReal tx, PMReal ty)
        : fA(a), fB(b), fC(c), fD(d), fTx(tx), fTy(ty) {}

    static constexpr PMMatrix Identity() { return PMMatrix(); }

    constexpr PMReal A() const { return fA; }
    constexpr PMReal B() const { return fB; }
    constexpr PMReal C() const { return fC; }
    constexpr PMReal D() const { return fD; }
    constexpr PMReal Tx() const { return fTx; }
    constexpr PMReal Ty() const { return fTy; }
    // The six values in the order a b c d tx ty; 0 outside 0..5.
    PMReal operator[](int32 index) const;

    constexpr bool IsIdentity() const { return *this == PMMatrix(); }
    constexpr PMReal Determinant() const { return fA * fD - fB * fC; }

    void Translate(PMReal dx, PMReal dy);
    void Scale(PMReal sx, PMReal sy);
    // Counter-clockwise in a y-up system, i.e. clockwise on a page whose y grows downwards.
    void Rotate(PMReal degrees);
    // This transform followed by `next`.
    void Concat(const PMMatrix& next);
    friend PMMatrix operator*(PMMatrix first, const PMMatrix& next) { first.Concat(next); return first; }

    // The inverse; a singular matrix gives the identity and *ok == false.
    PMMatrix Inverse(bool* ok = nullptr) const;
    bool Invert();  // in place; false (unchanged) when singular

    void Transform(PMPoint& p) const;
    PMPoint TransformPoint(const PMPoint& p) const { PMPoint q = p; Transform(q); return q; }
    // The bounding box of the four transformed corners.
    PMRect TransformRect(const PMRect& r) const;

    friend constexpr bool operator==(const PMMatrix& m, const PMMatrix& n) {
        return m.fA == n.fA && m.fB == n.fB && m.fC == n.fC && m.fD == n.fD && m.fTx == n.fTx && m.fTy == n.fTy;
    }
    friend constexpr bool operator!=(const PMMatrix& m, const PMMatrix& n) { return !(m == n); }
    bool ApproxEqual(const PMMatrix& m, PMReal tolerance = kPMRealTolerance) const;

    void ReadWrite(IPMStream* stream);

private:
    PMReal fA = 1, fB = 0, fC = 0, fD = 1, fTx = 0, fTy = 0;
};
