/*
 * Tests the smoke particle record, the plug that holds a list of particles, and scene files that
 * carry such lists. The record part covers volume and density from the shape matrix, and the age
 * weight over the ttb, ttl and ttd durations. The plug part covers the list's text form and
 * reading it back: reads append, and damaged text is refused whole. The scene-file part covers
 * lists, and the mass, key and velocity records written after them, surviving a save and load, a
 * damaged count, and records that are missing or invalid. The SavedSmoke fixture builds two
 * coloured emitters and a ring. It compares a run that passes through a save and load against one
 * that does not, reseeding Random before each.
 */
#include "SmokeSceneFixture.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/SceneFile.h"
#include "math/Random.h"
#include "smoke/SmokeLook.h"
#include "smoke/SplatBatch.h"
#include "smoke/PlugSmokeGPUParticles.h"
#include "smoke/PlugSmokeParticles.h"
#include "smoke/SmokeEmission.h"
#include "support/NonFinite.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

TEST(SmokeParticleRecord, VolumeAndDensityFollowTheShapesDeterminant) {
    const SmokeParticle round = particle(Pnt3d(0, 0, 0), 0.1);
    EXPECT_NEAR(round.volume(), 3.141592653589793 / 6.0 * 0.001, 1e-15);
    EXPECT_NEAR(round.density(), 1.90986, 1e-5);
    SmokeParticle flat = round;
    flat.shape = Mat3d(0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.0);
    // A shape with a zero determinant gives zero volume, and the density is then 0 rather than the
    // result of dividing by zero.
    EXPECT_EQ(flat.volume(), 0.0);
    EXPECT_EQ(flat.density(), 0.0);
}

// With ttb 0.5, ttl 4 and ttd 5, the weight ramps from 0 at age 0 to 1 at 0.5 (0.25 gives 0.5). It
// holds 1 up to age 4, falls to 0 at age 5 (4.5 gives 0.5), and is 0 before birth and after death.
// In the out-of-order case, age 3 with ttl 2 and ttd 4 gives (4−3)/(4−2) = 0.5 from the fade-out,
// whereas a fade-in over ttb 5 would give 0.6.
TEST(SmokeParticleRecord, AgeWeightFadesInAndOutAndStaysInTheUnitRangeForAnyDurations) {
    const struct {
        double age, ttb, ttl, ttd, weight;
    } cases[] = {
        {0.0, 0.5, 4, 5, 0.0},   {-1.0, 0.5, 4, 5, 0.0}, {5.0, 0.5, 4, 5, 0.0}, {6.0, 0.5, 4, 5, 0.0},
        {0.25, 0.5, 4, 5, 0.5},  {0.5, 0.5, 4, 5, 1.0},  {2.0, 0.5, 4, 5, 1.0}, {4.0, 0.5, 4, 5, 1.0},
        {4.5, 0.5, 4, 5, 0.5},
        // fade-out comes first when the durations are out of order
        {3.0, 5.0, 2, 4, 0.5},
    };
    for (const auto& c : cases) {
        SmokeParticle p = particle(Pnt3d(0, 0, 0), 0.1, 0.001, c.age);
        EXPECT_NEAR(p.ageWeight(c.ttb, c.ttl, c.ttd), c.weight, 1e-12) << "age " << c.age;
    }
    // Every combination of hostile durations (216 of them) is tried with three ages, 648 calls in
    // all. The range check also fails on NaN, because both comparisons are false for it.
    const double hostile[] = {NaN, Inf, -Inf, 0.0, -1.0, 1e308};
    for (double ttb : hostile)
        for (double ttl : hostile)
            for (double ttd : hostile)
                for (double age : {0.5, 3.0, 1e300}) {
                    SmokeParticle p = particle(Pnt3d(0, 0, 0), 0.1, 0.001, age);
                    const double w = p.ageWeight(ttb, ttl, ttd);
                    EXPECT_TRUE(w >= 0.0 && w <= 1.0) << ttb << " " << ttl << " " << ttd << " " << age;
                }
}

// Builds a bare list plug on a DataBlock made from nullptr, fills it with the given particles and
// returns the plug's text form.
std::string written(const SmokeParticleList& particles) {
    DataBlock block(nullptr);
    std::unique_ptr<Plug> plug(PlugSmokeParticles::create(&block));
    *ParticleListPlug::cast(plug.get())->list() = particles;
    std::ostringstream out;
    plug->writeValue(out);
    return out.str();
}

