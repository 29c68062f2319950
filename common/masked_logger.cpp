#include "common/masked_logger.h"

#include <memory>
#include <mutex>
#include <vector>

#include "common/log_mask.h"

namespace {

class MaskingLogger final : public ILogger {
public:
    explicit MaskingLogger(ILogger* inner) : m_inner(inner) {}

    bool Open(const wchar_t* path, int level, int flag) override {
        return m_inner->Open(path, level, flag);
    }
    void Close() override { m_inner->Close(); }
    std::string CurrentFile() const override { return m_inner->CurrentFile(); }
    bool Enabled(plat::LogLevel level) const override { return m_inner->Enabled(level); }
    void Write(plat::LogLevel level, std::wstring_view text) override {
        m_inner->Write(level, MaskSecrets(text));
    }

private:
    ILogger* m_inner;
};

// Every masking front, kept until the process ends: a thread left to finish on its own may
// still write while the globals are destroyed.
ILogger* NewMaskingLogger(ILogger* inner) {
    static auto* lock = new std::mutex;
    static auto* fronts = new std::vector<std::unique_ptr<ILogger>>;
    std::lock_guard<std::mutex> guard(*lock);
    fronts->push_back(std::make_unique<MaskingLogger>(inner));
    return fronts->back().get();
}

}  // namespace

CMaskedLogger::CMaskedLogger(int instance)
    : m_library(instance), m_logger(NewMaskingLogger(m_library.operator->())) {}

CMaskedLogger g_logger(1);
