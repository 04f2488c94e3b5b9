// What the unit tests of the mail code share.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Names the instances of a table-driven test after the `name` of their case.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& instance) const {
        return instance.param.name;
    }
};
