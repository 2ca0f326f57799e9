#pragma once

// The metadata model and the in-use selection of the run. The first successful login loads
// them; they stay until the program ends (the information-set editor keeps them current).

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"

#include <memory>

// Null until a login has loaded them.
std::shared_ptr<TOpenStructure> LoginOpenStructure();
std::shared_ptr<TCustomStructure> LoginCustomStructure();

// Installs both at once (the login does this once per run).
void SetLoginStructure(std::shared_ptr<TOpenStructure> structure,
                       std::shared_ptr<TCustomStructure> customStructure);
// Drops both, so that the next login loads them afresh (tests, and the end of a run).
void ResetLoginStructure();
