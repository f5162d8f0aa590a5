#pragma once

#include <string>

// The names of the images that Render > All Frames writes, one a frame, in the working
// directory: "anim", the frame's number with at least four digits, and ".jpg" (frame 7 gives
// anim0007.jpg, frame 12345 anim12345.jpg). A frame before 0, in a pre-roll, is "anim-" and the
// digits of its magnitude (anim-0024.jpg): the number in the name reads back as the frame, sign
// and all, and no two frames share a name.
class AnimationFileName {
public:
    static std::string forFrame(int frame);
};
