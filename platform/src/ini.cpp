/*
 * Reads and rewrites INI-style profile files. A Document splits the file's bytes into lines,
 * keeping each line's raw bytes and ending beside its decoded text, so a write changes only the
 * lines it touches and Bytes() reproduces the rest byte for byte. Lookups parse lines on demand:
 * FindSection finds a header by ASCII case-insensitive name, SectionEnd bounds it at the next
 * header, and FindKey searches inside those bounds. GetString and GetInt reread the file on every
 * call, while ProfileSnapshot reads it once and answers from memory. WriteString holds a WriteLock
 * across the read, Apply and the write.
 */
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace plat {
namespace ini {
namespace {

// Compared against the first two bytes of the file in Document; Bytes() writes the same two bytes
// back.
const char kUtf16Bom[] = "\xFF\xFE";

bool IsBlank(wchar_t c) {
    // Blank means a space or any character from tab through carriage return (tab, line feed,
    // vertical tab, form feed, carriage return).
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds only ASCII A to Z, so names that differ in the case of non-ASCII letters do not match in
// SameName.
wchar_t FoldAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// One line of the file: its bytes as stored (with the line ending) and its text.
struct Line {
    // Includes the line ending, so concatenating every raw in order rebuilds the file's body
    // exactly.
    std::string raw;
    // Decoded text without its line ending; the CR of a CRLF ending is dropped as well.
    std::wstring text;
};

enum class LineKind { kBlank, kComment, kSection, kEntry };

struct Parsed {
    LineKind kind = LineKind::kBlank;
    std::wstring_view name;   // section or key name, trimmed
    bool hasValue = false;    // an entry with '='
    std::wstring_view value;  // trimmed
};

// Classifies one decoded line; the returned views point into `text`, so that text must outlive the
// result.
Parsed ParseLine(std::wstring_view text) {
    Parsed p;
    const std::wstring_view t = Trim(text);
    if (t.empty())
        return p;
    // Only a leading ';' marks a comment; a ';' later in the line stays part of the value, so "a=1
    // ;x" has value "1 ;x".
    if (t.front() == L';') {
        p.kind = LineKind::kComment;
        return p;
    }
    if (t.front() == L'[') {
        // rfind takes the last ']', so "[a]b]" names "a]b", and text after it is ignored: "[Main]
        // ; x" names "Main".
        const size_t close = t.rfind(L']');
        // A '[' with no ']' after it, such as "[Main", falls through and is read as an entry named
        // "[Main".
        if (close != std::wstring_view::npos && close > 0) {
            p.kind = LineKind::kSection;
            p.name = Trim(t.substr(1, close - 1));
            return p;
        }
    }
    p.kind = LineKind::kEntry;
    const size_t eq = t.find(L'=');
    // A line without '=' is still an entry, so FindKey can match it, but hasValue stays false and
    // ValueIn reports it missing.
    if (eq == std::wstring_view::npos) {
        p.name = t;
        return p;
    }
    // Splits at the first '=', so "a=b=c" has name "a" and value "b=c".
    p.name = Trim(t.substr(0, eq));
    p.hasValue = true;
    p.value = Trim(t.substr(eq + 1));
    return p;
}

// The file's lines in its own encoding (ANSI code page, or UTF-16LE after a BOM).
class Document {
public:
    explicit Document(const std::string& bytes) {
        // Only a leading BOM selects UTF-16LE; it is cut off before splitting and Bytes() adds it
        // back.
        m_utf16 = bytes.size() >= 2 && bytes.compare(0, 2, kUtf16Bom, 2) == 0;
        if (m_utf16) {
            SplitUtf16(bytes.substr(2));
        } else {
            SplitAnsi(bytes);
        }
    }

    std::vector<Line>& lines() { return m_lines; }

    // New lines always end in CRLF in the document's encoding, whatever endings the file already
    // uses.
    Line MakeLine(const std::wstring& text) const { return Line{Encode(text) + Newline(), text}; }

    // Ensures the line ends with a line ending before something is put after it.
    void Terminate(Line* line) const {
        // A bare LF counts as an ending, since a CRLF also ends with LF; only a line with no
        // ending gets CRLF appended.
        const std::string nl = m_utf16 ? std::string("\n\0", 2) : std::string("\n");
        const bool ended = line->raw.size() >= nl.size() &&
                           line->raw.compare(line->raw.size() - nl.size(), nl.size(), nl) == 0;
        if (!ended)
            line->raw += Newline();
    }

    // Replaces a line's text, keeping its line ending.
    void SetText(Line* line, const std::wstring& text) const {
        std::string ending;
        const std::string crlf = Newline();
        const std::string lf = m_utf16 ? std::string("\n\0", 2) : std::string("\n");
        // CRLF is tested before LF because a CRLF ending also ends with LF; a line with no ending,
        // which can only be the last, stays without one.
        if (EndsWith(line->raw, crlf)) {
            ending = crlf;
        } else if (EndsWith(line->raw, lf)) {
            ending = lf;
        }
        line->raw = Encode(text) + ending;
        line->text = text;
    }

    std::string Bytes() const {
        std::string out = m_utf16 ? std::string(kUtf16Bom, 2) : std::string();
        for (const auto& line : m_lines)
            out += line.raw;
        return out;
    }

private:
    static bool EndsWith(const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }

    std::string Newline() const { return m_utf16 ? std::string("\r\0\n\0", 4) : "\r\n"; }

    std::string Encode(const std::wstring& text) const {
        if (!m_utf16)
            return ToCodePage(AnsiCp(), text);
        // Units are written low byte first, the same order SplitUtf16 reads them in.
        const std::u16string units = ToUtf16(text);
        std::string out;
        out.reserve(units.size() * 2);
        for (const char16_t u : units) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
        return out;
    }

    void SplitAnsi(const std::string& body) {
        size_t start = 0;
        while (start < body.size()) {
            // Each line's raw runs through its '\n', the last line keeps whatever follows the
            // final '\n', and an empty body yields no lines. E.g. "a\r\nb" gives raw "a\r\n" with
            // text "a", then raw "b" with text "b".
            size_t nl = body.find('\n', start);
            const size_t end = nl == std::string::npos ? body.size() : nl + 1;
            size_t contentEnd = nl == std::string::npos ? body.size() : nl;
            if (contentEnd > start && body[contentEnd - 1] == '\r')
                --contentEnd;
            m_lines.push_back(Line{
                body.substr(start, end - start),
                FromCodePage(AnsiCp(), std::string_view(body).substr(start, contentEnd - start))});
            start = end;
        }
    }

    void SplitUtf16(const std::string& body) {
        std::u16string current;
        size_t start = 0;
        // Reads two bytes per unit, little-endian; an odd trailing byte is never decoded but stays
        // in the last raw slice, so Bytes() still returns it.
        for (size_t i = 0; i + 1 < body.size(); i += 2) {
            const auto u = static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                                 (static_cast<unsigned char>(body[i + 1]) << 8));
            if (u != u'\n') {
                current.push_back(u);
                continue;
            }
            if (!current.empty() && current.back() == u'\r')
                current.pop_back();
            // Lines are split on LF units only; a CR anywhere but just before the LF stays in the
            // text.
            m_lines.push_back(Line{body.substr(start, i + 2 - start), FromUtf16(current)});
            current.clear();
            start = i + 2;
        }
        // Units after the last LF form a final line without an ending.
        if (start < body.size()) {
            if (!current.empty() && current.back() == u'\r')
                current.pop_back();
            m_lines.push_back(Line{body.substr(start), FromUtf16(current)});
        }
    }

    bool m_utf16 = false;
    std::vector<Line> m_lines;
};

// Index of the first header of the section, or npos.
size_t FindSection(const std::vector<Line>& lines, std::wstring_view section) {
    // Returns the first match, so when headers repeat, later sections of the same name are never
    // read or written.
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = ParseLine(lines[i].text);
        if (p.kind == LineKind::kSection && SameName(p.name, section))
            return i;
    }
    return std::string::npos;
}

// Index of the line after the section's last line.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
    // A section runs to the next header or the end of the file; blank and comment lines inside it
    // belong to it.
    size_t i = header + 1;
    while (i < lines.size() && ParseLine(lines[i].text).kind != LineKind::kSection)
        ++i;
    return i;
}

size_t FindKey(const std::vector<Line>& lines, size_t header, size_t end, std::wstring_view key) {
    // The search starts after the header and stops at `end`, so a key in another section is not
    // found, and the first of duplicate keys wins.
    for (size_t i = header + 1; i < end; ++i) {
        const Parsed p = ParseLine(lines[i].text);
        if (p.kind == LineKind::kEntry && SameName(p.name, key))
            return i;
    }
    return std::string::npos;
}

// The entry's value as stored (trimmed), or nothing when the entry is missing.
std::optional<std::wstring> ValueIn(Document& doc, const wchar_t* section, const wchar_t* key) {
    if (!section || !key)
        return std::nullopt;
    const auto& lines = doc.lines();
    const size_t header = FindSection(lines, section);
    if (header == std::string::npos)
        return std::nullopt;
    const size_t k = FindKey(lines, header, SectionEnd(lines, header), key);
    if (k == std::string::npos)
        return std::nullopt;
    // Parsed again because FindKey returns only an index; p's views point into lines[k].text and
    // are copied before returning.
    const Parsed p = ParseLine(lines[k].text);
    if (!p.hasValue)
        return std::nullopt;
    return std::wstring(p.value);
}

std::optional<std::wstring> ReadValue(const wchar_t* section, const wchar_t* key,
                                      const fs::Path& path) {
    if (!section || !key)
        return std::nullopt;
    std::string bytes;
    // Any read failure, a missing file included, is treated as a missing entry, so callers fall
    // back to their defaults.
    if (fs::ReadAll(path, &bytes) != 0)
        return std::nullopt;
    Document doc(bytes);
    return ValueIn(doc, section, key);
}

// Removes one pair of matching quotes only: 'a' gives a, while 'a" and a lone quote stay as they
// are.
std::wstring StripQuotes(std::wstring value) {
    if (value.size() >= 2 && (value.front() == L'\'' || value.front() == L'"') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Text after the last '/', or the whole string when there is none.
std::string BaseName(const std::string& native) {
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Serialises writers: one at a time in this process, and across processes by flock on a
// lock file next to the profile (the profile itself is replaced by rename, so it cannot
// carry the lock).
class WriteLock {
public:
    // m_guard is declared first, so the process-wide mutex is taken before the flock and,
    // destroyed last, released only after the lock file is closed.
    explicit WriteLock(const std::string& native) : m_guard(Mutex()) {
        const std::string dir = fs::ParentOf(native);
        // With a parent of "/etc", "/etc/app.ini" gives "/etc/.app.ini.lock"; with a parent of "/"
        // it gives "/.app.ini.lock".
        const std::string lockPath =
            (dir == "/" ? "/" : dir + "/") + "." + BaseName(native) + ".lock";
        // O_CREAT makes the lock file on first use; nothing here removes it afterwards.
        m_fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            // A missing folder maps to kErrorPathNotFound, other failures go through
            // Win32FromErrno; the mutex stays held until destruction even then.
            m_error =
                errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : Win32FromErrno(errno);
            return;
        }
        // flock waits until other holders release the lock; a signal interrupting the wait (EINTR)
        // retries instead of failing.
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = Win32FromErrno(errno);
                return;
            }
        }
    }
    ~WriteLock() {
        if (m_fd >= 0)
            close(m_fd);  // releases the flock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Zero means both locks are held; callers check it before touching the file.
    DWORD error() const { return m_error; }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }

    std::lock_guard<std::mutex> m_guard;
    int m_fd = -1;
    DWORD m_error = 0;
};

// Applies the write to the document; false when nothing changes.
bool Apply(Document* doc, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    // A null key removes the whole section, a null value removes one key, and otherwise the key is
    // set, adding the section or the key as needed.
    auto& lines = doc->lines();
    const size_t header = FindSection(lines, section);
    if (!key) {
        if (header == std::string::npos)
            return false;
        // Erases from the header up to the next header, taking the section's comments and blank
        // lines with it.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(lines, header)));
        return true;
    }
    if (header == std::string::npos) {
        if (!value)
            return false;
        // The old last line must end first, or the new header would be joined onto it when the raw
        // bytes are concatenated.
        if (!lines.empty())
            doc->Terminate(&lines.back());
        lines.push_back(doc->MakeLine(L"[" + std::wstring(section) + L"]"));
        lines.push_back(doc->MakeLine(std::wstring(key) + L"=" + value));
        return true;
    }
    const size_t end = SectionEnd(lines, header);
    const size_t k = FindKey(lines, header, end, key);
    if (k != std::string::npos) {
        if (!value) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            // Keeps the key as spelled in the file, so setting "KEY" over "Key=1" writes "Key="
            // plus the value; SetText keeps the old line ending.
            const std::wstring name(ParseLine(lines[k].text).name);
            doc->SetText(&lines[k], name + L"=" + value);
        }
        return true;
    }
    if (!value)
        return false;
    // A new key goes after the section's last non-blank line.
    size_t last = end;
    // Steps back over trailing blank lines but never past the header. E.g. header at 0, "a=1" at
    // 1, a blank at 2, the next header at 3: last stops at 2, so the key lands after "a=1" and the
    // blank stays before the next section.
    while (last > header + 1 && ParseLine(lines[last - 1].text).kind == LineKind::kBlank)
        --last;
    // lines[last - 1] is the header itself when the section holds only blank lines; either way it
    // needs an ending before the inserted line.
    doc->Terminate(&lines[last - 1]);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last),
                 doc->MakeLine(std::wstring(key) + L"=" + value));
    return true;
}

}  // namespace

