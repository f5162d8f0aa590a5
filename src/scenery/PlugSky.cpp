/*
 * Reads and writes a sky grid table as text: width, height, then nine numbers per record, each
 * followed by a blank. Reading checks the record count against a cap and against the bytes still
 * in the file before allocating. Nothing is stored until every record has been read.
 */
#include "scenery/PlugSky.h"

#include "graph/PlugText.h"
#include "graph/SceneTokens.h"
#include "scenery/SkyGridLimits.h"

#include <ostream>

namespace {

const int NumbersPerRecord = 9;
// The shortest text of one record: nine one-digit numbers with their blanks.
const int MinBytesPerRecord = 2 * NumbersPerRecord;

void writeWithBlank(std::ostream& out, double value) {
    PlugText::writeNumber(out, value);
    out << ' ';
}

// File order per record is the three reserved numbers, then position, then colour; fromNumbers
// must keep the same order.
void toNumbers(const SkyRecord& r, double* n) {
    for (int k = 0; k < 3; ++k) {
        n[k] = r.reserved[k];
        n[3 + k] = r.position[k];
        n[6 + k] = r.color[k];
    }
}

void fromNumbers(const double* n, SkyRecord& r) {
    for (int k = 0; k < 3; ++k) {
        r.reserved[k] = n[k];
        r.position[k] = n[3 + k];
        r.color[k] = n[6 + k];
    }
}

}  // namespace

const String& PlugSky::staticTypeName() {
    static const String name("PlugSky");
    return name;
}

Plug* PlugSky::create(DataBlock* block) {
    PlugSky* plug = new PlugSky(block);
    plug->allocData();
    return plug;
}

void PlugSky::writeValue(std::ostream& out) const {
    static const Table empty;
    // A plug without storage is written as an empty table.
    const Table& table = hasStorage() ? value() : empty;
    PlugText::writeInteger(out, table.width());
    out << ' ';
    PlugText::writeInteger(out, table.height());
    out << ' ';
    if (table.data() == nullptr) return;
    double numbers[NumbersPerRecord];
    for (std::size_t i = 0; i < table.size(); ++i) {
        toNumbers(table.data()[i], numbers);
        for (double n : numbers) writeWithBlank(out, n);
    }
}

bool PlugSky::readValue(std::istream& in) {
    int width = 0;
    int height = 0;
    if (!PlugText::readCount(in, width, 1) || !PlugText::readCount(in, height, 1)) return false;
    // The record count, not each side, is what the rest of the file has to hold.
    const long long records = static_cast<long long>(width) * height;
    const long long left = SceneTokens::remaining(in);
    // A negative remaining count skips the byte check and leaves only the cap.
    if (records > SkyGridLimits::MaxRecords || (left >= 0 && records * MinBytesPerRecord > left))
        return SceneTokens::fail(in, "sky grid larger than the rest of the scene file.");
    Table table;
    table.allocate(width, height);
    double numbers[NumbersPerRecord];
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!PlugText::readNumbers(in, numbers, NumbersPerRecord)) return false;
        fromNumbers(numbers, table.data()[i]);
    }
    // A failed read returns before this point, so the stored table stays as it was.
    if (!hasStorage()) allocData();
    if (hasStorage()) value() = table;
    return true;
}
