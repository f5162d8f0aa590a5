/*
 * Builds one emission step's new smoke particles. The constructor records how much room the target
 * list has below SmokeLimits::MaxParticles and dirties the field query point. lattice and circle
 * first ask eventsThatFit how many whole events to emit. For each point they then place it through
 * the frame, read the field there through fieldAt, and pass it to append, which moves it and
 * pushes it if finite. The flags set along the way are read by shortfall in a fixed priority.
 */
#include "smoke/SmokeEmission.h"

#include "graph/Plug.h"
#include "math/Angles.h"
#include "math/DeterministicMath.h"
#include "math/Random.h"
#include "smoke/ParticleMotion.h"
#include "smoke/SmokeLimits.h"

#include <cmath>

SmokeEmission::SmokeEmission(const Target& target, const Settings& settings)
    : target_(target), settings_(settings), room_(0) {
    if (!target_.list) return;
    const std::size_t size = target_.list->size();
    // A list already at or past the limit gets no room, which also keeps the unsigned subtraction
    // from wrapping.
    room_ = size < SmokeLimits::MaxParticles ? SmokeLimits::MaxParticles - size : 0;
    // The field has moved since the last step: a point asked last must not get the old answer.
    if (target_.point) target_.point->setDirty();
}

double SmokeEmission::drawPhase() { return Random::rand() / 32767.0 - 0.5; }

long long SmokeEmission::eventsThatFit(long long events, double perEvent) {
    // Without a list there is nowhere to emit to: nothing is cut short.
    if (!target_.list || events <= 0 || !(perEvent >= 1.0)) return 0;
    // Multiplied in double so a huge event count cannot overflow an integer; any step over the
    // limit emits none of its events.
    if (double(events) * perEvent > double(SmokeLimits::MaxParticles)) {
        tooMany_ = true;
        return 0;
    }
    // Only whole events are kept: with room 10 and 8 points per event, fit is 1, so 8 particles
    // are emitted.
    const long long fit = static_cast<long long>(double(room_) / perEvent);
    if (fit < events) {
        listFull_ = true;
        return fit;
    }
    return events;
}

SmokeEmission::Shortfall SmokeEmission::shortfall() const {
    if (tooMany_) return Shortfall::TooMany;
    if (listFull_) return Shortfall::ListFull;
    if (skipped_) return Shortfall::NotFinite;
    return Shortfall::None;
}

TwistLog SmokeEmission::fieldAt(const Pnt3d& x) {
    if (!target_.point || !target_.twist) return TwistLog::zero();
    target_.point->setPnt3d(x);
    return target_.twist->getTwistLog();
}

void SmokeEmission::append(const Pnt3d& x, const TwistLog& field, double phase, long long event) {
    const Settings& s = settings_;
    // An event's time is (event + phase) / freq. For example, event 2 with phase 0.1 at freq 7
    // gives 0.3, plus the gap between the scene clock and the emission clock.
    const double offset = (double(event) + phase) / s.freq + (s.clockTime - s.asynchtime);
    SmokeParticle particle;
    particle.position = x;
    if (ParticleMotion::isFinite(field) && std::isfinite(offset)) {
        Pnt3d moved = x;
        (field * offset).apply(moved);
        if (SmokeParticle::isFinite(moved)) particle.position = moved;
    }
    const double d2 = s.size * s.size;
    particle.shape = Mat3d(d2, 0.0, 0.0, 0.0, d2, 0.0, 0.0, 0.0, d2);
    particle.mass = s.mass;
    particle.age = phase / s.freq;
    particle.generatorKey = s.key;
    if (particle.isFinite())
        target_.list->push_back(particle);
    else
        skipped_ = true;
}

void SmokeEmission::lattice(long long events, long long spaceRes) {
    if (events <= 0 || spaceRes <= 0) return;
    const double perAxis = double(spaceRes);
    events = eventsThatFit(events, perAxis * perAxis * perAxis);
    const Mat4d& m = settings_.frame;
    const double r = settings_.radius;
    const double k = double(spaceRes - 1);
    // The lattice spacing is 2r/k and h is a quarter of it. For r 0.1 and spaceRes 2, the points
    // are at ±0.1 and the jitter is ±0.025 per axis.
    const double h = spaceRes > 1 ? r / (2.0 * k) : 0.0;
    for (long long i = 0; i < events; ++i)
        for (long long a = 0; a < spaceRes; ++a)
            for (long long b = 0; b < spaceRes; ++b)
                for (long long c = 0; c < spaceRes; ++c) {
                    ++visited_;
                    double phase = 0.0;
                    Pnt3d x(0.0, 0.0, 0.0);
                    if (spaceRes > 1) {
                        x = Pnt3d(r * (2.0 * a / k - 1.0), r * (2.0 * b / k - 1.0), r * (2.0 * c / k - 1.0));
                        m.apply(x);
                        // Jitter is added after the frame transform, so it is in world units.
                        for (int axis = 0; axis < 3; ++axis) x[axis] += Random::rand() * h / 32767.0 - h / 2.0;
                        phase = drawPhase();
                    } else {
                        m.apply(x);
                    }
                    append(x, fieldAt(x), phase, i);
                }
}

void SmokeEmission::circle(long long events, long long spaceRes, double phase) {
    if (events <= 0 || spaceRes <= 0) return;
    events = eventsThatFit(events, double(spaceRes));
    const double r = settings_.radius;
    for (long long i = 0; i < events; ++i)
        for (long long j = 0; j < spaceRes; ++j) {
            ++visited_;
            // The j-th of spaceRes equal steps around the full turn, shifted by phase.
            const double angle = TwoPi * double(j) / double(spaceRes) + phase;
            const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(angle);
            Pnt3d x(r * turn.cos, r * turn.sin, 0.0);
            settings_.frame.apply(x);
            const TwistLog field = fieldAt(x);
            append(x, field, drawPhase(), i);
        }
}
