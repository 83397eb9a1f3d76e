/*
 * Tests the evaluation code: curve fits of each model on exact, noisy, certified reference,
 * too-short, non-numeric and extreme data, plus the text formatting of results, range statistics,
 * tangent slopes, areas, column reading and parameter units. Helpers in the anonymous namespace
 * build the inputs: Synthetic samples a model at known parameters, Noise adds repeatable scatter,
 * ReadReference loads certified values and data from a file, and Digits scores a result against a
 * certified number. Each data-driven test has a _data slot that fills rows, and its twin fetches
 * them with QFETCH; the two Q_DECLARE_METATYPE lines let those rows carry a model kind and a
 * vector of doubles.
 */
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include "datafile.h"
#include "evalnumbers.h"
#include "fitsolver.h"
#include "rangestats.h"

namespace {

// Agreeing significant digits, −log10(|est − cert| / |cert|); 16 for an exact match.
double Digits(double est, double cert)
{
    // Relative error, turned into a count of agreeing digits: est 1.0000001 against cert 1 gives
    // rel 1e-7 and so 7 digits; an exact match would give log10 of 0, so it is mapped to 16.
    const double rel = std::fabs(est - cert) / std::fabs(cert);
    return rel == 0 ? 16 : -std::log10(rel);
}

// One reference file: names, values and sds are parallel arrays in the order of the certified
// lines, and the tests index them in that order (for Norris, 0 is B0 and 1 is B1).
struct Certified {
    QStringList names;
    std::vector<double> values, sds;
    FitData data;
};

// A reference file: "# certified: NAME VALUE SD" lines, a header "x<TAB>y", then the data.
Certified ReadReference(const QString& name)
{
    // BROVANT_NIST_DIR must expand to a string literal, because it is joined to "/" by literal
    // concatenation.
    QFile f(QStringLiteral(BROVANT_NIST_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    Certified c;
    QByteArray numbers;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("# certified:")) {
            // mid(12) drops the 12 characters of "# certified:"; simplified() folds runs of
            // blanks, so the split yields name, value and SD as words 0, 1 and 2.
            const QList<QByteArray> w = line.mid(12).simplified().split(' ');
            c.names << QString::fromUtf8(w[0]);
            c.values.push_back(w[1].toDouble());
            c.sds.push_back(w[2].toDouble());
        } else if (!line.startsWith('#')) {
            numbers += line + '\n';
        }
    }
    // Column 2 takes the second field as y; the first field is x.
    const ColumnsRead read = ReadColumns(numbers, 2);
    if (!read.ok)
        qFatal("%s: %s", qPrintable(name), qPrintable(read.error));
    c.data = read.data;
    return c;
}

FitData Synthetic(const FitModel& m, const std::vector<double>& p, double x0, double x1, int n)
{
    FitData d;
    for (int i = 0; i < n; ++i) {
        // Evenly spaced, with both ends included: i = 0 gives x0 and i = n − 1 gives x1, so 0..5
        // with n = 40 has steps of 5/39.
        const double x = x0 + (x1 - x0) * i / (n - 1);
        d.x.push_back(x);
        d.y.push_back(m.value(x, p.data()));
    }
    return d;
}

// A reproducible noise of about ±amplitude (no library generator: the same on every system).
std::vector<double> Noise(int n, double amplitude)
{
    std::vector<double> e;
    // A fixed seed, so every run and every system sees the same sequence.
    uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // The top 24 of the 32 state bits divided by 2²⁴ give a value in [0, 1); doubling and
        // subtracting 1 maps it to [−1, 1), scaled to ±amplitude.
        e.push_back(amplitude * (double(s >> 8) / double(1 << 24) * 2 - 1));
    }
    return e;
}

}  // namespace

// Registers the types so that QTest::addColumn and QFETCH can hold a FitModelKind and a
// std::vector<double>.
Q_DECLARE_METATYPE(FitModelKind)
Q_DECLARE_METATYPE(std::vector<double>)

class TstEvaluation : public QObject {
    Q_OBJECT
private slots:
    void exactModels_data();
    void exactModels();
    void noisyDischarge();
    void norris();
    void misra1a();
    void refusals_data();
    void refusals();
    void notConverged();
    void hostileData_data();
    void hostileData();
    void boundedWork();
    void measuredText_data();
    void measuredText();
    void fullText();
    void statistics();
    void slope();
    void area();
    void readColumns_data();
    void readColumns();
    void units();
};

