/*
 * Keeps one list of records for the whole process: add appends to it, and the readers see it in
 * the same order until clear empties it.
 */
#include "runtime/providers/ProviderRecords.h"

namespace {

// A static inside a function is built at its first use, so a record can be added at any point of
// start-up.
std::vector<ProviderRecords::Record>& records() {
    static std::vector<ProviderRecords::Record> list;
    return list;
}

// Keeps a record on one line whatever its values hold.
std::string oneLine(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string ProviderRecords::Record::text() const {
    std::string line = provider + " " + operation;
    // A record without fields is just its two words, such as "tenpay store-page".
    for (const auto& [name, value] : fields) line += " " + name + "=" + oneLine(value);
    return line;
}

void ProviderRecords::add(std::string provider, std::string operation, Fields fields) {
    records().push_back(Record{std::move(provider), std::move(operation), std::move(fields)});
}

const std::vector<ProviderRecords::Record>& ProviderRecords::all() {
    // This is the live list: a later add or clear changes it and can invalidate references to its
    // elements.
    return records();
}

std::vector<ProviderRecords::Record> ProviderRecords::of(const std::string& provider) {
    std::vector<Record> out;
    for (const auto& r : records())
        if (r.provider == provider) out.push_back(r);
    // These are copies, so they outlast a clear.
    return out;
}

std::string ProviderRecords::text() {
    std::string out;
    for (const auto& r : records()) out += r.text() + "\n";
    return out;
}

void ProviderRecords::clear() {
    records().clear();
}
