/*
 * One file-level pointer holds the registered label, and all three functions read or write only
 * it.
 */
#include "common/HintLabel.h"

namespace {
IHintLabel *g_hintLabel = nullptr;
}

void RegisterHintLabel(IHintLabel *label)
{
    g_hintLabel = label;
}

void UnregisterHintLabel(const IHintLabel *label)
{
    if (g_hintLabel == label)
        g_hintLabel = nullptr;
}

IHintLabel *HintLabel()
{
    return g_hintLabel;
}