// Each model on data it describes exactly, from the program's own start values: the parameters
// come back to many digits, R² is 1 and the uncertainties vanish.
void TstEvaluation::exactModels_data()
{
    QTest::addColumn<FitModelKind>("kind");
    QTest::addColumn<std::vector<double>>("params");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<int>("n");
    using K = FitModelKind;
    // Each row: the model, the true parameters in the model's own order, and n samples spread
    // evenly from x0 to x1.
    QTest::newRow("Gerade: Ohm's law") << K::Gerade << std::vector<double>{2.2, -0.15} << 0.0 << 5.0 << 40;
    QTest::newRow("Ursprungsgerade") << K::Ursprungsgerade << std::vector<double>{0.47} << 0.0 << 5.0 << 30;
    QTest::newRow("Parabel: free fall") << K::Parabel << std::vector<double>{-4.905, 3.0, 1.2} << 0.0 << 0.8 << 50;
    QTest::newRow("Potenz") << K::Potenz << std::vector<double>{1.5, -0.5} << 0.2 << 4.0 << 60;
    QTest::newRow("Exponentiell: discharge") << K::Exponentiell << std::vector<double>{4.8, 0.512, 0.1} << 0.0 << 3.0 << 300;
    QTest::newRow("Exponentiell: charging, a < 0") << K::Exponentiell << std::vector<double>{-4.5, 1.3, 4.6} << 0.0 << 6.0 << 300;
    QTest::newRow("Exponentiell: cooling, late window") << K::Exponentiell << std::vector<double>{55.0, 300.0, 21.0} << 120.0 << 900.0 << 200;
    QTest::newRow("Aufladung") << K::Aufladung << std::vector<double>{4.9, 0.8} << 0.0 << 4.0 << 200;
    QTest::newRow("Sinus: three periods") << K::Sinus << std::vector<double>{1.8, 1.25, 0.7, 2.5} << 0.0 << 2.4 << 240;
    QTest::newRow("Sinus: many periods") << K::Sinus << std::vector<double>{0.9, 50.0, -2.0, 0.0} << 0.0 << 0.2 << 1000;
    QTest::newRow("Sinus: a period and a quarter") << K::Sinus << std::vector<double>{2.0, 0.5, 1.0, 1.0} << 0.0 << 2.5 << 100;
    QTest::newRow("Gedämpfte Schwingung: pendulum") << K::Gedaempft << std::vector<double>{2.0, 3.5, 0.8, 0.4, 2.5} << 0.0 << 10.0 << 500;
    QTest::newRow("Gedämpfte Schwingung: LC circuit") << K::Gedaempft << std::vector<double>{2.4, 0.004, 800.0, -1.2, 0.0} << 0.0 << 0.01 << 1500;
    // Far from 1, inside the magnitudes a fit takes.
    QTest::newRow("Aufladung: τ of 8·10⁻⁹⁹ s") << K::Aufladung << std::vector<double>{4.9, 8e-99} << 0.0 << 4e-98 << 200;
    // Parameters, x and y all near 10⁹⁰ to 10⁹¹, far from 1 yet inside the ±10¹⁰⁰ range the fit
    // accepts.
    QTest::newRow("Exponentiell: 10⁹⁰ over 10⁹¹") << K::Exponentiell << std::vector<double>{3e90, 2e90, 1e90} << 0.0 << 1e91 << 100;
    QTest::newRow("Gerade: 10⁻⁹⁰") << K::Gerade << std::vector<double>{3.0, 1e-90} << 0.0 << 1e-89 << 50;
}

void TstEvaluation::exactModels()
{
    QFETCH(FitModelKind, kind);
    QFETCH(std::vector<double>, params);
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(int, n);
    const FitModel& m = FitModelOf(kind);
    // No options are passed, so the fit starts from the model's own start values and uses the
    // default bounds.
    const FitResult r = FitCurve(m, Synthetic(m, params, x0, x1, n));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(int(r.params.size()), m.paramCount());
    for (int k = 0; k < m.paramCount(); ++k) {
        // A true value of 0 (the phases of two rows) would make Digits divide by zero, so those
        // are held to an absolute 1e-9 instead of 8 digits.
        const bool close = params[k] == 0 ? std::fabs(r.params[k]) < 1e-9 : Digits(r.params[k], params[k]) >= 8;
        QVERIFY2(close,
                 qPrintable(QStringLiteral("%1 = %2, expected %3").arg(m.params[k]).arg(r.params[k], 0, 'g', 12).arg(params[k])));
        // The allowed uncertainty grows with the parameter's size above 1: a true 300 allows up to
        // 3e-5, while 0.47 allows 1e-7.
        QVERIFY2(r.sd[k] <= 1e-7 * std::max(1.0, std::fabs(params[k])), qPrintable(m.params[k]));
    }
    QVERIFY(r.r2 > 1 - 1e-12);
    // n equal to the sample count means that every sample entered the fit.
    QCOMPARE(r.n, n);
}