namespace {

// size counts characters of the caller's buffer: the result holds at most size - 1, so size 4
// turns "hello" into "hel".
std::wstring StringOf(std::optional<std::wstring> value, const wchar_t* defaultValue, DWORD size) {
    if (size == 0)
        return std::wstring();
    std::wstring result;
    if (value) {
        result = StripQuotes(std::move(*value));
    } else {
        // A default loses trailing spaces only, and a null default counts as empty.
        result = defaultValue ? defaultValue : L"";
        while (!result.empty() && result.back() == L' ')
            result.pop_back();
    }
    if (result.size() > size - 1)
        result.resize(size - 1);
    return result;
}

// Missing or empty values give the default, but text without a leading digit gives 0: "abc"
// returns 0 and "12ab" returns 12.
int IntOf(const std::optional<std::wstring>& value, int defaultValue) {
    if (!value)
        return defaultValue;
    const std::wstring text = StripQuotes(*value);
    if (text.empty())
        return defaultValue;
    size_t i = 0;
    bool negative = false;
    // Whitespace is not skipped, so a value quoted as ' 5' or written as "- 5" gives 0.
    if (text[i] == L'-' || text[i] == L'+') {
        negative = text[i] == L'-';
        ++i;
    }
    // As Windows reads the number (RtlUnicodeStringToInteger, base 0): "0x" hexadecimal,
    // "0o" octal and "0b" binary prefixes, decimal otherwise.
    uint32_t base = 10;
    // A prefix needs a character after the '0': "0x1F" gives 31 and "-0b101" gives -5, while "08"
    // stays decimal and gives 8.
    if (i + 1 < text.size() && text[i] == L'0') {
        const wchar_t p = text[i + 1];
        base = p == L'x' || p == L'X'   ? 16
               : p == L'o' || p == L'O' ? 8
               : p == L'b' || p == L'B' ? 2
                                        : 10;
        if (base != 10)
            i += 2;
    }
    uint32_t number = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        uint32_t digit = base;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<uint32_t>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<uint32_t>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<uint32_t>(c - L'A' + 10);
        // Non-digits keep digit equal to base, so parsing stops at the first character that is not
        // a digit of the base and keeps the digits read so far.
        if (digit >= base)
            break;
        number = number * base + digit;
    }
    // Negation is unsigned and then converted: "-5" gives 0u - 5 = 4294967291, which converts to
    // -5.
    if (negative)
        number = 0u - number;
    return static_cast<int>(number);
}

}  // namespace

