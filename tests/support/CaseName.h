#pragma once

#include <string>
#include <string_view>

// The name of one case of a parameterised suite, made from its label, so that a failure names
// the case ("Dialect.AnswersAsKingbaseDoes/LCASE") instead of a number. Test names may hold only
// ASCII letters, digits and '_': every run of other characters becomes one '_', and none leads or
// trails. Two labels that come out the same make GoogleTest refuse the suite, loudly.
inline std::string CaseName(std::string_view label)
{
    std::string name;
    bool gap = false;
    for (const char c : label) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name.empty() ? std::string("unnamed") : name;
}