// A discharge with the noise of an 8-bit converter: τ within its uncertainty, which the
// residuals' scatter sets.
void TstEvaluation::noisyDischarge()
{
    const FitModel& m = FitModelOf(FitModelKind::Exponentiell);
    // The same model as the exact discharge row, with a different third parameter; params[1] =
    // 0.512 is the value checked below.
    FitData d = Synthetic(m, {4.8, 0.512, 0.05}, 0.0, 3.0, 500);
    const std::vector<double> e = Noise(d.size(), 0.02);
    for (int i = 0; i < d.size(); ++i)
        d.y[i] += e[i];
    const FitResult r = FitCurve(m, d);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Four standard deviations leave room for the scatter of one fixed noise sample without
    // letting a biased fit through.
    QVERIFY(std::fabs(r.params[1] - 0.512) < 4 * r.sd[1]);
    QVERIFY(r.sd[1] > 1e-5 && r.sd[1] < 5e-3);
    // Uniform noise of ±a has an RMS of a/√3, here 0.02/√3 ≈ 0.0115, which the window brackets.
    QVERIFY(r.rmse > 0.005 && r.rmse < 0.02);  // uniform noise of ±0.02: RMS 0.0115
    QVERIFY(r.r2 > 0.999 && r.r2 < 1);
}

void TstEvaluation::norris()
{
    const Certified c = ReadReference(QStringLiteral("Norris.txt"));
    QCOMPARE(c.data.size(), 36);
    // NIST: y = B0 + B1·x; the program's line is y = m·x + b.
    const FitResult r = FitCurve(FitModelOf(FitModelKind::Gerade), c.data);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Reordered to the certified order: B0 is the intercept, which is params[1], and B1 is the
    // slope, which is params[0].
    const double got[] = {r.params[1], r.params[0]}, gotSd[] = {r.sd[1], r.sd[0]};
    for (int k = 0; k < 2; ++k) {
        const double dv = Digits(got[k], c.values[k]), ds = Digits(gotSd[k], c.sds[k]);
        qInfo("Norris %s: value %.15g (%.1f digits), SD %.15g (%.1f digits)", qPrintable(c.names[k]), got[k], dv, gotSd[k], ds);
        QVERIFY(dv >= 9);
        QVERIFY(ds >= 9);
    }
    // The certified residual sum of squares for this data set.
    QVERIFY(Digits(r.rss, 26.6173985294224) >= 9);
}

// NIST's y = b1·(1 − e^(−b2·x)) is "Aufladung" with a = b1 and τ = 1/b2. The fit in τ reaches
// the same minimum; its covariance is the one in b2 carried through dτ/db2 = −1/b2², which is
// exact for the linearised covariance: SD(τ) = SD(b2)/b2², SD(b2) = SD(τ)/τ².
void TstEvaluation::misra1a()
{
    const Certified c = ReadReference(QStringLiteral("Misra1a.txt"));
    QCOMPARE(c.data.size(), 14);
    const FitResult r = FitCurve(FitModelOf(FitModelKind::Aufladung), c.data);
    QVERIFY2(r.ok, qPrintable(r.error));
    const double tau = r.params[1], sdTau = r.sd[1];
    // b2 = 1/τ, and its SD follows from dτ/db2 = −1/b2² as SD(τ)/τ².
    const double b2 = 1 / tau, sdB2 = sdTau / (tau * tau);
    const double got[] = {r.params[0], b2}, gotSd[] = {r.sd[0], sdB2};
    for (int k = 0; k < 2; ++k) {
        const double dv = Digits(got[k], c.values[k]), ds = Digits(gotSd[k], c.sds[k]);
        qInfo("Misra1a %s: value %.15g (%.1f digits), SD %.15g (%.1f digits)", qPrintable(c.names[k]), got[k], dv, gotSd[k], ds);
        QVERIFY(dv >= 9);
        QVERIFY(ds >= 9);
    }
    // τ itself against the certified b2 carried over.
    const double certTau = 1 / c.values[1], certSdTau = c.sds[1] / (c.values[1] * c.values[1]);
    qInfo("Misra1a tau: %.15g (%.1f digits), SD %.15g (%.1f digits)", tau, Digits(tau, certTau), sdTau, Digits(sdTau, certSdTau));
    QVERIFY(Digits(tau, certTau) >= 9);
    QVERIFY(Digits(sdTau, certSdTau) >= 9);
    QVERIFY(Digits(r.rss, 1.2455138894E-01) >= 9);
}

