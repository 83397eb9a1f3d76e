/*
 * Builds the version label from fixed version text, a carriage return, the build date, and the
 * toolkit, compiler, processor and system, all fixed when the program is compiled except the last
 * fallback.
 */
#include "version.h"
#include <QSysInfo>
#include <QtGlobal>

namespace {
QString compilerName()
{
#if defined(__clang__)
    // Clang is tested first because it also defines __GNUC__; compilers that are neither get a
    // generic name.
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    return QStringLiteral("C++ compiler");
#endif
}

QString buildSystemName()
{
#if defined(Q_OS_WIN64)
    // Q_OS_WIN is set for 64-bit builds too, so Win64 must be tested first; systems not named here
    // report the running kernel's type instead.
    return QStringLiteral("Win64");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Darwin");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}
}  // namespace

QString ComposeVersionLabel()
{
    // The toolkit version is the one the window was built against.
    return QStringLiteral("Version 1.8 (beta) - Multiplattform - Brovant-Entwicklerteam") + QChar(13)
           + QStringLiteral("2022/08/19") + QStringLiteral(" - ") + QStringLiteral("Qt ") + QStringLiteral(QT_VERSION_STR)
           + QStringLiteral(" / ") + compilerName() + QStringLiteral(" - OS ") + QSysInfo::buildCpuArchitecture()
           + QStringLiteral("-") + buildSystemName();
}
