// The user-interface tests need one QApplication for the whole program, made the way the
// editor makes it: a compatibility OpenGL context shared between widgets, the C numeric locale,
// every command, node and plug type registered, and the file size limit's signal ignored.
#include "commands/FileSizeLimitSignal.h"
#include "ui/SanitizerSupport.h"
#include "ui/StartupRegistration.h"
#include "ui/ViewportFormat.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
    // Before the tests are listed: some are made for each registered type.
    StartupRegistration::registerAll();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to discover them) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    SanitizerSupport::keepOpenGLDriverLoaded();
    ViewportFormat::install();
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
