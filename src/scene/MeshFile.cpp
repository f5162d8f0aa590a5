/*
 * Parses the two mesh text formats into a MeshData. readMeshFile loads the whole file into memory
 * and hands a seekable stream to readMesh, which reads the first line and passes the rest to
 * readObsMesh or readVrmlMesh. Both readers fill a copy of the mesh through one MeshText, which
 * splits the text into words and numbers and reports the first failure. The copy is moved into
 * place only after everything has been read, so a failed read leaves the given mesh untouched.
 * Counts are checked against the bytes left in the stream before anything is reserved.
 */
#include "scene/MeshFile.h"

#include "commands/MemoryInput.h"
#include "commands/RegularFileReader.h"
#include "scene/MeshData.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// A word of exactly 255 characters is accepted; a 256th character still belonging to the word
// fails the read.
constexpr int MaxTokenLength = 255;
// Room for a first line of 255 characters plus the terminating NUL.
constexpr std::size_t LineBufferSize = 256;

bool isBlank(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
// Each of these is a token by itself, so "[1," splits into "[", "1" and ",".
bool isPunctuation(int c) { return c == '[' || c == ']' || c == '{' || c == '}' || c == ','; }

// The words of a mesh text and the one place that reports what is wrong with it. After the
// first failure every read fails, so a reader can check once at the end of a block.
class MeshText {
public:
    MeshText(std::istream& in, const String& source) : in_(in), source_(source) {}

    bool failed() const { return failed_; }

    // Only the first failure is printed; the failbit makes the caller's stream report it.
    bool fail(const std::string& message) {
        if (!failed_) std::cerr << "Error: " << source_ << ": " << message << std::endl;
        failed_ = true;
        in_.setstate(std::ios::failbit);
        return false;
    }

    // The next token, empty at the end of the text.
    const std::string& token() {
        token_.clear();
        // An eofbit left by the previous word also ends here, so the end of the text keeps
        // returning an empty token.
        if (failed_ || !in_.good()) return token_;
        std::streambuf* buf = in_.rdbuf();
        // Works on the stream buffer directly: sgetc peeks and snextc advances and peeks, so the
        // character that ends a word stays unread for the next call.
        int c = buf->sgetc();
        while (c != EOF && isBlank(c)) c = buf->snextc();
        if (c != EOF && isPunctuation(c)) {
            token_.push_back(char(c));
            buf->sbumpc();
            return token_;
        }
        // A NUL ends the word without being consumed; the next call sees it again and returns an
        // empty token, so the text reads as ending there.
        while (c != EOF && c != '\0' && !isBlank(c) && !isPunctuation(c)) {
            if (int(token_.size()) == MaxTokenLength) {
                fail("a word longer than 255 characters.");
                token_.clear();
                return token_;
            }
            token_.push_back(char(c));
            c = buf->snextc();
        }
        // Marks the end so that the following call returns empty without touching the buffer.
        if (c == EOF) in_.setstate(std::ios::eofbit);
        return token_;
    }

    // A word that only has to be there.
    bool label(const char* what) {
        if (token().empty()) return fail(std::string("ends early, before ") + what + ".");
        return true;
    }
    bool labels(int n, const char* what) {
        for (int i = 0; i < n; ++i)
            if (!label(what)) return false;
        return true;
    }

    bool finite(double& value, const char* what) {
        const std::string& word = token();
        if (word.empty()) return fail(std::string("ends early, inside ") + what + ".");
        const char* first = word.c_str();
        const char* last = first + word.size();
        // std::from_chars takes no leading '+', so one is skipped; "+-1" keeps it and fails, as
        // does a lone "+".
        if (*first == '+' && word.size() > 1 && first[1] != '-') ++first;
        const std::from_chars_result r = std::from_chars(first, last, value);
        // Rejects trailing characters ("1.5x" stops before 'x'), values out of range, and "inf" or
        // "nan", which from_chars accepts.
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value))
            return fail("\"" + word + "\" in " + what + " is not a finite number.");
        return true;
    }

    bool integer(long long& value, const char* what) {
        const std::string& word = token();
        if (word.empty()) return fail(std::string("ends early, inside ") + what + ".");
        const char* first = word.c_str();
        const char* last = first + word.size();
        if (*first == '+' && word.size() > 1 && first[1] != '-') ++first;
        const std::from_chars_result r = std::from_chars(first, last, value);
        // A decimal such as "3.0" stops at '.' and fails here, as does a value beyond long long.
        if (r.ec != std::errc() || r.ptr != last)
            return fail("\"" + word + "\" in " + what + " is not an integer.");
        return true;
    }

    // A vertex index below limit.
    bool index(unsigned& value, std::size_t limit, const char* what) {
        long long number = 0;
        if (!integer(number, what)) return false;
        // With limit 0 every index fails, and the message then reads "0 .. -1".
        if (number < 0 || static_cast<unsigned long long>(number) >= limit)
            return fail("index " + std::to_string(number) + " in " + what + " is outside 0 .. " +
                        std::to_string(static_cast<long long>(limit) - 1) + ".");
        value = unsigned(number);
        return true;
    }

    // A count of items of at least minChars characters each: never more than the rest of the
    // text can hold, so a damaged count cannot make us allocate.
    bool count(std::size_t& value, std::size_t minChars, const char* what) {
        long long number = 0;
        if (!integer(number, what)) return false;
        if (number < 0) return fail("negative " + std::string(what) + " " + std::to_string(number) + ".");
        const long long left = remaining();
        // Each item needs minChars characters including a separator, and the last may lack its
        // separator, hence the + 1. Example: 11 characters left and minChars 6 allow (11 + 1) / 6
        // = 2 vertices, exactly "0 0 0 0 0 0". A stream that cannot tell its size (-1) is bounded
        // only by INT_MAX.
        const long long most = left < 0 ? INT_MAX : std::min<long long>(INT_MAX, (left + 1) / minChars);
        if (number > most)
            return fail(std::string(what) + " " + std::to_string(number) + " is larger than the file can hold.");
        value = std::size_t(number);
        return true;
    }

    bool rewind() {
        // Clears only eofbit, so a stream that has already failed stays failed.
        in_.clear(in_.rdstate() & ~std::ios::eofbit);
        if (!in_.seekg(0)) return fail("cannot go back to the start of the text.");
        return true;
    }

    // Skips words up to and including the keyword.
    bool find(const char* keyword) {
        // Every search starts at the beginning of the text, so blocks may come in any order; the
        // keyword matches the first whole word equal to it, wherever that is.
        if (!rewind()) return false;
        for (;;) {
            const std::string& word = token();
            if (failed_) return false;
            if (word.empty()) return fail(std::string("no \"") + keyword + "\" block.");
            if (word == keyword) return true;
        }
    }

