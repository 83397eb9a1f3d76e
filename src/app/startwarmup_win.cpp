#include "startwarmup.h"

// Nothing to warm up: the system's own font and accessibility services need no set-up.
StartWarmUp::StartWarmUp() = default;
StartWarmUp::~StartWarmUp() = default;
void StartWarmUp::applicationReady() {}
