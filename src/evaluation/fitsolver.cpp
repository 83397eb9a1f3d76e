#include "fitsolver.h"
#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <algorithm>
#include <limits>
#include <cmath>
#include <memory>
#include <numeric>
#include <set>

namespace {

// GSL reports errors through a handler that aborts by default; here every status is checked.
void QuietGsl()
{
    static const bool once = [] {
        gsl_set_error_handler_off();
        return true;
    }();
    (void)once;
}

template <class T, void (*Free)(T*)>
struct GslDeleter {
    void operator()(T* p) const { Free(p); }
};
using Vector = std::unique_ptr<gsl_vector, GslDeleter<gsl_vector, gsl_vector_free>>;
using Matrix = std::unique_ptr<gsl_matrix, GslDeleter<gsl_matrix, gsl_matrix_free>>;

struct Problem {
    const FitModel* model;
    const FitData* data;
    long long evaluated = 0;  // samples evaluated so far (model values and gradients)
};

int Residuals(const gsl_vector* p, void* params, gsl_vector* f)
{
    auto* pr = static_cast<Problem*>(params);
    const FitData& d = *pr->data;
    pr->evaluated += d.size();
    for (int i = 0; i < d.size(); ++i)
        gsl_vector_set(f, i, pr->model->value(d.x[i], p->data) - d.y[i]);
    return GSL_SUCCESS;
}

int Jacobian(const gsl_vector* p, void* params, gsl_matrix* J)
{
    auto* pr = static_cast<Problem*>(params);
    const FitData& d = *pr->data;
    pr->evaluated += d.size();
    for (int i = 0; i < d.size(); ++i)
        pr->model->gradient(d.x[i], p->data, gsl_matrix_ptr(J, i, 0));
    return GSL_SUCCESS;
}

// The largest cosine between the residual vector and a column of the Jacobian: 0 at an exact
// least-squares solution, whatever the parameters' scales.
double WorstCosine(const gsl_matrix* J, const gsl_vector* f)
{
    const double fn = gsl_blas_dnrm2(f);
    if (!(fn > 0))
        return 0;
    double worst = 0;
    for (size_t j = 0; j < J->size2; ++j) {
        gsl_vector_const_view col = gsl_matrix_const_column(J, j);
        double dot = 0;
        gsl_blas_ddot(&col.vector, f, &dot);
        const double cn = gsl_blas_dnrm2(&col.vector);
        if (!(cn > 0))
            return 1;
        worst = std::max(worst, std::fabs(dot) / cn / fn);  // cn·fn could underflow to 0
    }
    return worst;
}

// GSL's gsl_multifit_nlinear_driver step for step, with one bound more: it stops once the
// model has been evaluated at more than `budget` samples in all, so that a fit of many samples
// that does not converge ends within a bounded time. `exhausted` tells that stop.
int Drive(gsl_multifit_nlinear_workspace* w, const Problem& problem, int maxIterations, long long budget,
          double xtol, double gtol, double ftol, int* info, bool& exhausted)
{
    exhausted = false;
    int status = GSL_SUCCESS;
    int iter = 0;
    do {
        status = gsl_multifit_nlinear_iterate(w);
        // No progress on the first step: no step lowers the sum, and more will not either.
        if (status == GSL_ENOPROG && iter == 0) {
            *info = status;
            return GSL_EMAXITER;
        }
        ++iter;
        status = gsl_multifit_nlinear_test(xtol, gtol, ftol, info, w);
        if (status == GSL_CONTINUE && problem.evaluated > budget) {
            exhausted = true;
            return GSL_EMAXITER;
        }
    } while (status == GSL_CONTINUE && iter < maxIterations);
    // Converged to within the machine's precision.
    if (status == GSL_ETOLF || status == GSL_ETOLX || status == GSL_ETOLG) {
        *info = status;
        status = GSL_SUCCESS;
    }
    if (iter >= maxIterations && status != GSL_SUCCESS)
        status = GSL_EMAXITER;
    return status;
}

// Fills rss, R², RMSE and the uncertainties from the unscaled covariance (JᵀJ)⁻¹.
bool Finish(const FitModel& model, const FitData& d, const gsl_matrix* cov, double covScale, FitResult& r,
            QString& why)
{
    const int n = d.size(), p = model.paramCount();
    const double mean = std::accumulate(d.y.begin(), d.y.end(), 0.0) / n;
    double rss = 0, tss = 0;
    for (int i = 0; i < n; ++i) {
        const double e = d.y[i] - model.value(d.x[i], r.params.data());
        rss += e * e;
        tss += (d.y[i] - mean) * (d.y[i] - mean);
    }
    r.rss = rss;
    if (!(tss > 0)) {  // values so close together that their spread is lost in rounding
        why = QStringLiteral("die Messwerte unterscheiden sich nur in der Rundung");
        return false;
    }
    r.r2 = 1 - rss / tss;
    r.rmse = std::sqrt(rss / n);
    r.sd.assign(p, 0);
    const double scale = covScale < 0 ? rss / (n - p) : covScale;
    const bool exact = rss <= 1e-24 * tss;  // residuals of rounding only: an uncertainty of 0 is true
    for (int k = 0; k < p; ++k) {
        const double v = gsl_matrix_get(cov, k, k) * scale;
        if (!(v >= 0) || !std::isfinite(v)) {
            why = QStringLiteral("die Parameter sind nicht unabhängig voneinander bestimmbar");
            return false;
        }
        // A variance lost below the normal doubles (a parabola through x of 10^100 and y of 1)
        // would show as an exact "± 0" or with too few digits.
        if (!exact && v < std::numeric_limits<double>::min()) {
            why = QStringLiteral("die Unsicherheiten sind zu klein für den Zahlenbereich");
            return false;
        }
        r.sd[k] = std::sqrt(v);
    }
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!std::all_of(r.params.begin(), r.params.end(), finite) || !std::all_of(r.sd.begin(), r.sd.end(), finite) ||
        !std::isfinite(r.r2) || !std::isfinite(r.rmse)) {
        why = QStringLiteral("die Rechnung ergab keine endlichen Werte");
        return false;
    }
    return true;
}

