#pragma once
#include <QString>
#include <vector>
#include "fitmodels.h"

// Fitting a model to data with GSL: linear models by linear least squares, the others by
// gsl_multifit_nlinear (Levenberg–Marquardt in a trust region) from start values taken from the
// data. A result is given only when it is sound: the iteration converged to a point where the
// residuals stand perpendicular to every parameter's direction, and every number is finite.

// The magnitudes a fit takes (and 0): data beyond them are refused, as their squares would
// leave the range of normal doubles.
constexpr double kSmallestFitMagnitude = 1e-100;
constexpr double kLargestFitMagnitude = 1e100;

// Bounds on the work: the iterations of the nonlinear solver; the samples the model is
// evaluated at in all (values and gradients), which bounds a fit's time whatever the data; the
// samples of one fit (more than a recorder holds: the X-Y recorder keeps 8,190 points).
struct FitOptions {
    int maxIterations = 500;
    long long maxEvaluations = 4'000'000;
    int maxPoints = 100000;
};

struct FitResult {
    bool ok = false;
    QString error;               // why there is no result, in German, for the user
    std::vector<double> params;  // in the model's order
    std::vector<double> sd;      // standard uncertainties: √ of the covariance's diagonal · RSS/(N − p)
    double rss = 0;              // residual sum of squares
    double r2 = 0;               // 1 − RSS/TSS (TSS about the mean of y)
    double rmse = 0;             // root-mean-square deviation √(RSS/N)
    int n = 0;
    int iterations = 0;
    long long evaluated = 0;     // samples the nonlinear solver evaluated the model at
};

FitResult FitCurve(const FitModel& model, const FitData& data, const FitOptions& options = {});

// The refusal's text for a fit that did not converge; every such message starts with it.
QString NoFitText();
