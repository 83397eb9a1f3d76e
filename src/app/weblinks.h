#pragma once
#include <QString>

// The program's web addresses, opened from the start page. Both live on the home page's domain.
namespace WebLinks {
inline QString Domain() { return QStringLiteral("brovant.example"); }
inline QString HomePage() { return QStringLiteral("https://www.") + Domain() + QStringLiteral("/"); }
inline QString ArduinoPage() { return HomePage() + QStringLiteral("arduino/"); }
}  // namespace WebLinks
