/*
 * Hands out one shared set of hooks, built on first use.
 */
#include "KvdToolHooks.h"

TKvdToolHooks& KvdToolHooks()
{
    static TKvdToolHooks hooks;
    return hooks;
}
