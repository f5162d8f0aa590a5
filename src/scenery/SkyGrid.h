#pragma once

#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/Vec3d.h"
#include "scenery/PlugSky.h"

struct Frustum;

// The geometry of the sky backdrop: an n x n grid over the viewport whose vertices take the
// colour of the viewing direction through the camera's far face, and the placement of an image
// on that grid.
class SkyGrid {
public:
    struct Colors {
        Rgb3d up;
        Rgb3d horizon;
        Rgb3d down;
        double sizeHorizon = 2.0;
    };

    // Three corners of the far face; a corner whose planes do not meet in one point is the origin.
    struct FarFace {
        Pnt3d leftBottom{0.0, 0.0, 0.0};
        Pnt3d leftTop{0.0, 0.0, 0.0};
        Pnt3d rightBottom{0.0, 0.0, 0.0};
    };

    // Texture coordinate of grid point (u, v): (u sx - uoff, (voff - v) sy + 0.5).
    struct Placement {
        double uoff = 0.0;
        double voff = 0.5;
        double sx = 1.0;
        double sy = 1.0;
        double s(double u) const { return u * sx - uoff; }
        double t(double v) const { return (voff - v) * sy + 0.5; }
    };

    static FarFace farFace(const Frustum& frustum);
    // The gradient colour of a direction: up . d picks the upper or lower colour and
    // 1 - |up . d| ^ sizeHorizon how far it has moved towards the horizon colour.
    static Rgb3d colorOf(const Vec3d& direction, const Vec3d& up, const Colors& colors);
    // n is taken within the grid limits. The table keeps a larger array when it shrinks.
    static void fill(PlugSky::Table& table, int n, const FarFace& face, const Vec3d& up,
                     const Colors& colors);
    // The side the grid is built with for a requested resolution.
    static int side(int resolution);
    // Unscrolled: the image once, upright, over the viewport. Scrolled: a window of the
    // repeating image that follows the heading and pitch of the eye around its target.
    static Placement placement(bool scroll, const Pnt3d& eye, const Pnt3d& target, const Vec3d& up,
                               double scalex, double scaley);
};
