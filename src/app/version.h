#pragma once
#include <QString>

// The text of the version label: version and maker, a carriage return (shown as a line break),
// the build date, the toolkit and compiler with their versions, and the build's processor and system.
QString ComposeVersionLabel();
