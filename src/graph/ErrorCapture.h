#pragma once

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// Collects what the error stream receives while it lives, instead of showing it, and hands back
// the lines. Captures nest.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    std::vector<std::string> lines() const;

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
};
