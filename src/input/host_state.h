// The host services' one piece of state: the curve sampler's control points and its 100 points.
#pragma once
#include <cstdint>

constexpr int32_t kSplinePoints = 100;

struct SplineState {
    double control[3][3] = {};  // (x, y, 0) of the three control points
    double x[kSplinePoints] = {}, y[kSplinePoints] = {}, z[kSplinePoints] = {};
    int32_t count = 0;  // 0 until the first curve, then 100
};

struct HostState {
    SplineState spline;
    char directory[260] = {};
};

// The host services' state of the process (kept with the input services, beside the engine state).
HostState &hostState();

// The curve through three points: 100 points from the first to the last control point, passing
// through the middle one halfway (a quadratic whose middle control is moved so the curve meets it).
void computeSpline3(SplineState &spline, const double (&points)[3][3]);
