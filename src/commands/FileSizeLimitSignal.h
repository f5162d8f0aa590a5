#pragma once

// A write beyond the file size limit sends SIGXFSZ, whose default action ends the program with
// whatever the user had not saved. Every program that writes files ignores it once, first thing
// in main (before any thread starts): such a write then fails with EFBIG, reported like one on a
// full disk, and the older file is kept.
class FileSizeLimitSignal {
public:
    static void ignore();
};
