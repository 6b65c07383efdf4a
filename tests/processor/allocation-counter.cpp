// The one place in the processor test program where the counting allocation operators live.
#define VELTOR_DEFINE_ALLOCATION_COUNTER
#include "support/allocation-counter.h"
