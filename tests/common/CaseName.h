// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names each row of a parameterised test after its Name field, so that a failure reads as the case it shows.

#include <gtest/gtest.h>

#include <string>

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& Info) const
    {
        return std::string(Info.param.Name);
    }
};