std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                       DWORD size, const fs::Path& path) {
    // Checked before ReadValue so a zero-size request never reads the file.
    if (size == 0)
        return std::wstring();
    return StringOf(ReadValue(section, key, path), defaultValue, size);
}

int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue, const fs::Path& path) {
    return IntOf(ReadValue(section, key, path), defaultValue);
}

struct ProfileSnapshot::Impl {
    std::optional<Document> doc;  // none when the file cannot be read
};

// The file is read only here; later Get calls do not see changes made after construction.
ProfileSnapshot::ProfileSnapshot(const fs::Path& path) : m_impl(std::make_unique<Impl>()) {
    std::string bytes;
    // On any read failure doc stays empty and every Get returns its default.
    if (fs::ReadAll(path, &bytes) == 0)
        m_impl->doc.emplace(bytes);
}

ProfileSnapshot::~ProfileSnapshot() = default;

std::wstring ProfileSnapshot::GetString(const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, DWORD size) const {
    std::optional<std::wstring> value;
    if (m_impl->doc)
        value = ValueIn(*m_impl->doc, section, key);
    return StringOf(std::move(value), defaultValue, size);
}

int ProfileSnapshot::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const {
    std::optional<std::wstring> value;
    if (m_impl->doc)
        value = ValueIn(*m_impl->doc, section, key);
    return IntOf(value, defaultValue);
}

DWORD WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                  const fs::Path& path) {
    // Only the section is required; a null key or value selects a deletion in Apply.
    if (!section)
        return kErrorInvalidParameter;
    const std::string& native = path.native();
    // Held until return, across the read, Apply and WriteAll, so another writer cannot change the
    // file between this read and this write.
    WriteLock lock(native);
    if (lock.error())
        return lock.error();
    std::string bytes;
    const DWORD readError = fs::ReadAll(path, &bytes);
    // A missing file is read as empty, so the first write creates it with just the new section.
    if (readError != 0 && readError != kErrorFileNotFound)
        return readError;
    Document doc(bytes);
    // An unchanged document is not written, and that still counts as success.
    if (!Apply(&doc, section, key, value))
        return 0;
    return fs::WriteAll(path, doc.Bytes());
}

}  // namespace ini
}  // namespace plat