TEST(ParticleListPlug, TheTextFormHoldsPositionShapeAndAgeOnly) {
    SmokeParticle p = particle(Pnt3d(1, 2, 3), 0.1, 0.7, 0.5);
    p.velocity = Vec3d(9, 9, 9);
    p.transmittance = 0.25;
    p.generatorKey = 4;
    // The text form is the count, then per particle the position, the nine shape entries, two
    // spaces and the age. Velocity, transmittance, key and the mass 0.7 are not written, and an
    // empty list writes only "0 ".
    EXPECT_EQ(written({p}), "1 1 2 3 0.01 0 0 0 0.01 0 0 0 0.01  0.5 ");
    EXPECT_EQ(written({}), "0 ");
}

// Both list plug kinds are checked. The particle already in the list stays at index 0, and the
// read particles follow it. Fields the text does not hold get birth values: zero velocity,
// transmittance 1 and key 0.
TEST(ParticleListPlug, ReadingAppendsAfterTheParticlesThereWithBirthValues) {
    SmokeParticle a = particle(Pnt3d(1, 2, 3), 0.5, 0.7, 0.5);
    SmokeParticle b = particle(Pnt3d(-4, 0.125, 6e-7), 0.25, 0.7, 2.25);
    b.shape(0, 1) = b.shape(1, 0) = 0.003;
    DataBlock block(nullptr);
    for (auto create : {PlugSmokeParticles::create, PlugSmokeGPUParticles::create}) {
        std::unique_ptr<Plug> plug(create(&block));
        SmokeParticleList& list = *ParticleListPlug::cast(plug.get())->list();
        list.push_back(particle(Pnt3d(7, 7, 7), 0.2));
        std::istringstream in(written({a, b}));
        ASSERT_TRUE(plug->readValue(in));
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].position, Pnt3d(7, 7, 7));
        for (int k : {1, 2}) {
            const SmokeParticle& expected = k == 1 ? a : b;
            EXPECT_EQ(list[k].position, expected.position);
            EXPECT_EQ(list[k].shape, expected.shape);
            EXPECT_EQ(list[k].age, expected.age);
            EXPECT_EQ(list[k].velocity, Vec3d(0, 0, 0));
            EXPECT_EQ(list[k].transmittance, 1.0);
            EXPECT_EQ(list[k].generatorKey, 0);
        }
    }
}

// Every damaged text is refused with a false return and exactly one stderr line starting "Error:
// ". Nothing is appended, so a count of 2 with one good particle does not keep that one.
TEST(ParticleListPlug, ADamagedListIsRefusedWithOneErrorAndAppendsNothing) {
    const std::string one = "1 2 3 0.01 0 0 0 0.01 0 0 0 0.01  0.5 ";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"count beyond the file", "2 " + one},
        {"huge count", "2147483647 " + one},
        {"file ends inside a particle", "1 1 2 3 0.01 0"},
        {"file ends before the count", ""},
        {"a number that is not one", "1 1 2 x 0.01 0 0 0 0.01 0 0 0 0.01 0.5 "},
        {"a value that is not finite", "1 1 2 nan 0.01 0 0 0 0.01 0 0 0 0.01 0.5 "},
        {"an infinite age", "1 1 2 3 0.01 0 0 0 0.01 0 0 0 0.01 inf "},
    };
    DataBlock block(nullptr);
    for (const auto& c : cases) {
        std::unique_ptr<Plug> plug(PlugSmokeParticles::create(&block));
        SmokeParticleList& list = *ParticleListPlug::cast(plug.get())->list();
        list.push_back(particle(Pnt3d(7, 7, 7), 0.2));
        std::istringstream in(c.text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(plug->readValue(in)) << c.what;
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.rfind("Error: ", 0), 0u) << c.what << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << ": " << errors;
        EXPECT_EQ(list.size(), 1u) << c.what;
    }
}