void TstEvaluation::refusals_data()
{
    QTest::addColumn<FitModelKind>("kind");
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<std::vector<double>>("y");
    QTest::addColumn<QString>("message");
    using K = FitModelKind;
    using V = std::vector<double>;
    // Each row is refused with a fixed message, ahead of any fit: too few samples, a constant
    // curve, x ≤ 0 for a power, too few distinct x, no oscillation to find, or a NaN among the
    // values.
    QTest::newRow("too few for a line") << K::Gerade << V{1, 2} << V{1, 3}
                                        << "Zu wenige Messwerte: 2 im Bereich, „Gerade“ braucht mindestens 3.";
    QTest::newRow("too few for a damped oscillation") << K::Gedaempft << V{1, 2, 3, 4, 5} << V{1, 3, 2, 0, 1}
                                                      << "Zu wenige Messwerte: 5 im Bereich, „Gedämpfte Schwingung“ braucht mindestens 6.";
    QTest::newRow("constant curve") << K::Exponentiell << V{0, 1, 2, 3, 4} << V{2.5, 2.5, 2.5, 2.5, 2.5}
                                    << "Die Kurve ist im Bereich konstant: es gibt nichts anzupassen.";
    QTest::newRow("constant curve, a line") << K::Gerade << V{0, 1, 2} << V{1, 1, 1}
                                            << "Die Kurve ist im Bereich konstant: es gibt nichts anzupassen.";
    QTest::newRow("x = 0 for Potenz") << K::Potenz << V{0, 1, 2, 3} << V{0, 1, 4, 9}
                                      << "„Potenz“ braucht x > 0: im Bereich liegen Werte mit x ≤ 0.";
    QTest::newRow("x < 0 for Potenz") << K::Potenz << V{-1, 1, 2, 3} << V{1, 1, 4, 9}
                                      << "„Potenz“ braucht x > 0: im Bereich liegen Werte mit x ≤ 0.";
    // Four samples, but only two distinct x values: too few for three parameters.
    QTest::newRow("one x for a parabola") << K::Parabel << V{2, 2, 2, 3} << V{1, 2, 3, 4}
                                          << "Zu wenige verschiedene x-Werte: 2, „Parabel“ braucht mindestens 3.";
    QTest::newRow("a standing X-Y point") << K::Gerade << V{1, 1, 1} << V{1, 2, 3}
                                          << "Zu wenige verschiedene x-Werte: 1, „Gerade“ braucht mindestens 2.";
    QTest::newRow("no oscillation for a sine") << K::Sinus << V{0, 1, 2, 3, 4, 5, 6, 7} << V{0, 1, 2, 3, 4, 5, 6, 7}
                                               << "Keine Anpassung gefunden: im Bereich ist keine Schwingung zu erkennen.";
    QTest::newRow("invalid number") << K::Gerade << V{0, 1, 2} << V{1, NAN, 3}
                                    << "Die Messwerte enthalten ungültige Zahlen.";
}

void TstEvaluation::refusals()
{
    QFETCH(FitModelKind, kind);
    QFETCH(std::vector<double>, x);
    QFETCH(std::vector<double>, y);
    QFETCH(QString, message);
    const FitResult r = FitCurve(FitModelOf(kind), FitData{x, y});
    QVERIFY(!r.ok);
    QCOMPARE(r.error, message);
    // A refusal must come without parameters, so callers cannot show stale numbers.
    QVERIFY(r.params.empty());
}

// An iteration cut short says so and gives no numbers; a straight line offered to the
// exponential (τ runs off to infinity) gives none either.
void TstEvaluation::notConverged()
{
    const FitModel& m = FitModelOf(FitModelKind::Gedaempft);
    // The pendulum row of exactModels, with noise added so that one step cannot already land on
    // the minimum.
    FitData d = Synthetic(m, {2.0, 3.5, 0.8, 0.4, 2.5}, 0.0, 10.0, 500);
    const std::vector<double> e = Noise(d.size(), 0.05);
    for (int i = 0; i < d.size(); ++i)
        d.y[i] += e[i];
    FitOptions once;
    // A single iteration is allowed, so the fit has to stop unconverged and report the iteration
    // count in its message.
    once.maxIterations = 1;
    const FitResult r = FitCurve(m, d, once);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Keine Anpassung gefunden: nach 1 Schritten noch nicht konvergiert."));
    QVERIFY(r.params.empty());
    QVERIFY(FitCurve(m, d).ok);  // with room to iterate it converges

    // Samples of a straight line offered to the exponential model; only the start of the refusal
    // text is fixed.
    const FitResult line = FitCurve(FitModelOf(FitModelKind::Exponentiell), Synthetic(FitModelOf(FitModelKind::Gerade), {1.0, 0.5}, 0, 5, 50));
    QVERIFY(!line.ok);
    QVERIFY2(line.error.startsWith(QStringLiteral("Keine Anpassung gefunden: ")), qPrintable(line.error));
}