// A value the fit can take: 0, or a magnitude whose square and the sums of a few million
// squares stay normal doubles (neither underflow nor overflow, not even in the library).
bool InFitRange(double v)
{
    const double a = std::fabs(v);
    return a == 0 || (a >= kSmallestFitMagnitude && a <= kLargestFitMagnitude);
}

// The data's own refusals, before any fitting; empty when the data can be fitted.
QString Refusal(const FitModel& model, const FitData& d, const FitOptions& options)
{
    const int n = d.size(), p = model.paramCount();
    if (n < p + 1)
        return QStringLiteral("Zu wenige Messwerte: %1 im Bereich, „%2“ braucht mindestens %3.")
            .arg(n)
            .arg(model.item)
            .arg(p + 1);
    if (n > options.maxPoints)
        return QStringLiteral("Zu viele Messwerte: %1 im Bereich, angepasst werden höchstens %2.")
            .arg(n)
            .arg(options.maxPoints);
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(d.x[i]) || !std::isfinite(d.y[i]))
            return QStringLiteral("Die Messwerte enthalten ungültige Zahlen.");
    for (int i = 0; i < n; ++i)
        if (!InFitRange(d.x[i]) || !InFitRange(d.y[i]))
            return QStringLiteral("Die Messwerte liegen außerhalb des Zahlenbereichs der Anpassung "
                                  "(Beträge von 10⁻¹⁰⁰ bis 10¹⁰⁰ oder 0).");
    if (model.kind == FitModelKind::Potenz && std::any_of(d.x.begin(), d.x.end(), [](double x) { return x <= 0; }))
        return QStringLiteral("„Potenz“ braucht x > 0: im Bereich liegen Werte mit x ≤ 0.");
    const std::set<double> xs(d.x.begin(), d.x.end());
    if (int(xs.size()) < p || xs.size() < 2)
        return QStringLiteral("Zu wenige verschiedene x-Werte: %1, „%2“ braucht mindestens %3.")
            .arg(xs.size())
            .arg(model.item)
            .arg(std::max(p, 2));
    if (std::all_of(d.y.begin(), d.y.end(), [&](double y) { return y == d.y[0]; }))
        return QStringLiteral("Die Kurve ist im Bereich konstant: es gibt nichts anzupassen.");
    return QString();
}

FitResult FitLinear(const FitModel& model, const FitData& d)
{
    const int n = d.size(), p = model.paramCount();
    FitResult r;
    r.n = n;
    Matrix X(gsl_matrix_alloc(n, p)), cov(gsl_matrix_alloc(p, p));
    Vector y(gsl_vector_alloc(n)), c(gsl_vector_alloc(p));
    for (int i = 0; i < n; ++i) {
        model.basis(d.x[i], gsl_matrix_ptr(X.get(), i, 0));
        gsl_vector_set(y.get(), i, d.y[i]);
    }
    std::unique_ptr<gsl_multifit_linear_workspace, GslDeleter<gsl_multifit_linear_workspace, gsl_multifit_linear_free>>
        work(gsl_multifit_linear_alloc(n, p));
    double chisq = 0;
    // The covariance comes back scaled by χ²/(n − p) already.
    if (gsl_multifit_linear(X.get(), y.get(), c.get(), cov.get(), &chisq, work.get()) != GSL_SUCCESS) {
        r.error = NoFitText() + QStringLiteral(": die Gleichungen sind nicht lösbar.");
        return r;
    }
    r.params.assign(c->data, c->data + p);
    QString why;
    if (!Finish(model, d, cov.get(), 1.0, r, why)) {
        r.error = NoFitText() + QStringLiteral(": ") + why + QLatin1Char('.');
        r.params.clear();  // a refusal gives no numbers
        r.sd.clear();
        return r;
    }
    r.ok = true;
    return r;
}

