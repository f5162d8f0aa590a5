#include "CommandFixture.h"

#include "commands/CmdLoad.h"
#include "support/FileFaults.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/TPlug.h"

#include <clocale>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using filefaults::readFile;
using filefaults::writeFile;

std::string linkOf(const Plug* plug) {
    const Plug* input = plug->input();
    if (input == nullptr) return "-";
    std::string name = input->name().c_str();
    if (input->parent() != nullptr) name = std::string(input->parent()->name().c_str()) + "." + name;
    return std::string(input->node()->path().c_str()) + "." + name;
}

void describePlug(Plug* plug, std::ostream& out) {
    const std::uint32_t kept = plug->flags() & (Plug::Editable | Plug::Stored);
    out << "  " << plug->name() << " " << plug->typeName() << " " << kept << " <- " << linkOf(plug);
    // A driven plug shows its source's value, which the file need not hold.
    if (plug->isStored() && plug->input() == nullptr) {
        out << " = ";
        plug->writeValue(out);
    }
    out << "\n";
    if (auto* compound = dynamic_cast<TPlug*>(plug)) {
        for (const auto& element : compound->elements()) {
            if (element.second != nullptr && element.second->input() != nullptr) {
                out << "   [" << element.first << "] <- " << linkOf(element.second) << "\n";
            }
        }
    }
}

// What a scene file must carry over: the tree with names, types and instance numbers, and for
// every plug its type, kept flags, input and stored value (addresses and counters differ).
void describe(DagNode* node, std::ostream& out) {
    out << node->path() << " " << node->typeName() << " " << node->name() << " " << node->index() << "\n";
    for (Plug* plug : node->dataBlock()->plugs()) describePlug(plug, out);
    for (DagNode* child : node->children()) describe(child, out);
}

class SaveLoadTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        char pattern[] = "/tmp/crv-saveload-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        const int removed = std::system(("rm -rf " + dir).c_str());
        (void)removed;
        CommandFixture::TearDown();
    }

    static std::string structure() {
        std::ostringstream out;
        describe(DagNode::root(), out);
        return out.str();
    }

    // A scene with a hierarchy, values, a keyed attribute, connections and a selection.
    static void buildScene() {
        run("new -type Transform");
        run("new -type Thing -path :Transform0");
        run("new -type Thing");
        run("set -path :Transform0.tx -value 0.123456789");
        run("set -path :Thing1.n -value -42");
        run("set -path :Thing1.pos.z -value 1e-7");
        run("connect -src :Thing1.w -dst :Transform0:Thing0.w");
        run("set -path :Clock0.f -value 5");
        run("setkey -path :Transform0.ty");
        run("select -path :Thing1");
        run("select -level 1 -path :Thing1.pos");
    }

    std::string file(const char* name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(SaveLoadTest, SaveLoadSaveRoundTrip) {
    testing::internal::CaptureStdout();
    buildScene();
    testing::internal::GetCapturedStdout();
    const std::string saved = structure();
    const std::string a = file("a.crv");
    EXPECT_EQ(errorsOf("save -file " + a), "");
    EXPECT_EQ(readFile(a).rfind("4.17a\nScene ", 0), 0u);
    EXPECT_EQ(ui.calls, std::vector<std::string>{"title: " + a});

    run("newscene");
    DagNode* root = DagNode::root();
    EXPECT_EQ(errorsOf("load -file " + a), "");
    EXPECT_EQ(DagNode::root(), root);
    EXPECT_EQ(structure(), saved);
    // The new scene's title names no file; the load names the file read.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"title: " + a, "title", "title: " + a, "clock"}));
    // The loaded values are live: the keyed attribute follows its curve, links share values.
    EXPECT_DOUBLE_EQ(node(":Transform0")->getDouble("tx"), 0.123457);
    run("set -path :Thing1.w -value 8");
    EXPECT_DOUBLE_EQ(node(":Transform0:Thing0")->getDouble("w"), 8.0);
    run("set -path :Thing1.w -value 0.5");
    EXPECT_EQ(node(":Thing1")->getInt("sel"), 1);
    EXPECT_FALSE(node(":Thing1")->plug("pos")->isSelected());  // plug selection is not kept

    const std::string b = file("b.crv");
    run("save -file " + b);
    run("load -file " + b);
    EXPECT_EQ(structure(), saved);
    // Counters were raised past the loaded names.
    EXPECT_TRUE(run("new -type Thing")->name() == "Thing2");
    EXPECT_TRUE(run("new -type Curve")->name() == "Curve1");
}

// Nodes nest at most 511 levels below the root, whichever way they are nested, and the reader
// takes that depth: every scene the editor builds saves and loads.
TEST_F(SaveLoadTest, TheDeepestNestingSavesAndLoadsAndNoLineNestsDeeper) {
    // "new" nests a Transform, which brings no level but its own, down to level 510, "parent"
    // one level more; the deepest transform moves by 2 along x.
    std::vector<std::string> at{":"};
    for (int level = 1; level <= 510; ++level) {
        DagNode* t = run("new -type Transform -path " + at.back());
        ASSERT_NE(t, nullptr) << level;
        at.push_back(t->path().c_str());
    }
    DagNode* t = run("new -type Transform");
    EXPECT_EQ(errorsOf("parent -child " + std::string(t->path().c_str()) + " -parent " + at.back()), "");
    at.push_back(t->path().c_str());
    ASSERT_EQ(node(at[511].c_str())->depth(), 511);
    run("set -path " + at[511] + ".tx -value 2");
    run("new -type Transform");                    // :Transform511, at the root
    run("new -type Transform -path :Transform511");  // below it, :Transform511:Transform512
    const std::string deeper = " would nest nodes more than 511 levels below the root.\n";
    expectRefused({
        {"parent -child :Transform511:Transform512 -parent " + at[511],
         "Error: putting :Transform511:Transform512 under " + at[511] + deeper},
        {"parent -child :Transform511 -parent " + at[510], "Error: putting :Transform511 under " + at[510] + deeper},
        {"new -type Transform -path " + at[511], "Error: a new node under " + at[511] + deeper},
        {"deformer -shape " + at[511], "Error: a deformer above " + at[511] + deeper},
        {"setkey -path " + at[511] + ".tx", "Error: a new curve under " + at[511] + deeper},
    });
    // One level up, a curve fits.
    EXPECT_EQ(errorsOf("setkey -path " + at[510] + ".tx"), "");
    ASSERT_EQ(node(at[510].c_str())->children().size(), 2u);
    run("delete -path " + std::string(node(at[510].c_str())->children().back()->path().c_str()));

    const std::string file = dir + "/deep.crv";
    const std::string saved = structure();
    EXPECT_EQ(errorsOf("save -file " + file), "");
    EXPECT_EQ(errorsOf("load -file " + file), "");
    EXPECT_EQ(structure(), saved);
    DagNode* deepest = node(at[511].c_str());
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->depth(), 511);
    EXPECT_EQ(deepest->getMat4d("matChild")[12], 2.0);

    // A file one level deeper than the editor builds is refused, and the scene stays.
    std::string text = readFile(file);
    const std::size_t record = text.rfind('\n', text.find(" Transform510 ")) + 1;
    const std::size_t leafEnd = text.find("{\n}\n", record);
    const std::string child = text.substr(record, leafEnd + 4 - record);
    text.replace(leafEnd, 4, "{\n" + child + "}\n");
    writeFile(file, text);
    EXPECT_NE(errorsOf("load -file " + file).find("Error: scene file nests its nodes too deeply."), std::string::npos);
    EXPECT_EQ(structure(), saved);
}

TEST_F(SaveLoadTest, LoadingTwiceGivesTheSameScene) {
    testing::internal::CaptureStdout();
    buildScene();
    testing::internal::GetCapturedStdout();
    const std::string a = file("a.crv");
    run("save -file " + a);
    run("load -file " + a);
    const std::string once = structure();
    run("load -file " + a);
    EXPECT_EQ(structure(), once);
}

TEST_F(SaveLoadTest, ScenesAreWrittenAndReadTheSameInEveryLocale) {
    run("set -path :Clock0.dt -value 0.25");
    const std::string saved = structure();
    const char* locale = useDecimalCommaLocale();
    const std::string a = file("a.crv");
    run("save -file " + a);
    run("newscene");
    EXPECT_EQ(errorsOf("load -file " + a), "");
    const std::string loaded = structure();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(readFile(a).find(" 0.25 "), std::string::npos);
    EXPECT_EQ(loaded, saved);
    if (locale == nullptr) GTEST_SKIP() << "no decimal-comma locale available";
}

// The longest name a file may have leaves the save no less room than any other.
TEST_F(SaveLoadTest, ASceneSavesAndLoadsUnderTheLongestName) {
    run("new -type Thing");
    const std::string saved = structure();
    const std::string longest = dir + "/" + filefaults::longestName(".crv");
    EXPECT_EQ(errorsOf("save -file " + longest), "");
    EXPECT_EQ(ui.calls, std::vector<std::string>{"title: " + longest});
    run("newscene");
    EXPECT_EQ(errorsOf("load -file " + longest), "");
    EXPECT_EQ(structure(), saved);
}

