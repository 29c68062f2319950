// Builders for update tests: digests, ZIP archives (minizip), update lists, a program folder
// laid out in a temporary folder, and a view that records the progress it is sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/config.h"
#include "service/i_view.h"
#include "support/temp_dir.h"

namespace updatetest {

std::string Md5Hex(const std::string& bytes);

// Bytes of a ZIP archive holding the items (name as stored, content) in order.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& items);

// An archive of one item of `size` zero bytes (deflated to a few hundred bytes a mebibyte).
std::string ZipOfZeros(const std::string& name, uint64_t size);

struct ListFile {
    std::string md5;
    std::string path;
    std::string zip;  // the attribute's value; "" = no attribute
};

// An update list: root "update", the base "url", then the files.
std::string ListXml(const std::string& baseUrl, const std::vector<ListFile>& files);

// A program folder "app" inside a temporary folder, made the running program's folder
// (exePathOverride) while the object lives.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // "<tmp>/app/" and "<tmp>/".
    std::string dir() const { return m_outer.str() + "app/"; }
    std::string outer() const { return m_outer.str(); }

    // Writes a file under the program folder ('/' between parts), making its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    bool Exists(const std::string& relative) const;
    std::string Read(const std::string& relative) const;
    // Every file under a folder, relative to it, '/' between parts.
    static std::vector<std::string> FilesUnder(const std::string& folder);

private:
    testsupport::TempDir m_outer;
    plat::PlatformConfig m_previous;
};

// One progress call: the code and what its value carried.
struct ProgressEvent {
    int code = 0;
    std::wstring text;
    int percent = -1;  // for the codes that carry an UpdateProgress
};

class RecordingView : public IView {
public:
    void OnUpdateProgress(intptr_t code, intptr_t value) override;

    std::vector<ProgressEvent> events;
    std::vector<int> Codes() const;
    // The events of one code.
    std::vector<ProgressEvent> Of(int code) const;
};

}  // namespace updatetest
