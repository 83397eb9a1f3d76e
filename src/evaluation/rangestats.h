#pragma once
#include <QString>
#include "fitmodels.h"

// The evaluations of a range that need no model: statistics, the slope of a tangent, the area.

struct RangeStatistics {
    bool ok = false;
    QString error;
    int n = 0;
    double mean = 0, sd = 0, min = 0, max = 0;  // sd: sample standard deviation (N − 1)
};
RangeStatistics ComputeStatistics(const std::vector<double>& y);

// The tangent at sample `centre`: a least-squares line through the `perSide` samples either side
// of it and itself (fewer at the ends of the data), in the data's order.
struct TangentSlope {
    bool ok = false;
    QString error;
    int used = 0;        // samples the line goes through
    double x0 = 0, y0 = 0;  // the point on the line at the centre sample's x
    double slope = 0, sd = 0;
};
TangentSlope ComputeSlope(const FitData& data, int centre, int perSide = 5);

// The area under the curve by the trapezoid rule, in the data's order (a path that runs back
// counts negative).
struct RangeArea {
    bool ok = false;
    QString error;
    int n = 0;
    double area = 0;
};
RangeArea ComputeArea(const FitData& data);