private:
    long long remaining() {
        std::streambuf* buf = in_.rdbuf();
        // At the end nothing is left, and a limit of 0 makes every positive count fail.
        if (buf == nullptr || in_.eof()) return 0;
        const std::streampos here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
        if (here == std::streampos(-1)) return -1;
        const std::streampos end = buf->pubseekoff(0, std::ios::end, std::ios::in);
        // The read position is restored, so measuring consumes nothing.
        buf->pubseekpos(here, std::ios::in);
        if (end == std::streampos(-1)) return -1;
        return static_cast<long long>(end - here);
    }

    std::istream& in_;
    const String& source_;
    std::string token_;
    bool failed_ = false;
};

bool readPoints(MeshText& text, std::vector<Pnt3d>& points, std::size_t n, const char* what) {
    points.clear();
    // n has passed count(), so this reservation is bounded by the size of the text.
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Pnt3d p(0, 0, 0);
        if (!text.finite(p.x, what) || !text.finite(p.y, what) || !text.finite(p.z, what)) return false;
        points.push_back(p);
    }
    return true;
}

bool readVectors(MeshText& text, std::vector<Vec3d>& vectors, std::size_t n, const char* what) {
    vectors.clear();
    vectors.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3d v;
        if (!text.finite(v.x, what) || !text.finite(v.y, what) || !text.finite(v.z, what)) return false;
        vectors.push_back(v);
    }
    return true;
}