// A folder so deep that a path in it has room for a short name only still takes a scene; a path
// as long as the system takes none is refused before anything is written.
TEST_F(SaveLoadTest, ASceneSavesAndLoadsInTheDeepestFolderAndALongerPathIsRefused) {
    run("new -type Thing");
    const std::string saved = structure();
    const std::string deep = filefaults::folderOfLength(file("deep"), PATH_MAX - 16) + "/a.crv";
    ASSERT_EQ(deep.size(), std::size_t(PATH_MAX - 10));
    EXPECT_EQ(errorsOf("save -file " + deep), "");
    EXPECT_EQ(ui.calls, std::vector<std::string>{"title: " + deep});
    run("newscene");
    EXPECT_EQ(errorsOf("load -file " + deep), "");
    EXPECT_EQ(structure(), saved);

    ui.calls.clear();
    const std::string folder = filefaults::folderOfLength(file("deeper"), PATH_MAX - 6);
    const std::string tooLong = folder + "/a.crv";
    ASSERT_EQ(tooLong.size(), std::size_t(PATH_MAX));
    EXPECT_EQ(errorsOf("save -file " + tooLong), "Error: cannot write " + tooLong + ": File name too long\n");
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(std::system(("test $(ls -A " + folder + " | wc -l) -eq 0").c_str()), 0);  // nothing left
}

TEST_F(SaveLoadTest, AFileNameEndsAtTheFirstBlank) {
    run("save -file " + file("with blank.crv"));
    EXPECT_EQ(access(file("with").c_str(), F_OK), 0);
    EXPECT_NE(access(file("with blank.crv").c_str(), F_OK), 0);
}

class FailedLoadTest : public SaveLoadTest {
protected:
    // Loads path and checks that it failed with an error line and changed nothing at all.
    void expectRefused(const std::string& path, const std::string& expectedError = "") {
        const std::string before = sceneText();
        const std::map<int, int> counters = DagNode::counterRegistry();
        const std::string errors = errorsOf("load -file " + path);
        if (expectedError.empty()) {
            EXPECT_EQ(errors.rfind("Error: ", 0), 0u) << errors;
        } else {
            EXPECT_EQ(errors, expectedError);
        }
        EXPECT_EQ(sceneText(), before);
        EXPECT_TRUE(ui.calls.empty());
        // The type counters were not raised by the part that was read.
        EXPECT_EQ(DagNode::counterRegistry(), counters);
    }

    std::string goodFile() {
        run("new -type Thing");
        const std::string path = file("good.crv");
        run("save -file " + path);
        ui.calls.clear();
        return readFile(path);
    }
};

TEST_F(FailedLoadTest, MissingFileOrWrongVersion) {
    const std::string good = goodFile();
    expectRefused(file("missing.crv"), "Error: cannot read version  format.\n");
    writeFile(file("v.crv"), "4.17b" + good.substr(5));
    expectRefused(file("v.crv"), "Error: cannot read version 4.17b format.\n");
    writeFile(file("empty.crv"), "");
    expectRefused(file("empty.crv"), "Error: cannot read version  format.\n");
    writeFile(file("short.crv"), "4.17" + good.substr(5));
    expectRefused(file("short.crv"), "Error: cannot read version 4.17 format.\n");
    // Blanks, line feeds and tabs before the version are passed over.
    writeFile(file("blanks.crv"), " \n\t" + good);
    EXPECT_EQ(errorsOf("load -file " + file("blanks.crv")), "");
    EXPECT_NE(node(":Thing0"), nullptr);
}

// What is not a regular file is refused without being read or waited on (a FIFO without a
// writer would block an open that waits, a device would feed the reader without end), and so is
// a file larger than any scene.
TEST_F(FailedLoadTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    goodFile();
    const std::string fifo = file("fifo.crv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = file("huge.crv");
    writeFile(huge, "4.17a\n");
    ASSERT_EQ(truncate(huge.c_str(), off_t(CmdLoad::maximumFileSize) + 1), 0);  // sparse
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir, "Error: " + dir + " is not a regular file.\n"},
        {fifo, "Error: " + fifo + " is not a regular file.\n"},
        {"/dev/zero", "Error: /dev/zero is not a regular file.\n"},
        {huge, "Error: " + huge + " is larger than 1024 MB, more than any scene file holds.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        expectRefused(c.path, c.error);
    }
}

TEST_F(FailedLoadTest, DamagedFilesAnywhere) {
    const std::string good = goodFile();
    // Cut off at many places: every prefix that ends inside the tree must be refused.
    for (std::size_t cut = 6; cut + 10 < good.size(); cut += good.size() / 23) {
        SCOPED_TRACE(cut);
        writeFile(file("cut.crv"), good.substr(0, cut));
        expectRefused(file("cut.crv"));
    }
    std::string unknownType = good;
    unknownType.replace(unknownType.find("Thing "), 5, "Thong");
    writeFile(file("type.crv"), unknownType);
    expectRefused(file("type.crv"));

    std::string badNumber = good;
    badNumber.replace(badNumber.find("Thing "), 6, "Thing x");
    writeFile(file("number.crv"), badNumber);
    expectRefused(file("number.crv"));
}