// A negative count is not an error: it reads no particle, prints one warning line, and returns
// true.
TEST(ParticleListPlug, ANegativeCountReadsNoParticleWithOneWarningAndLeavesTheRestToRead) {
    DataBlock block(nullptr);
    std::unique_ptr<Plug> plug(PlugSmokeParticles::create(&block));
    SmokeParticleList& list = *ParticleListPlug::cast(plug.get())->list();
    list.push_back(particle(Pnt3d(7, 7, 7), 0.2));
    std::istringstream in("-3 41 [0]");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(plug->readValue(in));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Warning: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(list.size(), 1u);
    int next = 0;
    // The stream is left just past the count, so the next number read is 41.
    EXPECT_TRUE(in >> next);
    EXPECT_EQ(next, 41);
}

class ParticleListFile : public SmokeSceneTest {};

// The scene is saved with two particles, cleared and loaded back. Then the same file, damaged in
// three ways, must fail to load without touching the scene.
TEST_F(ParticleListFile, ASceneWithParticlesLoadsBackAndADamagedOneLeavesTheSceneAsItWas) {
    list() = {particle(Pnt3d(1, 2, 3), 0.1, 0.001, 0.5), particle(Pnt3d(-1, 0, 4), 0.2, 0.001, 1.5)};
    std::ostringstream saved;
    SceneFile::write(saved, root);
    const std::string text = saved.str();

    list().clear();
    std::istringstream good(text);
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(good, root);
    const std::string loadErrors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << loadErrors;
    // A successful load makes new nodes, so the particle node is looked up again before its list
    // is read.
    particles = dynamic_cast<NSmokeParticles*>(node(":SmokeParticles0"));
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(list()[1].position, Pnt3d(-1, 0, 4));
    // the vortex set shares the loaded list again
    EXPECT_EQ(node(":VortexSet0")->data("sp"), particles->data("sp"));

    // The particle node's list begins after its "sp" record: damage its count.
    const std::string record = "2 1 2 3 ";
    // "2 1 2 3 " is the count followed by the first particle's position. Replacing the single "2"
    // with "99999999" or "3" announces more particles than the file holds.
    const std::size_t at = text.find(record);
    ASSERT_NE(at, std::string::npos);
    for (const std::string& count : {std::string("99999999"), std::string("3")}) {
        std::string damaged = text;
        damaged.replace(at, 1, count);
        std::istringstream in(damaged);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SceneFile::load(in, root)) << count;
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Error: "), std::string::npos) << count;
        // A failed load keeps the same node object and its two particles.
        EXPECT_EQ(node(":SmokeParticles0"), particles) << count;
        EXPECT_EQ(list().size(), 2u) << count;
    }
    // The cut keeps only 20 characters from the count on, so the file ends inside the first
    // particle.
    std::istringstream cut(text.substr(0, at + 20));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SceneFile::load(cut, root));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(list().size(), 2u);
}

TEST_F(ParticleListFile, ANegativeCountLoadsTheRestOfTheFileWithoutParticles) {
    list() = {particle(Pnt3d(1, 2, 3), 0.1, 0.001, 0.5), particle(Pnt3d(-1, 0, 4), 0.2, 0.001, 1.5)};
    // ttl and ef are moved off their defaults so the checks after loading show that the rest of
    // the file was still read.
    particles->setDouble("ttl", 3.25);
    clock->setInt("ef", 77);
    std::ostringstream saved;
    SceneFile::write(saved, root);
    std::string text = saved.str();
    // The particle node's own list is the last one written: it announces -2 particles and
    // holds none.
    std::ostringstream listText;
    particles->plug("sp")->writeValue(listText);
    const std::size_t at = text.rfind(listText.str());
    ASSERT_NE(at, std::string::npos);
    text.replace(at, listText.str().size(), "-2 ");

    list().clear();
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << errors;
    EXPECT_EQ(errors.find("Error: "), std::string::npos) << errors;
    // A load with a negative count succeeds with exactly one line on stderr, a warning, and no
    // error.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind("Warning: ", 0), 0u) << errors;
    particles = dynamic_cast<NSmokeParticles*>(node(":SmokeParticles0"));
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(particles->getDouble("ttl"), 3.25);
    EXPECT_EQ(node(":Clock0")->getInt("ef"), 77);
    // After the load the vortex set again shares the particle node's list data.
    EXPECT_EQ(node(":VortexSet0")->data("sp"), particles->data("sp"));
}