bool readIndices(MeshText& text, std::vector<unsigned>& indices, std::size_t n, std::size_t limit,
                 const char* what) {
    indices.clear();
    indices.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned index = 0;
        if (!text.index(index, limit, what)) return false;
        indices.push_back(index);
    }
    return true;
}

bool readTriangleCount(MeshText& text, std::size_t& n, const char* what) {
    // Each index takes at least one digit and one separator.
    if (!text.count(n, 2, what)) return false;
    if (n % 3 != 0) return text.fail(std::string(what) + " " + std::to_string(n) + " is not a multiple of 3.");
    return true;
}

// The texture block after "material": the image file, then coordinates and their indices.
bool readObsTexture(MeshText& text, MeshData& mesh, String& imageFile) {
    // This word is skipped as a label; the file name is the word after it.
    if (!text.label("the texture file name")) return false;
    const std::string& file = text.token();
    if (file.empty()) return text.fail("ends early, before the texture file name.");
    imageFile = String(file.c_str());
    std::size_t n = 0;
    // Each coordinate pair takes at least four characters, such as "0 0 ".
    if (!text.labels(2, "the texture coordinate count") || !text.count(n, 4, "texture coordinate count"))
        return false;
    mesh.texCoords.clear();
    mesh.texCoords.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Pnt2d uv;
        if (!text.finite(uv.x, "the texture coordinates") || !text.finite(uv.y, "the texture coordinates"))
            return false;
        mesh.texCoords.push_back(uv);
    }
    if (!text.labels(3, "the texture index count") || !readTriangleCount(text, n, "texture index count"))
        return false;
    // Every triangle corner needs its texture index, so this count must equal the number of
    // corners read before.
    if (n != mesh.triangles.size())
        return text.fail(std::to_string(n) + " texture indices for " + std::to_string(mesh.triangles.size()) +
                         " triangle corners.");
    // Texture indices are bounded by the texture coordinates just read, not by the vertices.
    if (!readIndices(text, mesh.texTriangles, n, mesh.texCoords.size(), "the texture indices")) return false;
    text.token();  // two closing labels, which a file may leave out
    text.token();
    return true;
}

}  // namespace

bool readObsMesh(MeshData& mesh, std::istream& in, const String& source) {
    MeshText text(in, source);
    // Works on a copy, so every early return leaves mesh as it was; fields this format does not
    // read keep the copied values.
    MeshData read = mesh;
    std::size_t n = 0;
    // Two words precede the vertex count, and three precede each of the normal and index counts;
    // their content is not checked.
    if (!text.labels(2, "the vertex count") || !text.count(n, 6, "vertex count") ||
        !readPoints(text, read.vertices, n, "the vertices"))
        return false;
    if (!text.labels(3, "the normal count") || !text.count(n, 6, "normal count")) return false;
    if (n != read.vertices.size())
        return text.fail(std::to_string(n) + " normals for " + std::to_string(read.vertices.size()) + " vertices.");
    if (!readVectors(text, read.normals, n, "the normals")) return false;
    if (!text.labels(3, "the index count") || !readTriangleCount(text, n, "index count") ||
        !readIndices(text, read.triangles, n, read.vertices.size(), "the triangles"))
        return false;
    // One word after the triangles is skipped, and the next decides whether a texture block
    // follows. At the end of the text both words are empty and the mesh is untextured.
    text.token();
    const bool material = text.token() == "material";
    String imageFile;
    if (material && !readObsTexture(text, read, imageFile)) return false;
    // A trailing word longer than 255 characters still fails the read here, after the mesh itself
    // was complete.
    if (text.failed()) return false;
    // The image is loaded only after the whole text has passed, so a file that fails creates and
    // replaces no texture.
    if (material)
        read.loadTexture(imageFile);
    else
        read.texture = 0;
    read.buildEdges();
    mesh = std::move(read);
    return true;
}