// A file may carry the last instance number there is: the next "new" of that type has no
// number left to give and is refused, rather than overflowing the type's counter.
TEST_F(SaveLoadTest, AFileThatUsesUpTheInstanceNumbersOfATypeRefusesTheNextNew) {
    run("new -type Thing");
    const std::string path = file("last.crv");
    run("save -file " + path);
    std::string text = readFile(path);
    const std::size_t name = text.find(" Thing0 0\n");
    ASSERT_NE(name, std::string::npos) << text;
    text.replace(name, 10, " Thing0 2147483647\n");
    writeFile(path, text);
    ASSERT_EQ(errorsOf("load -file " + path), "");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(errorsOf("new -type Thing"), "Error: no instance number left for type Thing\n");
        EXPECT_EQ(node(":Thing1"), nullptr);
    }
    EXPECT_EQ(node(":Thing0")->index(), 2147483647);
    EXPECT_TRUE(run("new -type Curve")->name() == "Curve0");  // other types are not affected
}

TEST_F(SaveLoadTest, UnopenableTargetIsReportedAndTheTitleKept) {
    const std::string errors = errorsOf("save -file " + file("no/such/dir.crv"));
    EXPECT_EQ(errors.rfind("Error: cannot write " + file("no/such/dir.crv"), 0), 0u) << errors;
    EXPECT_TRUE(ui.calls.empty());
    // A directory cannot be replaced by a file either; nothing is left behind.
    const std::string onDir = errorsOf("save -file " + dir);
    EXPECT_EQ(onDir.rfind("Error: cannot write ", 0), 0u) << onDir;
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(SaveLoadTest, FailedWriteKeepsTheOldFile) {
    for (int i = 0; i < 20; ++i) run("new -type Thing");
    const std::string target = file("kept.crv");
    writeFile(target, "the user's old scene\n");

    // Make every write beyond 1 KiB fail (as a full disk would); the scene text is longer.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Captured: the error stream may be a file already beyond the limit.
    const std::string errors = errorsOf("save -file " + target);
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(errors, "Error: cannot write " + target + ": File too large\n");
    EXPECT_EQ(readFile(target), "the user's old scene\n");
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(std::system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str()), 0);  // no leftovers
}

TEST_F(SaveLoadTest, SavingThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    const std::string real = file("real.crv");
    const std::string link = file("link.crv");
    writeFile(real, "old\n");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    run("save -file " + link);
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    ASSERT_GT(length, 0) << "the link was replaced by a file";
    EXPECT_EQ(std::string(target, static_cast<std::size_t>(length)), real);
    EXPECT_EQ(readFile(real).rfind("4.17a\n", 0), 0u);
}

// A FIFO, or a link to one, in the place of the scene file stays what it is: the save is
// refused (neither waiting for a reader nor replacing it) and the title is kept.
TEST_F(SaveLoadTest, SavingOverWhatIsNotARegularFileIsRefused) {
    run("new -type Thing");
    const std::string fifo = file("fifo.crv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = file("link.crv");
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const filefaults::Watchdog watchdog(60, "saving over a FIFO");
    for (const std::string& target : {fifo, link}) {
        EXPECT_EQ(errorsOf("save -file " + target), "Error: cannot write " + target + ": not a regular file\n");
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(target == fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true) << target;
    }
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(std::system(("test $(ls -A " + dir + " | wc -l) -eq 2").c_str()), 0);  // no leftovers
}

// A file size limit fails the save like a full disk: an error line, the old file kept, and the
// editor still running (it ignores SIGXFSZ from start-up, as this program does).
TEST_F(SaveLoadTest, ASizeLimitFailsTheSaveWithoutEndingTheProgram) {
    for (int i = 0; i < 20; ++i) run("new -type Thing");
    const std::string target = file("kept.crv");
    writeFile(target, "the user's old scene\n");
    const filefaults::ChildOutcome outcome = filefaults::runInChild([&]() -> std::string {
        if (!filefaults::limitFileSize(1024)) return "the limit cannot be set";
        run("save -file " + target);
        return "";
    });
    EXPECT_EQ(outcome.signal, 0) << "the editor was ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.output, "Error: cannot write " + target + ": File too large\n");
    EXPECT_EQ(readFile(target), "the user's old scene\n");
    EXPECT_EQ(std::system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str()), 0);  // no leftovers
}

}  // namespace
