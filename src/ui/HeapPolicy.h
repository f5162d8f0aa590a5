#pragma once

// How the C library's heap treats what the program frees, chosen at start-up. Mesa's software
// OpenGL driver allocates the data of a frame's drawing (about 5 MB with 10 000 splats) and
// frees it once the frame is drawn; by default the C library hands the freed top of the heap
// back to the kernel every time, and the next frame takes each page of it back through a page
// fault (a tenth of a one-core frame of 10 000 splats). The program keeps that memory for the
// next frame instead.
class HeapPolicy {
public:
    static void install();
};