bool readVrmlMesh(MeshData& mesh, std::istream& in, const String& source) {
    MeshText text(in, source);
    MeshData read = mesh;
    // Finds the keyword and takes the next word as the opening bracket without checking it, then
    // reads items until a "]". The word after each item is consumed as its separator, so items
    // must be separated by a word such as ","; whatever that word is, only "]" ends the block.
    auto block = [&](const char* keyword, auto&& readOne) {
        if (!text.find(keyword)) return false;
        std::string closing = text.token();  // the opening bracket
        if (closing.empty()) return text.fail(std::string("the \"") + keyword + "\" block never opens.");
        while (closing != "]") {
            if (!readOne()) return false;
            closing = text.token();
            if (closing.empty()) return text.fail(std::string("the \"") + keyword + "\" block never closes.");
        }
        return !text.failed();
    };
    read.vertices.clear();
    read.normals.clear();
    read.triangles.clear();
    const bool points = block("point", [&] {
        Pnt3d p(0, 0, 0);
        if (!text.finite(p.x, "the points") || !text.finite(p.y, "the points") || !text.finite(p.z, "the points"))
            return false;
        read.vertices.push_back(p);
        return true;
    });
    if (!points) return false;
    std::cout << "creating normals" << std::endl;
    // Vectors are read as given, with no check against the vertex count.
    const bool vectors = block("vector", [&] {
        Vec3d v;
        if (!text.finite(v.x, "the vectors") || !text.finite(v.y, "the vectors") || !text.finite(v.z, "the vectors"))
            return false;
        read.normals.push_back(v);
        return true;
    });
    if (!vectors) return false;
    std::cout << "creating triangles" << std::endl;
    const bool faces = block("coordIndex", [&] {
        // Three corner indices, each below the number of points read before, then one more integer
        // that ends the face and whose value is ignored.
        unsigned corner[3] = {0, 0, 0};
        long long terminator = 0;
        for (unsigned& c : corner)
            if (!text.index(c, read.vertices.size(), "coordIndex")) return false;
        if (!text.integer(terminator, "coordIndex")) return false;
        read.triangles.insert(read.triangles.end(), corner, corner + 3);
        return true;
    });
    if (!faces) return false;
    read.texture = 0;
    // The format has no texture coordinates; ones left from an earlier file would belong to
    // another mesh.
    read.texCoords.clear();
    read.texTriangles.clear();
    std::cout << "creating edge" << std::endl;
    read.buildEdges();
    read.computeNormals();
    mesh = std::move(read);
    return true;
}

std::istream& readMesh(std::istream& in, MeshData& mesh, const String& source) {
    char line[LineBufferSize] = {};
    // Reads at most 255 characters; a longer line sets failbit, as does an empty text, where
    // gcount() is 0.
    in.getline(line, sizeof line);
    if (in.fail()) {
        // The temporary MeshText is used only to print the message and set failbit on in.
        MeshText(in, source).fail(in.gcount() == 0 ? "the file is empty." : "the first line is longer than 255 characters.");
        return in;
    }
    if (std::strstr(line, "OBS") != nullptr)
        readObsMesh(mesh, in, source);
    else if (std::strstr(line, "VRML") != nullptr)
        readVrmlMesh(mesh, in, source);
    else
        MeshText(in, source).fail("the first line names neither \"OBS\" nor \"VRML\".");
    // The outcome is carried only by the stream state: every failing path of the readers goes
    // through MeshText::fail, which sets failbit.
    return in;
}

bool readMeshFile(const String& path, MeshData& mesh) {
    std::string content;
    // The whole file is read into memory up to the bound, so the stream below can seek, as
    // remaining() and the VRML block search need.
    const RegularFileReader::Status status = RegularFileReader::read(path.c_str(), MaximumMeshFileSize, content);
    if (status == RegularFileReader::Status::CannotOpen) {
        std::cerr << "Error: cannot open mesh file " << path << std::endl;
        return false;
    }
    if (status != RegularFileReader::Status::Read) {
        std::cerr << "Error: mesh file " << path << " "
                  << RegularFileReader::reason(status, MaximumMeshFileSize, "mesh file") << "." << std::endl;
        return false;
    }
    MemoryInput in(content.data(), content.size());
    return !readMesh(in, mesh, path).fail();
}