// Smoke of two emitters of two looks, carried by a ring, deformed and split, saved halfway.
class SavedSmoke : public SmokeSceneTest {
protected:
    // Two emitters, at x −0.4 and x 0.4, fire at frequency 12 in red and blue, and a ring carries
    // their smoke. Split is on, and ttl 1 and ttd 1.5 are set, so runs include both splitting and
    // fading.
    void SetUp() override {
        SmokeSceneTest::SetUp();
        for (int k = 0; k < 2; ++k) {
            DagNode* emitter = run("new -type SmokeGenerator -path :");
            ASSERT_NE(emitter, nullptr) << lastErrors;
            emitter->parent()->setDouble("tx", k == 0 ? -0.4 : 0.4);
            emitter->setDouble("freq", 12.0);
            emitter->setRgb3d("color", k == 0 ? Rgb3d(0.9, 0.2, 0.2) : Rgb3d(0.2, 0.2, 0.9));
            emitters.push_back(emitter);
        }
        ring(Pnt3d(0, 0, -0.3), 0.6, Vec3d(0, 0, 1));
        particles->setBool("split", true);
        particles->setDouble("ttl", 1.0);
        particles->setDouble("ttd", 1.5);
    }

    // Splats drawn with some opacity, as the particle node would fill them now.
    std::size_t visibleSplats() {
        // The settings take the node's current durations and an eye at z 10. The looks are keyed
        // by each emitter's index, the value a particle's generatorKey names.
        SplatBuilder::Settings settings;
        settings.eye = Pnt3d(0, 0, 10);
        settings.ttb = particles->getDouble("ttb");
        settings.ttl = particles->getDouble("ttl");
        settings.ttd = particles->getDouble("ttd");
        LookTable looks;
        for (DagNode* emitter : emitters) looks.set(emitter->index(), SmokeLook::of(emitter));
        SplatBatch batch;
        testing::internal::CaptureStdout();
        batch.fill(list(), settings, looks);
        testing::internal::GetCapturedStdout();
        std::size_t visible = 0;
        // Each splat has four corners with four colour values each, and only the first corner's
        // alpha (offset 3) decides visibility.
        for (std::size_t corner = 0; corner < batch.corners(); corner += 4)
            if (batch.colours()[4 * corner + 3] > 0.0) ++visible;
        return visible;
    }

    // The nodes of the scene a load has just made.
    void findLoadedNodes() {
        particles = dynamic_cast<NSmokeParticles*>(node(":SmokeParticles0"));
        clock = node(":Clock0");
        // Each emitter sits under its own Transform, which "new" placed above it, so after a load
        // they are found under Transform1 and Transform2.
        emitters = {node(":Transform1:SmokeGenerator0"), node(":Transform2:SmokeGenerator1")};
        ASSERT_TRUE(particles && clock && emitters[0] && emitters[1]);
    }

    void playOn(int from, int to) {
        // Reseeding with 99 at every call gives the straight run and the reloaded run the same
        // random draws from frame saved + 1 on.
        Random::srand(99);
        for (int f = from; f <= to; ++f) stepTo(f);
    }

    std::vector<DagNode*> emitters;
};

