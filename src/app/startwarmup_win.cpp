#include "startwarmup.h"

// The system's own font service needs no warming up.
StartWarmUp::StartWarmUp() = default;
