/*
 * Ignores SIGXFSZ for the whole process through std::signal.
 */
#include "commands/FileSizeLimitSignal.h"

#include <csignal>

void FileSizeLimitSignal::ignore() { std::signal(SIGXFSZ, SIG_IGN); }
