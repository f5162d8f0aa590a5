#pragma once

// The extended attribute a save sets on its temporary file as it makes it and takes off once it
// is renamed over its target, so that a cleaner tells a temporary of this program from a file of
// the user that only bears a temporary's name (TemporaryName): a save killed at any moment leaves
// either a temporary that bears it or a file that bears the target's name. A file system that
// holds no user attributes cannot carry it: there the name alone tells.
class TemporaryMark {
public:
    // The attribute's name: never copied from one file to another.
    static const char* const Name;

    enum class State {
        Marked,
        Unmarked,     // the file system holds attributes, and this file has no mark
        Unsupported,  // the file system holds no user attributes
    };

    // Marks the file open as fd, which this process made: Marked; Unsupported where the file
    // system holds no user attributes, so that the name alone tells; else Unmarked, errno set. The
    // system asks for write access to set the mark, so owner bits that give the maker none (those
    // of a file whose owner may only read it) are widened for the moment and narrowed again.
    static State set(int fd);

    // Takes the mark off the file open as fd.
    static void clear(int fd);

    // Whether the file open as fd bears the mark.
    static State of(int fd);

    // Whether a file in state bears the mark as far as its file system can: marked, or on a file
    // system that holds none, where the name alone tells a temporary.
    static bool markedWherePossible(State state) { return state != State::Unmarked; }
};
