// Points, rectangles and affine matrices.
#include "PMGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "IPMStream.h"

// Does the arithmetic of page geometry: rounding reals to integers, combining rectangles and
// composing affine matrices. Matrices act on row vectors, so each further operation on a matrix is
// applied after those it already holds. The types read and write themselves as plain sequences of
// reals, and what is read is refused unless finite. Rounding goes half away from zero, 2.5 to 3
// and -2.5 to -3; NaN gives 0, and values beyond the int32 range stop at its ends, since casting
// them would be undefined.
int32 ToInt32(PMReal value) {
    if (std::isnan(value)) return 0;
    const PMReal r = std::round(value);
    if (r <= static_cast<PMReal>(std::numeric_limits<int32>::min())) return std::numeric_limits<int32>::min();
    if (r >= static_cast<PMReal>(std::numeric_limits<int32>::max())) return std::numeric_limits<int32>::max();
    return static_cast<int32>(r);
}

// ---- PMPoint ----

namespace {
// Geometry is computed with, compared and drawn: a value read must be a finite number.
void CheckFinite(IPMStream* stream, std::initializer_list<PMReal> values, const char* what) {
    // Does nothing when writing, and after a failed read the values mean nothing, so the earlier
    // error is left to stand.
    if (!stream->IsReading() || stream->GetError() != kSuccess) return;
    for (PMReal v : values) {
        if (!std::isfinite(v)) return stream->MarkDamaged(std::string(what) + " holds a value that is not a finite number");
    }
}
}  // namespace

void PMPoint::ReadWrite(IPMStream* stream) {
    stream->XferReal(fX);
    stream->XferReal(fY);
    CheckFinite(stream, {fX, fY}, "a point");
}

// ---- PMRect ----

bool PMRect::Intersects(const PMRect& r) const {
    // Strict comparisons mean that rectangles sharing just an edge do not intersect: 0 to 10 and
    // 10 to 20 fail on 10 < 10. Empty ones are ruled out separately, as a line inside the other
    // rectangle would pass the comparisons.
    return fLeft < r.fRight && r.fLeft < fRight && fTop < r.fBottom && r.fTop < fBottom && !IsEmpty() && !r.IsEmpty();
}

PMRect PMRect::Intersection(const PMRect& r) const {
    if (!Intersects(r)) return PMRect();
    return PMRect(std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight),
                  std::min(fBottom, r.fBottom));
}

PMRect PMRect::Union(const PMRect& r) const {
    // An empty rectangle adds nothing; taking its corners into account would stretch the result to
    // wherever it happens to lie.
    if (r.IsEmpty()) return *this;
    if (IsEmpty()) return r;
    return PMRect(std::min(fLeft, r.fLeft), std::min(fTop, r.fTop), std::max(fRight, r.fRight),
                  std::max(fBottom, r.fBottom));
}

void PMRect::MoveTo(const PMPoint& p) { MoveRel(p.X() - fLeft, p.Y() - fTop); }

void PMRect::MoveRel(PMReal dx, PMReal dy) {
    fLeft += dx;
    fRight += dx;
    fTop += dy;
    fBottom += dy;
}

// Each amount is taken off both sides, so the width shrinks by twice dx; negative amounts enlarge
// the rectangle.
void PMRect::Inset(PMReal dx, PMReal dy) {
    fLeft += dx;
    fRight -= dx;
    fTop += dy;
    fBottom -= dy;
}

bool PMRect::ApproxEqual(const PMRect& r, PMReal tolerance) const {
    return PMRealApproxEqual(fLeft, r.fLeft, tolerance) && PMRealApproxEqual(fTop, r.fTop, tolerance) &&
           PMRealApproxEqual(fRight, r.fRight, tolerance) && PMRealApproxEqual(fBottom, r.fBottom, tolerance);
}

void PMRect::ReadWrite(IPMStream* stream) {
    stream->XferReal(fLeft);
    stream->XferReal(fTop);
    stream->XferReal(fRight);
    stream->XferReal(fBottom);
    CheckFinite(stream, {fLeft, fTop, fRight, fBottom}, "a rectangle");
}

// ---- PMMatrix ----

PMReal PMMatrix::operator[](int32 index) const {
    switch (index) {
        case 0: return fA;
        case 1: return fB;
        case 2: return fC;
        case 3: return fD;
        case 4: return fTx;
        case 5: return fTy;
        default: return 0;
    }
}

// Equals concatenating a pure translation: the offset is added last and is not scaled or rotated
// by what the matrix already holds.
void PMMatrix::Translate(PMReal dx, PMReal dy) {
    fTx += dx;
    fTy += dy;
}

