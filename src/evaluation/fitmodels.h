#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The curves a recording can be fitted with: for each its names, formula, parameters with their
// units, function and derivatives, and the start values it takes from the data. The solver
// (fitsolver.h) and the widgets showing a result only ever see this description.

enum class FitModelKind { Gerade, Ursprungsgerade, Parabel, Potenz, Exponentiell, Aufladung, Sinus, Gedaempft };

// What a model is fitted to: x and y of the same length.
struct FitData {
    std::vector<double> x, y;
    int size() const { return int(x.size()); }
};

// The unit of a parameter made from the units of x and y: y^yPow · x^xPow, or a fixed text.
struct ParamUnit {
    int yPow = 0;
    int xPow = 0;
    const char* fixed = nullptr;  // "rad"; a fixed unit wins over the powers
};

struct FitModel {
    FitModelKind kind;
    QString item;        // the menu's text: "Gerade"
    QString cliName;     // brovant-cli's name: "gerade"
    QString formula;     // "y = m·x + b"
    QStringList params;  // "m", "b"
    std::vector<ParamUnit> units;
    // Linear in its parameters: y = Σ p_k · basis_k(x), solved directly.
    bool linear = false;

    int paramCount() const { return int(params.size()); }
    // The model's value at x and its derivatives with respect to the parameters.
    double value(double x, const double* p) const;
    void gradient(double x, const double* p, double* grad) const;
    // Basis functions of a linear model at x (paramCount values).
    void basis(double x, double* out) const;
    // Start values for the iteration from the data; an empty result with `why` set when the data
    // give none (a sine without a period in the range).
    std::optional<std::vector<double>> startValues(const FitData& data, QString& why) const;
    // A parameter's unit text for data with the units xUnit and yUnit ("V/s", "Hz" for 1/s).
    QString unitOf(int param, const QString& xUnit, const QString& yUnit) const;
    // Brings equivalent solutions into one form: a positive amplitude and frequency, the phase
    // in (−π, π].
    void normalise(std::vector<double>& p) const;
};

// The eight models in menu order.
const std::vector<FitModel>& FitModels();
const FitModel& FitModelOf(FitModelKind kind);
// By brovant-cli's name; null for an unknown name.
const FitModel* FitModelByCliName(const QString& name);

// Units: "V" · "s"^-1 is "V/s", 1/s is "Hz", "V"·"s" is "V·s".
QString UnitProduct(const QString& yUnit, int yPow, const QString& xUnit, int xPow);

// The frequency of an oscillation about `centre` from its zero crossings, refined by the least
// squares of a sine at nearby frequencies (a small periodogram); 0 when the data show no period.
double EstimateFrequency(const FitData& data, double centre);