// Data no recorder gives, from files: every model on each either fits with finite numbers (and
// the expected first parameter where the data are exact), or is refused with a reason; in the
// sanitized build none of them divides by zero or overflows a conversion.
void TstEvaluation::hostileData_data()
{
    QTest::addColumn<FitModelKind>("kind");
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<std::vector<double>>("y");
    QTest::addColumn<QString>("message");  // the refusal every model gives; empty: any outcome
    using V = std::vector<double>;
    // The one message expected from every model for the sets outside the number range.
    const QString outside = QStringLiteral(
        "Die Messwerte liegen außerhalb des Zahlenbereichs der Anpassung (Beträge von 10⁻¹⁰⁰ bis 10¹⁰⁰ oder 0).");
    struct Set {
        const char* name;
        V x, y;
        QString message;
    };
    std::vector<Set> sets;
    // Builds a set from functions of the sample index k = 0..n−1; an empty message lets the row
    // pass with any outcome that is either a finite fit or a refusal with a reason.
    auto add = [&](const char* name, std::function<double(int)> fx, std::function<double(int)> fy, int n,
                   const QString& message = QString()) {
        Set set{name, {}, {}, message};
        for (int k = 0; k < n; ++k) {
            set.x.push_back(fx(k));
            set.y.push_back(fy(k));
        }
        sets.push_back(set);
    };
    // The smallest positive subnormal double, so multiples of it are all subnormal.
    const double denormal = 4.9406564584124654e-324;
    add("denormal x and y", [&](int k) { return (k + 1) * denormal; }, [&](int k) { return (k % 3) * denormal; }, 20, outside);
    add("denormal y", [](int k) { return k + 1.0; }, [&](int k) { return (k % 4) * denormal; }, 20, outside);
    add("tiny: 1e-300", [](int k) { return (k + 1) * 1e-300; }, [](int k) { return std::exp(-k / 5.0) * 1e-300; }, 20, outside);
    // 1e-160 squared is 1e-320, below the smallest normal double, so sums of squares lose their
    // precision.
    add("tiny spread: squares underflow", [](int k) { return k + 1.0; }, [](int k) { return 1e-160 * (1 + (k % 2) * 1e-15); }, 20, outside);
    // x values near the top of the double range, 1e308 − k·1e293.
    add("x near 1e308", [](int k) { return 1e308 - k * 1e293; }, [](int k) { return 2.0 * k; }, 20, outside);
    add("huge y", [](int k) { return k + 1.0; }, [](int k) { return 1.7e308 * std::sin(k); }, 20, outside);
    add("small, inside the range", [](int k) { return k * 1e-99; }, [](int k) { return 4.9 * (1 - std::exp(-k / 8.0)); }, 40);
    add("large, inside the range", [](int k) { return k * 1e98; }, [](int k) { return 2e99 * (1 + std::sin(k)); }, 40);
    add("a step: τ runs towards 0", [](int k) { return double(k); }, [](int k) { return k == 0 ? 5.0 : 0.0; }, 20);
    // The difference in y is the spacing of doubles at 1, the smallest step that can be told apart
    // there.
    add("apart in the last digit", [](int k) { return double(k); }, [](int k) { return 1 + (k % 2) * 2.220446049250313e-16; }, 20);
    // x runs from 10⁻¹⁰⁰ to 10¹⁰⁰ in steps of ten decades over k = 0..20.
    add("x over 200 decades", [](int k) { return std::pow(10.0, -100 + 10 * k); }, [](int k) { return double(k % 5); }, 21);
    // For the parabola, x² of 10^200 leaves a variance below the normal doubles: refused, never
    // "± 0" for a curve that does not pass through the points.
    add("parabola's variance underflows", [](int k) { return k * 1e98; }, [](int k) { return 2e99 * (1 + std::sin(k)); }, 40);
    // Every model is paired with every set, and the row name joins the model's cliName with the
    // set's name.
    for (const FitModel& m : FitModels())
        for (const Set& set : sets)
            QTest::newRow(qPrintable(m.cliName + QStringLiteral(": ") + QString::fromUtf8(set.name)))
                << m.kind << set.x << set.y << set.message;
}

