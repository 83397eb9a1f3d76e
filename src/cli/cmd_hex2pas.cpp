// brovant-cli hex2pas FILE.hex: the hex-to-source tool of the start page, without the window.
#include "command.h"
#include "hex2pas.h"

namespace {
// Declared ahead so that the registration object can take its address.
int runHex2Pas(Session& session, const QStringList& args);

const CliCommand hex2pasCommand(
    "hex2pas", "hex2pas FILE.hex",
    "Schreibt FILE.hex.pas: die Zeilen der Intel-HEX-Datei als konstantes String-Array (CR LF).",
    &runHex2Pas);

int runHex2Pas(Session&, const QStringList& args)
{
    // Exactly one non-empty argument is accepted. Anything else is a usage error (exit 2).
    if (args.size() != 1 || args.first().isEmpty())
        return UsageError(hex2pasCommand, QStringLiteral("erwartet genau einen Dateinamen"));
    const HexToSourceResult result = writeHexSourceFile(args.first());
    if (!result.ok) {
        Err() << "brovant-cli hex2pas: " << result.error << Qt::endl;
        return 1;
    }
    // On success, stdout holds only the path of the written file.
    Out() << result.outputPath << Qt::endl;
    return 0;
}
}  // namespace
