// The script packer: enciphers files with the build's tag and key, and builds the framework archive.
//
//   qzpack encipher IN OUT
//       OUT = tag + cipher of IN.
//   qzpack archive DIR OUT [--tag-entries] [--encipher-whole]
//       A zip of every *.lua under DIR, each entry named after its module ("app/util.lua" -> "app.util").
//       --tag-entries enciphers each non-empty entry; --encipher-whole enciphers the finished archive as one file.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <qz/BuildSettings.h>

#include "runtime/lua/ScriptCipher.h"

namespace fs = std::filesystem;

namespace {

// Prints the message and returns exit status 1, so a command can end with "return fail(...)".
// Where there is still cleaning up to do, archiveCommand ignores the result and only uses the
// message.
int fail(const std::string& message) {
    std::fprintf(stderr, "qzpack: %s\n", message.c_str());
    return 1;
}

// Reads in binary, so the bytes arrive unchanged. Nullopt means the file could not be opened; an
// empty file gives an empty string.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// Writes to a ".part" file beside the target and renames it at the end, so a write that fails
// midway leaves an existing target as it was. A failure to create the parent directory is not
// checked here: it shows when the stream cannot be written.
bool writeFile(const fs::path& path, const std::string& data) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const fs::path partial = path.string() + ".part";
    {
        // The inner block closes the stream, flushing its data, before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out.write(data.data(), static_cast<std::streamsize>(data.size()))) return false;
    }
    fs::rename(partial, path, ec);
    return !ec;
}

// Built on the first call and then shared, so single files, entries and whole archives all get the
// same key and tag.
const qz::lua::ScriptCipher& cipher() {
    static const qz::lua::ScriptCipher c(qz::settings::kScriptKey, qz::settings::kScriptSign);
    return c;
}

// The path must be relative and end in ".lua", which archiveCommand's filter ensures:
// "ui/list/cell.lua" loses its last 4 characters and becomes "ui.list.cell". generic_string gives
// '/' on every platform, so the replacement finds each separator.
std::string moduleName(const fs::path& relative) {
    std::string name = relative.generic_string();
    name.resize(name.size() - 4);  // ".lua"
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

int encipherCommand(const fs::path& in, const fs::path& out) {
    auto plain = readFile(in);
    if (!plain) return fail("cannot read " + in.string());
    auto enciphered = cipher().encipher(*plain);
    if (!enciphered) return fail("cannot encipher " + in.string());
    if (!writeFile(out, *enciphered)) return fail("cannot write " + out.string());
    return 0;
}

int archiveCommand(const fs::path& dir, const fs::path& out, bool tagEntries, bool encipherWhole) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A failed step sets ec and ends the loop. The check after it then refuses to pack a partial
    // listing.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".lua") files.push_back(it->path());
    }
    if (ec) return fail("cannot list " + dir.string());
    // Directory order is unspecified; sorting keeps the order of entries the same from run to run.
    std::sort(files.begin(), files.end());

    // The zip library writes to a named file, so the archive is built under a temporary name, then
    // read back to be enciphered if asked and stored through writeFile.
    const fs::path zipPath = out.string() + ".zip-part";
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return fail("cannot create " + zipPath.string());
    bool ok = true;
    for (const auto& file : files) {
        auto data = readFile(file);
        if (!data) {
            ok = false;
            fail("cannot read " + file.string());
            break;
        }
        // An empty module stays empty, so the loader skips it as it skips a plain empty entry.
        if (tagEntries && !data->empty()) data = cipher().encipher(*data);
        const std::string name = moduleName(fs::relative(file, dir));
        // Zeroed, so no file's modification time gets into the archive.
        zip_fileinfo info{};
        ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, data->data(), static_cast<unsigned>(data->size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok) {
            fail("cannot add " + name);
            break;
        }
    }
    // Runs after a failed entry too, since it releases the handle. It also writes the zip's
    // central directory, so its own failure spoils the archive.
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    if (!ok) {
        fs::remove(zipPath, ec);
        return 1;
    }
    auto archive = readFile(zipPath);
    // Removed before the read is checked, so the temporary file goes either way.
    fs::remove(zipPath, ec);
    if (!archive) return fail("cannot read back the archive");
    if (encipherWhole) archive = cipher().encipher(*archive);
    if (!archive || !writeFile(out, *archive)) return fail("cannot write " + out.string());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "encipher") return encipherCommand(args[1], args[2]);
    // Options come after DIR and OUT. They are all checked before archiveCommand runs, so an
    // unknown one leaves the disk untouched.
    if (args.size() >= 3 && args[0] == "archive") {
        bool tagEntries = false, encipherWhole = false;
        for (size_t i = 3; i < args.size(); ++i) {
            if (args[i] == "--tag-entries") {
                tagEntries = true;
            } else if (args[i] == "--encipher-whole") {
                encipherWhole = true;
            } else {
                return fail("unknown option " + args[i]);
            }
        }
        return archiveCommand(args[1], args[2], tagEntries, encipherWhole);
    }
    std::fprintf(stderr,
                 "usage: qzpack encipher IN OUT\n"
                 "       qzpack archive DIR OUT [--tag-entries] [--encipher-whole]\n");
    return 2;
}
