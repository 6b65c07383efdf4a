/*
 * Holds the shared studio in a function-local static, whose first construction is thread-safe.
 */
#include "composer/studio-context.h"

StudioContext& StudioContext::processWide()
{
    static StudioContext studio;
    return studio;
}
