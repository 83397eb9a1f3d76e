#pragma once
#include <QString>
#include <vector>
#include "fitmodels.h"

// Fitting a model to data with GSL: linear models by linear least squares, the others by
// gsl_multifit_nlinear (Levenberg–Marquardt in a trust region) from start values taken from the
// data. A result is given only when it is sound: the iteration converged to a point where the
// residuals stand perpendicular to every parameter's direction, and every number is finite.

struct FitOptions {
    int maxIterations = 500;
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
};

FitResult FitCurve(const FitModel& model, const FitData& data, const FitOptions& options = {});

// The refusal's text for a fit that did not converge; every such message starts with it.
QString NoFitText();
