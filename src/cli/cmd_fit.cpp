// brovant-cli fit: a curve fitted to two columns of an export or CSV file, as the chart's
// evaluation fits it.
#include <cmath>
#include "command.h"
#include "datafile.h"
#include "evalnumbers.h"
#include "fitsolver.h"

namespace {
// Declared ahead so that the static command object below can be built with it before its
// definition.
int run(Session& session, const QStringList& args);
const CliCommand cmd(
    "fit", "fit MODEL FILE [--column N] [--from X] [--to X]",
    "Passt eine Ausgleichskurve an: MODEL ist gerade, ursprungsgerade, parabel, potenz, exponentiell,\n"
    "      aufladung, sinus oder gedaempft. FILE ist ein Textexport der Schreiber (TAB, Dezimalkomma) oder\n"
    "      CSV (';' oder ',' zwischen den Zellen, Dezimalpunkt oder -komma, eine Kopfzeile erlaubt); x ist\n"
    "      Spalte 1, y Spalte N (Vorgabe 2); --from und --to begrenzen x. Gibt je Parameter NAME = WERT ± SD\n"
    "      aus (Standardabweichung aus der Kovarianz mit RSS/(N − p)), dann R², RMSE und N. Ende mit 0,\n"
    "      1, wenn FILE nicht lesbar ist (nennt die erste fehlerhafte Zeile; Zeilen bis 64 KB, Dateien bis\n"
    "      64 MB), 2 bei einem Aufruffehler, 4, wenn keine Anpassung gefunden wurde (auch bei mehr als\n"
    "      100000 Messwerten oder Beträgen über 10^100 oder unter 10^-100).",
    run);

// model stays null until Parse finds the name. The infinite bounds keep every x when --from and
// --to are absent.
struct Options {
    const FitModel* model = nullptr;
    QString file;
    int column = 2;
    double from = -INFINITY, to = INFINITY;
};

QString ModelNames()
{
    QStringList names;
    for (const FitModel& m : FitModels())
        names << m.cliName;
    return names.join(QStringLiteral(", "));
}

// A number with a decimal point or comma.
bool ParseNumber(QString text, double& out)
{
    // Both "2,5" and "2.5" become 2.5. A result that parses but is not finite is refused.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

QString Parse(const QStringList& args, Options& o)
{
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Anything not starting with "--" is plain, so a negative number such as "-3" counts as a
        // plain argument. A lone "--" is also taken as plain.
        if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
            plain << a;
            continue;
        }
        if (a != QLatin1String("--column") && a != QLatin1String("--from") && a != QLatin1String("--to"))
            return QStringLiteral("unbekannte Option '%1'").arg(a);
        if (i + 1 >= args.size())
            return QStringLiteral("%1 braucht einen Wert").arg(a);
        // The value is taken whatever it looks like, so "--from -2" sets from to -2.
        const QString value = args.at(++i);
        if (a == QLatin1String("--column")) {
            bool ok = false;
            o.column = value.toInt(&ok);
            // Column 1 is always x, so y starts at 2. toInt accepts a leading '+', so that form is
            // refused separately.
            if (!ok || o.column < 2 || o.column > 1000 || value.startsWith(QLatin1Char('+')))
                return QStringLiteral("--column braucht eine Spaltennummer ab 2");
        } else if (!ParseNumber(value, a == QLatin1String("--from") ? o.from : o.to)) {
            return QStringLiteral("%1 braucht eine Zahl").arg(a);
        }
    }
    if (plain.isEmpty())
        return QStringLiteral("kein Modell angegeben (%1)").arg(ModelNames());
    // The first plain argument names the model. An unknown name gives null, and the message lists
    // the valid names.
    o.model = FitModelByCliName(plain.first());
    if (!o.model)
        return QStringLiteral("unbekanntes Modell '%1' (%2)").arg(plain.first(), ModelNames());
    if (plain.size() < 2)
        return QStringLiteral("keine Datei angegeben");
    if (plain.size() > 2)
        return QStringLiteral("unerwartetes Argument '%1'").arg(plain.at(2));
    o.file = plain.at(1);
    // Equal bounds are accepted. Only a reversed range is an error.
    if (o.from > o.to)
        return QStringLiteral("--from ist größer als --to");
    // An empty string means the arguments were valid.
    return {};
}

int run(Session&, const QStringList& args)
{
    Options o;
    const QString error = Parse(args, o);
    if (!error.isEmpty())
        return UsageError(cmd, error);
    // x comes from column 1 and y from column o.column. Rows are limited to x between from and to.
    const ColumnsRead read = ReadColumnsFile(o.file, o.column, o.from, o.to);
    if (!read.ok) {
        // With a known bad line, ": " joins the file name to the error, which names that line.
        // Otherwise a space is used.
        Err() << "brovant-cli fit: " << o.file << (read.badLine > 0 ? ": " : " ") << read.error << Qt::endl;
        return 1;
    }
    const FitResult r = FitCurve(*o.model, read.data);
    // No fit found gives exit code 4, as the help text states.
    if (!r.ok) {
        Err() << "brovant-cli fit: " << r.error << Qt::endl;
        return 4;
    }
    // One line per parameter, in the model's order, as NAME = value ± standard deviation.
    for (int k = 0; k < o.model->paramCount(); ++k)
        Out() << o.model->params[k] << " = " << FullText(r.params[k]) << " ± " << FullText(r.sd[k]) << "\n";
    Out() << "R² = " << FullText(r.r2) << "\n"
          << "RMSE = " << FullText(r.rmse) << "\n"
          << "N = " << r.n << Qt::endl;
    return 0;
}
}  // namespace
