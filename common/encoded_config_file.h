// A small key-value file kept wholly scrambled with the file key (XorBytes, no hexadecimal
// step). The plain text is "key:value^^" per entry; a piece without ':' is skipped, empty
// pieces too, and a later piece replaces an earlier one of the same key.
#pragma once

#include <map>
#include <string>

class CEncodedConfigFile {
public:
    // Reads the file (the whole of it: a scrambled zero byte is data, not an end). When it
    // cannot be opened or read, GetError() says so and there are no entries.
    explicit CEncodedConfigFile(std::string path);

    // The value of the key, or the default when the key is absent.
    std::string Get(const std::string& key, const std::string& defaultValue) const;
    // Sets or replaces the value; true.
    bool Set(const std::string& key, const std::string& value);
    // Writes every entry in key order, scrambled, replacing the file; false (and the error
    // text) when it cannot be written.
    bool Save();

    // "" or the error text of the last failure, in the GBK code page: "打开文件失败",
    // "读取文件失败" or "写入文件失败".
    const std::string& GetError() const { return m_strError; }

private:
    std::string m_strPath;
    std::map<std::string, std::string> m_entries;
    std::string m_strError;
    std::string m_strKey;
    std::string m_strSeparator = "^^";
};
