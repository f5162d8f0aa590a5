#pragma once

// Paths in the tests' temporary folder that belong to one test process: ctest runs the tests
// side by side, each in a process of its own, and two of them must never write one file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace scratch {

inline std::string path(const std::string& name)
{
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

}  // namespace scratch