void TstEvaluation::hostileData()
{
    QFETCH(FitModelKind, kind);
    QFETCH(std::vector<double>, x);
    QFETCH(std::vector<double>, y);
    QFETCH(QString, message);
    const FitResult r = FitCurve(FitModelOf(kind), FitData{x, y});
    // A row with a message must be refused with exactly that message.
    if (!message.isEmpty()) {
        QVERIFY(!r.ok);
        QCOMPARE(r.error, message);
        return;
    }
    // Otherwise a refusal is fine as long as it has a reason and no numbers.
    if (!r.ok) {
        QVERIFY(!r.error.isEmpty());
        QVERIFY(r.params.empty());
        return;
    }
    const auto finite = [](double v) { return std::isfinite(v); };
    QVERIFY(std::all_of(r.params.begin(), r.params.end(), finite));
    // Not through every point: every uncertainty is a number above 0.
    if (r.r2 < 1 - 1e-9)
        QVERIFY(std::all_of(r.sd.begin(), r.sd.end(), [](double v) { return v >= std::numeric_limits<double>::min(); }));
    QVERIFY(std::all_of(r.sd.begin(), r.sd.end(), [](double v) { return std::isfinite(v) && v >= 0; }));
    QVERIFY(std::isfinite(r.r2) && r.r2 <= 1);
    QVERIFY(std::isfinite(r.rmse) && r.rmse >= 0);
}

// Noise offered to the charging curve: no minimum the solver settles on quickly. The model is
// evaluated at a bounded number of samples in all, whatever their count (one iteration may try
// some steps beyond the bound before it ends), and a fit of more samples than any recorder holds
// is refused before any work.
void TstEvaluation::boundedWork()
{
    const FitModel& m = FitModelOf(FitModelKind::Aufladung);
    // x steps of 1 ms, and a slow sine buried in noise of ±1, so the charging curve finds no clear
    // minimum.
    auto noisy = [](int n) {
        FitData d;
        const std::vector<double> e = Noise(n, 1.0);
        for (int i = 0; i < n; ++i) {
            d.x.push_back(i * 1e-3);
            d.y.push_back(2 * std::sin(i * 1e-2) + e[i]);
        }
        return d;
    };
    // A full X-Y store, the most a chart evaluates, with the default bounds.
    const int store = 8190;
    QElapsedTimer clock;
    clock.start();
    const FitResult r = FitCurve(m, noisy(store));
    qInfo("%d samples: %s after %d iterations, %lld evaluations, %lld ms", store, r.ok ? "fitted" : "refused",
          r.iterations, r.evaluated, (long long)clock.elapsed());
    const FitOptions defaults;
    // The bound allows the default evaluation budget plus up to 20 evaluations per sample from the
    // iteration that crosses it.
    QVERIFY(r.evaluated <= defaults.maxEvaluations + 20LL * store);

    // A small bound ends a fit early, and says so.
    const int n = 100000;
    FitData d = noisy(n);
    FitOptions tight;
    // A budget of ten passes over the 100000 samples, well below the default.
    tight.maxEvaluations = 10 * n;
    const FitResult cut = FitCurve(m, d, tight);
    QVERIFY(!cut.ok);
    QVERIFY2(cut.error.endsWith(QStringLiteral("noch nicht konvergiert; die Rechenzeit ist begrenzt.")), qPrintable(cut.error));
    // The count must exceed the budget, which proves the stop came from it, but by no more than
    // the allowed overrun of one iteration.
    QVERIFY(cut.evaluated > tight.maxEvaluations && cut.evaluated <= tight.maxEvaluations + 20LL * n);
    // Fewer iterations than the default limit, so the stop came from the evaluation budget and not
    // from the iteration limit.
    QVERIFY(cut.iterations < defaults.maxIterations);

    // One more sample makes 100001, one over the limit the message names.
    d.x.push_back(1000);
    d.y.push_back(0);
    const FitResult many = FitCurve(m, d);
    QCOMPARE(many.error, QStringLiteral("Zu viele Messwerte: 100001 im Bereich, angepasst werden höchstens 100000."));
    // Zero evaluations: the count is checked before the model is evaluated at all.
    QCOMPARE(many.evaluated, 0LL);
}

