#include "skinclear.h"

#include "skin.h"

extern "C" __attribute__((visibility("default"))) void Skinclear(void)
{
    SkinRemove();
}