// Scales the existing offset too: an fTx of 10 scaled by 2 becomes 20.
void PMMatrix::Scale(PMReal sx, PMReal sy) { Concat(PMMatrix(sx, 0, 0, sy, 0, 0)); }

void PMMatrix::Rotate(PMReal degrees) {
    // Exact values for the quarter turns, so that rotated page items stay on whole coordinates.
    PMReal turns = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its argument, so -90 arrives as -90 and becomes 270, which the exact
    // cases below can match.
    if (turns < 0) turns += 360.0;
    PMReal c, s;
    if (turns == 0) {
        c = 1; s = 0;
    } else if (turns == 90) {
        c = 0; s = 1;
    } else if (turns == 180) {
        c = -1; s = 0;
    } else if (turns == 270) {
        c = 0; s = -1;
    } else {
        const PMReal radians = degrees * (3.14159265358979323846 / 180.0);
        c = std::cos(radians);
        s = std::sin(radians);
    }
    // A turn of 90 gives (0, 1, -1, 0), which takes the point (1, 0) to (0, 1).
    Concat(PMMatrix(c, s, -s, c, 0, 0));
}

void PMMatrix::Concat(const PMMatrix& n) {
    // Row-vector convention: [x y 1] * this * next.
    const PMMatrix m = *this;
    // Works from the copy `m`, because each assignment overwrites a field that later lines still
    // need.
    fA = m.fA * n.fA + m.fB * n.fC;
    fB = m.fA * n.fB + m.fB * n.fD;
    fC = m.fC * n.fA + m.fD * n.fC;
    fD = m.fC * n.fB + m.fD * n.fD;
    fTx = m.fTx * n.fA + m.fTy * n.fC + n.fTx;
    fTy = m.fTx * n.fB + m.fTy * n.fD + n.fTy;
}

// A determinant of zero or one that is not finite yields a default matrix and false in `ok`. `ok`
// may be null, but then the caller cannot tell this case apart.
PMMatrix PMMatrix::Inverse(bool* ok) const {
    const PMReal det = Determinant();
    if (det == 0 || !std::isfinite(det)) {
        if (ok) *ok = false;
        return PMMatrix();
    }
    if (ok) *ok = true;
    const PMReal a = fD / det, b = -fB / det, c = -fC / det, d = fA / det;
    // The offset is the old one sent through the inverted linear part and negated. For scale 2 and
    // offset 10 the inverse has scale 0.5 and offset -5, so 3 goes to 16 and back to 3.
    return PMMatrix(a, b, c, d, -(fTx * a + fTy * c), -(fTx * b + fTy * d));
}

bool PMMatrix::Invert() {
    bool ok = false;
    const PMMatrix inverse = Inverse(&ok);
    // A matrix that cannot be inverted is left unchanged.
    if (ok) *this = inverse;
    return ok;
}

void PMMatrix::Transform(PMPoint& p) const {
    const PMReal x = p.X(), y = p.Y();
    p = PMPoint(fA * x + fC * y + fTx, fB * x + fD * y + fTy);
}

// Gives the upright box around the four moved corners, which after a slanted rotation is larger
// than the shape itself. Turning (0, 0, 10, 5) by 90 degrees gives left -5, top 0, right 0, bottom
// 10.
PMRect PMMatrix::TransformRect(const PMRect& r) const {
    PMPoint corners[4] = {PMPoint(r.Left(), r.Top()), PMPoint(r.Right(), r.Top()), PMPoint(r.Right(), r.Bottom()),
                          PMPoint(r.Left(), r.Bottom())};
    for (PMPoint& p : corners) Transform(p);
    // Starts from a real corner; starting from zero would pull the origin into the box.
    PMReal left = corners[0].X(), right = left, top = corners[0].Y(), bottom = top;
    for (const PMPoint& p : corners) {
        left = std::min(left, p.X());
        right = std::max(right, p.X());
        top = std::min(top, p.Y());
        bottom = std::max(bottom, p.Y());
    }
    return PMRect(left, top, right, bottom);
}

bool PMMatrix::ApproxEqual(const PMMatrix& m, PMReal tolerance) const {
    for (int32 i = 0; i < 6; ++i)
        if (!PMRealApproxEqual((*this)[i], m[i], tolerance)) return false;
    return true;
}

void PMMatrix::ReadWrite(IPMStream* stream) {
    // This order is the stored form, so changing it would make existing data read back as a
    // different matrix.
    stream->XferReal(fA);
    stream->XferReal(fB);
    stream->XferReal(fC);
    stream->XferReal(fD);
    stream->XferReal(fTx);
    stream->XferReal(fTy);
    CheckFinite(stream, {fA, fB, fC, fD, fTx, fTy}, "a matrix");
}