void TstEvaluation::measuredText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("sd");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    // The rows expect two significant digits of the uncertainty, the value rounded to the same
    // decimal place, and a decimal comma: 0.0041 keeps 0,0041 and 0.51234 becomes 0,5123.
    QTest::newRow("the teacher's example") << 0.51234 << 0.0041 << "s" << "0,5123 ± 0,0041 s";
    QTest::newRow("one digit of the uncertainty is a zero") << 0.51234 << 0.004 << "s" << "0,5123 ± 0,0040 s";
    // 0.0996 rounds up to 0,10, which moves the value's rounding to two decimals: 2,35.
    QTest::newRow("rounding up a digit") << 2.35 << 0.0996 << "V" << "2,35 ± 0,10 V";
    // With 456 rounded to 460, the value is rounded to tens: 12345.6 becomes 12350.
    QTest::newRow("tens") << 12345.6 << 456.0 << "" << "12350 ± 460";
    QTest::newRow("negative value") << -0.26232307 << 0.23281823 << "V" << "-0,26 ± 0,23 V";
    // Small and large magnitudes are written as a bracket times a power of ten, with both numbers
    // scaled by the same power.
    QTest::newRow("small: a power of ten") << 5.5015643e-4 << 7.2668688e-6 << "" << "(5,502 ± 0,073)·10⁻⁴";
    QTest::newRow("large: a power of ten") << 2.387942e6 << 2.7e4 << "Hz" << "(2,388 ± 0,027)·10⁶ Hz";
    // With no uncertainty, the rows show six significant digits and "± 0"; an uncertainty of
    // 2.3e-17 next to 0.4 is shown the same way.
    QTest::newRow("exact fit") << 4.8 << 0.0 << "V" << "4,80000 ± 0 V";
    QTest::newRow("exact fit, rounding noise") << 0.4 << 2.3e-17 << "" << "0,400000 ± 0";
    // −0.00001 rounded to three decimals is written without a minus sign.
    QTest::newRow("no minus zero") << -0.00001 << 0.02 << "V" << "0,000 ± 0,020 V";
}

void TstEvaluation::measuredText()
{
    QFETCH(double, value);
    QFETCH(double, sd);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QCOMPARE(MeasuredText(value, sd, unit), text);
}

void TstEvaluation::fullText()
{
    // FullText gives ten significant digits, a decimal comma and a signed two-digit exponent,
    // including for 0.
    QCOMPARE(FullText(238.7941935), QStringLiteral("2,387941935e+02"));
    QCOMPARE(FullText(-5.5015643181e-4), QStringLiteral("-5,501564318e-04"));
    QCOMPARE(FullText(0), QStringLiteral("0,000000000e+00"));
    QCOMPARE(DeterminationText(0.999342), QStringLiteral("0,99934"));
    QCOMPARE(DeterminationText(0.5), QStringLiteral("0,500"));
}

void TstEvaluation::statistics()
{
    // Mean 40/8 = 5; squared deviations 9+1+1+1+0+0+4+16 = 32, divided by n − 1 = 7.
    const RangeStatistics s = ComputeStatistics({2, 4, 4, 4, 5, 5, 7, 9});
    QVERIFY(s.ok);
    QCOMPARE(s.n, 8);
    QCOMPARE(s.mean, 5.0);
    QCOMPARE(s.sd, std::sqrt(32.0 / 7));  // sample standard deviation
    QCOMPARE(s.min, 2.0);
    QCOMPARE(s.max, 9.0);
    // Large offset, small spread: no cancellation.
    const RangeStatistics o = ComputeStatistics({1e9 + 1, 1e9 + 2, 1e9 + 3});
    // Around 1e9 the deviations are −1, 0 and 1, so the sample SD is exactly 1 unless the offset
    // cancels digits away.
    QCOMPARE(o.sd, 1.0);
    // A single value has no sample SD and is refused.
    QVERIFY(!ComputeStatistics({1.0}).ok);
}

void TstEvaluation::slope()
{
    // y = x²: the tangent at x = 2 has the slope 4; a symmetric window of a parabola gives it exactly.
    FitData d;
    for (int i = 0; i <= 40; ++i) {
        d.x.push_back(i * 0.1);
        d.y.push_back(i * 0.1 * i * 0.1);
    }
    // Sample 20 is x = 2.0; 11 used samples means indices 15..25, five on each side.
    const TangentSlope t = ComputeSlope(d, 20);
    QVERIFY2(t.ok, qPrintable(t.error));
    QCOMPARE(t.used, 11);
    QVERIFY(std::fabs(t.slope - 4.0) < 1e-12);
    QCOMPARE(t.x0, 2.0);
    QVERIFY(t.sd > 0);  // the parabola's bend scatters about the line
    // At the first sample only the samples after it: 6.
    const TangentSlope edge = ComputeSlope(d, 0);
    QVERIFY(edge.ok);
    // At index 0 the window is clipped to samples 0..5.
    QCOMPARE(edge.used, 6);
    // A flat stretch: slope 0.
    const TangentSlope flat = ComputeSlope(FitData{{0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}}, 2);
    QVERIFY(flat.ok);
    QCOMPARE(flat.slope, 0.0);
    // Index 41 is one past the last sample, 0..40.
    QVERIFY(!ComputeSlope(d, 41).ok);
}