TEST_F(SavedSmoke, ASavedSceneKeepsItsSmokeVisibleAndAliveAsWithoutTheSave) {
    const int saved = 18, last = 42;
    // Shaded, so that the particles record the speeds their tint shows.
    particles->setBool("shaded", true);
    // By frame 18 there are more than 60 particles, and every one of them is drawn visibly.
    for (int f = 1; f <= saved; ++f) stepTo(f);
    ASSERT_GT(list().size(), 60u);
    const SmokeParticleList atSave = list();
    const std::size_t visible = visibleSplats();
    EXPECT_EQ(visible, list().size());
    std::ostringstream file;
    SceneFile::write(file, root);

    // The run without the save.
    playOn(saved + 1, last);
    const SmokeParticleList straight = list();
    ASSERT_GT(straight.size(), atSave.size());
    // Some of it split.
    ASSERT_LT(std::min_element(straight.begin(), straight.end(), [](const SmokeParticle& a, const SmokeParticle& b) {
                  return a.mass < b.mass;
              })->mass, SmokeEmission::DefaultMass);

    std::istringstream in(file.str());
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << errors;
    EXPECT_EQ(errors, "");
    findLoadedNodes();

    // What was seen before the save is seen after the load: the same particles, each as heavy
    // as it was, at the speed its tint shows, and in the look of the emitter that made it.
    ASSERT_EQ(list().size(), atSave.size());
    EXPECT_EQ(visibleSplats(), visible);
    double topSpeed = 0.0;
    for (const SmokeParticle& p : atSave) topSpeed = std::max(topSpeed, p.velocity.length());
    ASSERT_GT(topSpeed, 0.1);
    std::size_t ofSecond = 0;
    for (std::size_t i = 0; i < list().size(); ++i) {
        EXPECT_NEAR(list()[i].mass, atSave[i].mass, 1e-6 * atSave[i].mass) << i;
        // Velocities are compared relative to the fastest particle at the save, which must exceed
        // 0.1 for the tolerance to mean anything.
        EXPECT_LE((list()[i].velocity - atSave[i].velocity).length(), 1e-5 * topSpeed) << i;
        EXPECT_EQ(list()[i].generatorKey, atSave[i].generatorKey) << i;
        if (list()[i].generatorKey == 1) ++ofSecond;
    }
    // Both emitters' keys must appear, so a key reset to 0 on load would fail here.
    EXPECT_GT(ofSecond, 0u);
    EXPECT_LT(ofSecond, list().size());

    // And it lives on as it would have: born, moved, split and faded alike, up to the six
    // digits the file keeps of each position, shape and age.
    playOn(saved + 1, last);
    ASSERT_EQ(list().size(), straight.size());
    for (std::size_t i = 0; i < list().size(); ++i) {
        // Positions agree only to 1e-3, because the file keeps six digits and the error grows over
        // 24 more frames.
        EXPECT_LT((list()[i].position - straight[i].position).length(), 1e-3) << i;
        EXPECT_NEAR(list()[i].mass, straight[i].mass, 1e-6 * straight[i].mass) << i;
        EXPECT_EQ(list()[i].generatorKey, straight[i].generatorKey) << i;
        EXPECT_NEAR(list()[i].age, straight[i].age, 1e-5) << i;
    }
}

TEST_F(SavedSmoke, TheFileKeepsTheListsOwnFormAndAFileFromBeforeLoadsWithTheDensityOfNewSmoke) {
    // The second particle has half the volume of the first, as after a split.
    SmokeParticle half = particle(Pnt3d(-1, 0, 4), 0.1, 0.0005, 0.75);
    half.shape(2, 2) = 0.0025;
    list() = {particle(Pnt3d(1, 2, 3), 0.1, 0.002, 0.5), half};
    list()[0].generatorKey = 1;
    std::ostringstream saved;
    SceneFile::write(saved, root);
    std::string text = saved.str();

    // The particle node's record holds its list in the list's own text form, and what the form
    // does not keep in records of their own after it.
    const std::size_t record = text.find(" SmokeParticles0 ");
    ASSERT_NE(record, std::string::npos);
    std::ostringstream listText;
    particles->plug("sp")->writeValue(listText);
    EXPECT_EQ(listText.str(), "2 1 2 3 0.01 0 0 0 0.01 0 0 0 0.01  0.5 -1 0 4 0.01 0 0 0 0.01 0 0 0 0.0025  0.75 ");
    // The list text must appear verbatim inside the node's sp record.
    const std::size_t value = text.find(" sp sp ", record);
    ASSERT_NE(value, std::string::npos);
    EXPECT_EQ(text.compare(text.find(' ', value + 11) + 1, listText.str().size(), listText.str()), 0);
    // The extra records (spMass, spKey and spVelocity) lie between the first DoubleArray record
    // after sp and the end of the node's block.
    const std::size_t extra = text.find(",\nDoubleArray ", value);
    const std::size_t end = text.find("\n}\n", value);
    ASSERT_LT(extra, end);
    EXPECT_NE(text.substr(extra, end - extra).find(" spMass spMass "), std::string::npos);
    EXPECT_NE(text.substr(extra, end - extra).find(" spKey spKey "), std::string::npos);
    EXPECT_NE(text.substr(extra, end - extra).find(" spVelocity spVelocity "), std::string::npos);

    // Without those records, as written before masses were kept: the particles get the density
    // of new smoke and the first emitter's look, and stay visible.
    text.erase(extra, end - extra);
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << errors;
    EXPECT_EQ(errors.find("Error: "), std::string::npos) << errors;
    findLoadedNodes();
    ASSERT_EQ(list().size(), 2u);
    // With no masses in the file, mass follows volume: the first particle gets DefaultMass and the
    // half-volume one half of it. Their written masses, 0.002 and 0.0005, are ignored.
    EXPECT_NEAR(list()[0].mass, SmokeEmission::DefaultMass, 1e-15);
    EXPECT_NEAR(list()[1].mass, SmokeEmission::DefaultMass / 2.0, 1e-15);
    EXPECT_EQ(list()[0].generatorKey, 0);
    EXPECT_EQ(visibleSplats(), 2u);
    // Written again, the file keeps them.
    std::ostringstream again;
    // Saving again writes mass records for the particles that were loaded without them.
    SceneFile::write(again, root);
    EXPECT_NE(again.str().find(" spMass spMass "), std::string::npos);
}

