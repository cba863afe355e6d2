// Parameterised cases known by their name: gtest prints a case by it, and
// CaseName names each test after it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vesk::test {

// The base of a parameterised suite's cases.
struct NamedCase {
    const char* name;
};

inline std::ostream& operator<<(std::ostream& os, const NamedCase& c)
{
    return os << c.name;
}

struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

}  // namespace vesk::test
