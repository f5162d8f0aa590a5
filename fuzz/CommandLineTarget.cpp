/*
 * Runs a fuzz input as editor command lines on a freshly reset editor, then plays two frames.
 */
#include "CommandLineTarget.h"

#include "FuzzProgram.h"
#include "commands/Command.h"

#include <sstream>
#include <string>

int CommandLineTarget::run(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The check covers the whole text, so a "/" in any line refuses the input before the editor is
    // reset.
    if (text.find('/') != std::string::npos || text.find("bakeobstacle") != std::string::npos) return -1;
    FuzzProgram::reset();
    std::istringstream lines(text);
    std::string line;
    for (int n = 0; n < maximumLines && std::getline(lines, line); ++n) Command::execute(String(line.c_str()));
    FuzzProgram::playFrames();
    return 0;
}