// The scene file at path with the first of its recorded velocities left out, the count of the
// list one less: a list that no longer matches the particles.
void dropFirstVelocity(const std::string& path) {
    // The whole file is read, then the spVelocity record is parsed as two tokens, a count and the
    // first x y z triple.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string name = " spVelocity spVelocity ";
    const std::size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos);
    std::istringstream rest(text.substr(at + name.size()));
    std::string flags, index;
    int count = 0;
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(rest >> flags >> index >> count >> x >> y >> z);
    // tellg gives the offset just past the first triple, so the rewrite keeps everything after it
    // and writes the count one lower.
    const std::string after = text.substr(at + name.size() + std::size_t(rest.tellg()));
    std::ofstream(path) << text.substr(0, at + name.size()) << flags << ' ' << index << ' ' << count - 1 << after;
}

// A file's recorded velocities are the particles' speeds only where each is one: a velocity of
// 1e308 in each component (a length past any number), one that is not a number, or a list that
// does not match the particles has them all worked out again from the field, and one warning
// says so. Velocities of finite length, one for each particle, load as saved, without a word.
TEST_F(SavedSmoke, RecordedVelocitiesLoadOnlyWhenEveryOneHasAFiniteLength) {
    // Six frames produce more than three particles, enough for the second particle's odd velocity
    // and the checks on particle 0.
    for (int f = 1; f <= 6; ++f) stepTo(f);
    ASSERT_GT(list().size(), 3u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vec3d usual(0.25, 0.5, -0.75);
    const struct {
        const char* name;
        Vec3d odd;
        bool oneLess;
        bool kept;
    } cases[] = {{"finite", Vec3d(-3.0, 0.5, 2.0), false, true},
                 {"too long", Vec3d(1e308, 1e308, 1e308), false, false},
                 {"not a number", Vec3d(0.0, nan, 0.0), false, false},
                 {"one fewer than the particles", usual, true, false}};
    const std::string file = scratch::path("recorded-velocities.crv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every particle gets the same usual velocity except the second. Whether particle 0 still
        // holds usual after loading shows if the saved velocities were kept.
        for (SmokeParticle& p : list()) p.velocity = usual;
        list()[1].velocity = c.odd;
        run("save -file " + file);
        ASSERT_EQ(lastErrors, "");
        if (c.oneLess) dropFirstVelocity(file);
        run("load -file " + file);
        findLoadedNodes();
        ASSERT_GT(list().size(), 3u);
        // A kept list loads silently. Any rejection prints exactly one warning naming the node and
        // its velocities.
        EXPECT_EQ(std::count(lastErrors.begin(), lastErrors.end(), '\n'), c.kept ? 0 : 1) << lastErrors;
        if (!c.kept) {
            EXPECT_EQ(lastErrors.rfind("Warning: :SmokeParticles0 holds ", 0), 0u) << lastErrors;
            EXPECT_NE(lastErrors.find(" velocities"), std::string::npos) << lastErrors;
        }
        for (const SmokeParticle& p : list()) EXPECT_TRUE(std::isfinite(p.velocity.length()));
        // When the saved velocities are rejected, all of them are worked out again from the field,
        // so particle 0 no longer equals usual.
        EXPECT_EQ(list()[0].velocity == usual, c.kept);
        if (c.kept) {
            EXPECT_EQ(list()[1].velocity, c.odd);
        }
    }
    // The scratch file is removed after the last case.
    std::remove(file.c_str());
}

}  // namespace