FitResult FitNonlinear(const FitModel& model, const FitData& d, const FitOptions& options)
{
    const int n = d.size(), p = model.paramCount();
    FitResult r;
    r.n = n;
    auto fail = [&](const QString& why) {
        r.ok = false;
        r.error = NoFitText() + QStringLiteral(": ") + why + QLatin1Char('.');
        r.params.clear();  // a refusal gives no numbers
        r.sd.clear();
        return r;
    };
    QString why;
    const auto start = model.startValues(d, why);
    if (!start)
        return fail(why);

    Problem problem{&model, &d};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = &Residuals;
    fdf.df = &Jacobian;
    fdf.n = n;
    fdf.p = p;
    fdf.params = &problem;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    params.trs = gsl_multifit_nlinear_trs_lm;
    std::unique_ptr<gsl_multifit_nlinear_workspace,
                    GslDeleter<gsl_multifit_nlinear_workspace, gsl_multifit_nlinear_free>>
        w(gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p));
    Vector x0(gsl_vector_alloc(p));
    std::copy(start->begin(), start->end(), x0->data);
    if (gsl_multifit_nlinear_init(x0.get(), &fdf, w.get()) != GSL_SUCCESS)
        return fail(QStringLiteral("die Startwerte ergeben keine endliche Kurve"));

    // Tight tolerances: the certified reference results have ten and more digits.
    constexpr double xtol = 1e-13, gtol = 1e-13, ftol = 0;
    int info = 0;
    bool exhausted = false;
    const int status = Drive(w.get(), problem, options.maxIterations, options.maxEvaluations, xtol, gtol, ftol, &info,
                             exhausted);
    r.iterations = int(gsl_multifit_nlinear_niter(w.get()));
    r.evaluated = problem.evaluated;
    if (exhausted)
        return fail(QStringLiteral("nach %1 Schritten noch nicht konvergiert; die Rechenzeit ist begrenzt")
                        .arg(r.iterations));
    gsl_vector* xs = gsl_multifit_nlinear_position(w.get());
    gsl_vector* f = gsl_multifit_nlinear_residual(w.get());
    gsl_matrix* J = gsl_multifit_nlinear_jac(w.get());
    // "No progress" is also how the driver ends on the minimum itself, when no step can lower
    // the sum any more; the residuals' angle to the Jacobian then tells a minimum from a stall.
    if (status == GSL_EMAXITER)
        return fail(QStringLiteral("nach %1 Schritten noch nicht konvergiert").arg(r.iterations));
    if (status != GSL_SUCCESS && status != GSL_ENOPROG)
        return fail(QStringLiteral("die Rechnung brach ab (%1)").arg(QString::fromUtf8(gsl_strerror(status))));
    for (int k = 0; k < p; ++k)
        if (!std::isfinite(gsl_vector_get(xs, k)))
            return fail(QStringLiteral("die Parameter wachsen über alle Grenzen"));
    // On data the model describes exactly the residuals are rounding noise, with no direction.
    double tss = 0;
    const double mean = std::accumulate(d.y.begin(), d.y.end(), 0.0) / n;
    for (double y : d.y)
        tss += (y - mean) * (y - mean);
    double rss = 0;
    gsl_blas_ddot(f, f, &rss);
    if (rss > 1e-24 * tss && WorstCosine(J, f) > 1e-6)
        return fail(QStringLiteral("die Iteration blieb vor einem Minimum stehen"));

    r.params.assign(xs->data, xs->data + p);
    Matrix cov(gsl_matrix_alloc(p, p));
    if (gsl_multifit_nlinear_covar(J, 0.0, cov.get()) != GSL_SUCCESS)
        return fail(QStringLiteral("die Parameter sind nicht unabhängig voneinander bestimmbar"));
    if (!Finish(model, d, cov.get(), -1, r, why))
        return fail(why);
    model.normalise(r.params);
    r.ok = true;
    return r;
}

}  // namespace

QString NoFitText()
{
    return QStringLiteral("Keine Anpassung gefunden");
}

FitResult FitCurve(const FitModel& model, const FitData& data, const FitOptions& options)
{
    QuietGsl();
    const QString refusal = Refusal(model, data, options);
    if (!refusal.isEmpty()) {
        FitResult r;
        r.n = data.size();
        r.error = refusal;
        return r;
    }
    return model.linear ? FitLinear(model, data) : FitNonlinear(model, data, options);
}
