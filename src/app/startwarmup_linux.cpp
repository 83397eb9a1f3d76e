#include "startwarmup.h"
#include <fontconfig/fontconfig.h>

// Fontconfig reads its configuration and font cache once per process, whichever thread asks first;
// done here, the first text the window measures finds it ready.
StartWarmUp::StartWarmUp() : m_thread([] { FcInit(); }) {}
