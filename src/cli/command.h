#pragma once
#include <QStringList>
#include <QTextStream>

class Session;

// A subcommand of brovant-cli. Each cmd_*.cpp registers one with a static CliCommand object.
// run() gets the program's session (its device link) and the arguments after the subcommand's
// name and returns the process exit code; a usage error returns 2 (see UsageError).
struct CliCommand {
    using Runner = int (*)(Session& session, const QStringList& args);
    CliCommand(const char* name, const char* synopsis, const char* help, Runner run);
    const char* name;
    const char* synopsis;
    const char* help;
    Runner run;
};

const QList<const CliCommand*>& CliCommands();

// Prints "brovant-cli <name>: <message>" and the subcommand's synopsis on standard error; returns 2.
int UsageError(const CliCommand& cmd, const QString& message);

// Connects the device on `port` to `session`'s link as "Seriell verbinden" and brovant-cli probe
// do, with the status line's text (and why the port could not be opened) on standard error. Like
// probe, it sends no output values. False, with the port closed again, when no device is connected.
bool ConnectDevice(Session& session, const CliCommand& cmd, const QString& port);

QTextStream& Out();  // standard output, UTF-8, flushed after every line the caller ends with Qt::endl
QTextStream& Err();  // standard error