void TstEvaluation::area()
{
    // Trapezoids are exact for straight pieces: 0..2 under y = x is 2, then 2..3 at 2 adds 2.
    const RangeArea a = ComputeArea(FitData{{0, 1, 2, 3}, {0, 1, 2, 2}});
    QVERIFY(a.ok);
    QCOMPARE(a.area, 4.0);
    QCOMPARE(a.n, 4);
    // One sample gives no trapezoid and is refused.
    QVERIFY(!ComputeArea(FitData{{1}, {1}}).ok);
}

void TstEvaluation::readColumns_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<std::vector<double>>("y");
    QTest::addColumn<QString>("error");
    using V = std::vector<double>;
    // Columns are counted from 1; a trailing tab and CRLF endings are tolerated, and a decimal
    // comma is read.
    QTest::newRow("Y-t export, one channel") << QByteArray("0,00\t2,35\t\r\n0,02\t2,37\t\r\n") << 2 << V{0, 0.02} << V{2.35, 2.37} << "";
    QTest::newRow("Y-t export, column 3") << QByteArray("0,00\t2,35\t1,25\r\n0,02\t2,37\t1,29\r\n") << 3 << V{0, 0.02} << V{1.25, 1.29} << "";
    QTest::newRow("X-Y export, negative") << QByteArray("-1,25\t0,50\r\n") << 2 << V{-1.25} << V{0.5} << "";
    QTest::newRow("CSV with ';' and decimal comma, header") << QByteArray("t;U\n0,5;1,5\n1,0;2,5\n") << 2 << V{0.5, 1.0} << V{1.5, 2.5} << "";
    QTest::newRow("CSV with ';' and decimal point") << QByteArray("0.5;1.5\r\n") << 2 << V{0.5} << V{1.5} << "";
    // Quoted header fields are skipped, and exponent notation is read.
    QTest::newRow("CSV with ',' and a quoted header") << QByteArray("\"t\",\"U\"\n0.5,1.5\n1e-3,2\n") << 2 << V{0.5, 0.001} << V{1.5, 2.0} << "";
    QTest::newRow("empty lines are skipped") << QByteArray("\n1\t2\n\n3\t4\n\n") << 2 << V{1, 3} << V{2, 4} << "";
    QTest::newRow("bad line named") << QByteArray("1\t2\n3\t4\n5\tfünf\n") << 2 << V{} << V{} << "Zeile 3: „fünf“ ist keine Zahl";
    // A non-numeric line is taken as a header only at the start; later it is a bad line, named by
    // its 1-based number.
    QTest::newRow("a header only first") << QByteArray("t\tU\n1\t2\nt\tU\n") << 2 << V{} << V{} << "Zeile 3: „t“ ist keine Zahl";
    // Two tabs give an empty third field, and the row expects it to count as a missing column 3.
    QTest::newRow("column missing") << QByteArray("0,00\t2,35\t\r\n0,02\t2,37\t\r\n") << 3 << V{} << V{}
                                    << "Zeile 1: Spalte 3 fehlt";
}

void TstEvaluation::readColumns()
{
    QFETCH(QByteArray, text);
    QFETCH(int, column);
    QFETCH(std::vector<double>, x);
    QFETCH(std::vector<double>, y);
    QFETCH(QString, error);
    const ColumnsRead r = ReadColumns(text, column);
    QCOMPARE(r.error, error);
    // ok must match an empty error, and data is compared only when reading succeeded.
    QCOMPARE(r.ok, error.isEmpty());
    if (r.ok) {
        QCOMPARE(r.data.x, x);
        QCOMPARE(r.data.y, y);
    }
}

void TstEvaluation::units()
{
    const FitModel& line = FitModelOf(FitModelKind::Gerade);
    // unitOf takes the parameter index, the x unit and the y unit; the line's slope is y per x.
    QCOMPARE(line.unitOf(0, "s", "V"), QStringLiteral("V/s"));
    // The same unit above and below cancels, leaving no unit.
    QCOMPARE(line.unitOf(0, "V", "V"), QString());  // the same unit over and under: none
    const FitModel& osc = FitModelOf(FitModelKind::Gedaempft);
    QCOMPARE(osc.unitOf(1, "s", "V"), QStringLiteral("s"));
    QCOMPARE(osc.unitOf(2, "s", "V"), QStringLiteral("Hz"));
    QCOMPARE(osc.unitOf(3, "s", "V"), QStringLiteral("rad"));
    QCOMPARE(FitModelOf(FitModelKind::Parabel).unitOf(0, "s", "V²"), QStringLiteral("V²/s²"));
    QCOMPARE(FitModelOf(FitModelKind::Potenz).unitOf(1, "s", "V"), QString());
    QCOMPARE(UnitProduct("V", 1, "s", 1), QStringLiteral("V·s"));
}

QTEST_GUILESS_MAIN(TstEvaluation)
#include "tst_evaluation.moc"
