/*
 * These helpers build the fixtures for the update tests. The ZIP builders write an archive with
 * minizip into a temporary file and return its bytes. ListXml writes an update list with pugixml.
 * ProgramFolder replaces the platform config's exePathOverride for as long as it lives, so the
 * code under test takes that temporary folder as the program's folder. RecordingView turns each
 * progress call into a ProgressEvent, reading the value according to the code.
 */
#include "update_builders.h"

#include <zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/md5.h"
#include "kit/sstring.h"
#include "update/update_records.h"

namespace updatetest {

std::string Md5Hex(const std::string& bytes) {
    return MD5(bytes).toString();
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& items) {
    testsupport::TempDir dir;
    const std::string path = dir.file("archive.zip");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("zipOpen64 failed");
    for (const auto& [name, content] : items) {
        zip_fileinfo info{};
        // The calls are chained with short-circuit ||, so the first failing step stops the rest.
        // The archive is then closed before the exception, so the file handle is not left open.
        if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK ||
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("writing a ZIP item failed");
        }
    }
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The zeros are streamed in chunks of 1 << 20 bytes, so even a size past the file bound never sits
// in memory. For example, 2 * 1048576 + 5 bytes is written as 1048576, 1048576 and 5. The last
// argument turns on ZIP64 fields once the size no longer fits in 32 bits.
std::string ZipOfZeros(const std::string& name, uint64_t size) {
    testsupport::TempDir dir;
    const std::string path = dir.file("archive.zip");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("zipOpen64 failed");
    zip_fileinfo info{};
    bool ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_BEST_SPEED, size >= 0xFFFFFFFFu) == ZIP_OK;
    const std::string zeros(1 << 20, '\0');
    for (uint64_t left = size; ok && left > 0;) {
        // The cast cannot truncate, because n is never larger than the chunk size.
        const unsigned n = static_cast<unsigned>(std::min<uint64_t>(left, zeros.size()));
        ok = zipWriteInFileInZip(zip, zeros.data(), n) == ZIP_OK;
        left -= n;
    }
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    // The archive is closed whether or not writing failed, and only then does the function throw.
    zipClose(zip, nullptr);
    if (!ok)
        throw std::runtime_error("writing a ZIP item failed");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The zip attribute is only written when its value is non-empty, so a ListFile with zip ""
// produces a file entry without one. The output is indented with two spaces and includes pugixml's
// declaration.
std::string ListXml(const std::string& baseUrl, const std::vector<ListFile>& files) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("update");
    root.append_child("url").text() = baseUrl.c_str();
    for (const ListFile& f : files) {
        pugi::xml_node file = root.append_child("file");
        file.append_attribute("md5") = f.md5.c_str();
        file.append_attribute("path") = f.path.c_str();
        if (!f.zip.empty())
            file.append_attribute("zip") = f.zip.c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// The previous config is copied before any change, so the destructor can restore it. The override
// names a file inside app/, and the program's folder is taken from it.
ProgramFolder::ProgramFolder() : m_previous(plat::Config()) {
    std::filesystem::create_directories(dir());
    plat::PlatformConfig config = m_previous;
    config.exePathOverride = dir() + "brimla";
    plat::SetConfig(config);
}

ProgramFolder::~ProgramFolder() {
    plat::SetConfig(m_previous);
}

// An existing file is truncated, and any missing parent folders are created first.
void ProgramFolder::Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = dir() + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool ProgramFolder::Exists(const std::string& relative) const {
    return std::filesystem::exists(dir() + relative);
}

std::string ProgramFolder::Read(const std::string& relative) const {
    std::ifstream in(dir() + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The paths come back sorted and with '/' separators, so tests can compare them with literal
// lists. The directory iterator throws if the folder does not exist.
std::vector<std::string> ProgramFolder::FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The value is decoded per code: a raw wide string, a pointer to an SStringW, or a pointer to an
// UpdateProgress. Only the UpdateProgress codes set percent. Unknown codes record just the code,
// with empty text and percent -1. The text is copied immediately, because the pointed-to data may
// not outlive the call.
void RecordingView::OnUpdateProgress(intptr_t code, intptr_t value) {
    ProgressEvent event;
    event.code = static_cast<int>(code);
    switch (code) {
        case UPDATE_SINK_OPENED:
        case UPDATE_SINK_ERROR:
        case UPDATE_SINK_FAILED:
        case UPDATE_SINK_RETRY:
        case UPDATE_SINK_UNZIP_ERROR:
            event.text = reinterpret_cast<const wchar_t*>(value);
            break;
        case UPDATE_SINK_VERIFY_ERROR:
        case UPDATE_SINK_LAUNCH_FAILED:
            event.text = reinterpret_cast<const SOUI::SStringW*>(value)->str();
            break;
        case UPDATE_SINK_PROGRESS:
        case UPDATE_SINK_UNZIP:
        case UPDATE_SINK_VERIFY:
        case UPDATE_SINK_DONE: {
            const auto* progress = reinterpret_cast<const UpdateProgress*>(value);
            event.text = progress->text.str();
            event.percent = progress->percent;
            break;
        }
        default:
            break;
    }
    events.push_back(std::move(event));
}

std::vector<int> RecordingView::Codes() const {
    std::vector<int> codes;
    for (const ProgressEvent& e : events)
        codes.push_back(e.code);
    return codes;
}

// The matching events are returned as copies, in the order they arrived.
std::vector<ProgressEvent> RecordingView::Of(int code) const {
    std::vector<ProgressEvent> out;
    for (const ProgressEvent& e : events) {
        if (e.code == code)
            out.push_back(e);
    }
    return out;
}

}  // namespace updatetest
