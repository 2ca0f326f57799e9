/*
 * Keeps the run's metadata model and in-use selection in two file-local shared pointers: the
 * getters hand out shared copies, SetLoginStructure replaces both and ResetLoginStructure empties
 * both.
 */
#include "users/LoginStructure.h"

namespace {

std::shared_ptr<TOpenStructure> g_structure;
std::shared_ptr<TCustomStructure> g_customStructure;

} // namespace

std::shared_ptr<TOpenStructure> LoginOpenStructure()
{
    return g_structure;
}

std::shared_ptr<TCustomStructure> LoginCustomStructure()
{
    return g_customStructure;
}

void SetLoginStructure(std::shared_ptr<TOpenStructure> structure,
                       std::shared_ptr<TCustomStructure> customStructure)
{
    g_structure = std::move(structure);
    g_customStructure = std::move(customStructure);
}

void ResetLoginStructure()
{
    g_customStructure.reset();
    g_structure.reset();
}
