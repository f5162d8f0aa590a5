/*
 * Points std::cerr at a string buffer while the object lives, puts the saved buffer back on
 * destruction, and splits the captured text into lines.
 */
#include "graph/ErrorCapture.h"

#include <iostream>

ErrorCapture::ErrorCapture() : saved_(std::cerr.rdbuf(captured_.rdbuf())) {}

ErrorCapture::~ErrorCapture() { std::cerr.rdbuf(saved_); }

std::vector<std::string> ErrorCapture::lines() const
{
    std::vector<std::string> result;
    std::istringstream in(captured_.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}
